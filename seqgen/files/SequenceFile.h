#pragma once

#include "RtfWriter.h"

#include <QString>
#include <QStringView>

namespace vorlen {

struct SequenceLoad {
    bool ok = false;
    QString text;      // the editor's text, lines joined by "\n"
    QString errorText; // on failure, the text of the error box (without its closing full stop)
};

struct SequenceSave {
    bool ok = false;
    QString errorText;
};

// Sequence files: RTF documents whose plain text is the sequence. Loading reads RTF, or else plain text
// (UTF-8 when valid, else Windows-1250; UTF-16 with a byte-order mark). Error texts name the file's
// absolute path:
//   "Cannot open file %s"  missing, unreadable, a directory or anything else that is no regular file
//                          (a FIFO or a device could block or never end); the path is opened without
//                          blocking and the descriptor, not the name, is checked
//   "Failed to Load Stream" RTF the reader cannot take in, a NUL character (binary data, not a
//                          sequence), text of more than maxCharacters, or a file over maxFileBytes
//   "Cannot create file %s" the file for Save cannot be created, written, synced or put in place, is
//                          no regular file, or is reached through a link the kernel's protection of
//                          shared folders would not follow (another user's link in a sticky folder
//                          anyone may write to)
// Save writes a temporary file beside the target, checks every write and the sync to disk, and only
// then renames it over the target: the old file stays byte for byte as it was unless the new one is
// whole.
class SequenceFile {
public:
    // The longest sequence the editor takes, in its characters (a line break is one).
    static constexpr qsizetype maxCharacters = 16 * 1024 * 1024;
    // No file the writer makes of a sequence within maxCharacters is larger, so every saved sequence
    // opens again; a larger file is refused before it is read.
    static constexpr qint64 maxFileBytes = RtfWriter::maxDocumentBytes(maxCharacters);

    static SequenceLoad load(const QString& path);
    static SequenceSave save(const QString& path, QStringView editorText);
};

// CR LF, LF and a lone CR each become one "\n", in one pass: the editor's line breaks.
QString toEditorLineBreaks(QString text);

} // namespace vorlen
