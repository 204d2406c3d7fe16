#pragma once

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
//                          (a FIFO or a device could block or never end)
//   "Failed to Load Stream" RTF the reader cannot take in, plain text holding a NUL character (binary
//                          data, not a sequence), or a file over maxFileBytes (its text could
//                          hold more characters than a sequence may)
//   "Cannot create file %s" the file for Save cannot be created, written or put in place
// Save writes a temporary file beside the target and renames it over the target, so a failed save
// leaves an existing file as it was.
class SequenceFile {
public:
    // The longest sequence the editor takes, in its characters (a line break is one). A file holds at
    // least one byte per character, so a file within maxFileBytes never loads a longer one.
    static constexpr qsizetype maxCharacters = 16 * 1024 * 1024;
    static constexpr qint64 maxFileBytes = maxCharacters;

    static SequenceLoad load(const QString& path);
    static SequenceSave save(const QString& path, QStringView editorText);
};

// CR LF, LF and a lone CR each become one "\n", in one pass: the editor's line breaks.
QString toEditorLineBreaks(QString text);

} // namespace vorlen
