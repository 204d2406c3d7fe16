#pragma once

#include <QByteArrayView>
#include <QString>
#include <limits>

namespace vorlen {

// Why a document could not be taken in. The reader is strict about structure (braces, \bin, \'hh)
// and lenient about vocabulary: control words it does not know are ignored.
enum class RtfError {
    None,
    NotRtf,       // does not start with "{\rtf" (after an optional BOM and white space)
    TooLarge,     // more than RtfReader::maxInputBytes
    TooDeep,      // groups nested deeper than RtfReader::maxDepth
    Unterminated, // the document ends before its outermost group is closed
    BadBinary,    // \binN with a negative N or with fewer than N bytes left
    BadHexEscape, // \' not followed by two hexadecimal digits
    TooLong,      // the text has more characters than the caller takes
    NulCharacter, // a NUL byte outside \binN data, or a NUL character in the text (\'00, \u0):
                  // binary data, as for plain text, and no sequence
};

struct RtfReadResult {
    QString text; // lines joined by "\n"; empty on failure
    RtfError error = RtfError::None;
    bool ok() const { return error == RtfError::None; }
};

// The plain text of an RTF document, as a rich-text editor shows it: \par, \sect, \line and a table's
// \row end a line, its cells are separated by tabs; \'hh decodes in the code page of the current font
// (\fcharset, \cpg) or of the document (\ansicpg, default 1252); \uN is taken and its \ucN fallback
// skipped; font, colour, style and info tables, pictures, binary data, fields' instructions and
// ignorable destinations {\*...} give no text.
// A document's last paragraph mark closes its last line and adds no empty line after it, so "0101\par"
// reads as "0101" and "0101\par\par" as "0101\n".
//
// Other control characters from escapes (\'01, \u31) are text, as in a plain-text file; raw control
// bytes are the file's layout.
//
// Memory stays within a small multiple of the input: each character of text comes from at least one
// byte of input, the text stops once it passes maxCharacters, and the group stack is bounded by
// maxDepth.
class RtfReader {
public:
    static constexpr qsizetype maxInputBytes = 256 * 1024 * 1024;
    static constexpr int maxDepth = 256;

    static bool isRtf(QByteArrayView data);
    static RtfReadResult read(QByteArrayView data,
                              qsizetype maxCharacters = std::numeric_limits<qsizetype>::max());
};

} // namespace vorlen
