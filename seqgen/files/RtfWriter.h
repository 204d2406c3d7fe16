#pragma once

#include <QByteArray>
#include <QStringView>

namespace vorlen {

// The RTF document of the sequence editor's text: "Courier New" in the font table, a colour table,
// one \par paragraph per line (lines separated by "\n", "\r\n" or "\r"). Only ASCII is written:
// \ { } are escaped, tabs become \tab, other control characters \'hh, and everything beyond ASCII
// \uN with its cp1250 byte (or "?") as the fallback for readers without Unicode.
// RtfReader::read gives back exactly the text written, with its line breaks as "\n".
class RtfWriter {
public:
    // What a document takes at most: its header and end, and per character of text (a line break
    // "\par\r\n" takes 6, "€" "\u8364\'80" 10).
    static constexpr qsizetype maxFramingBytes = 256;
    static constexpr qsizetype maxBytesPerCharacter = 10;
    static constexpr qsizetype maxDocumentBytes(qsizetype characters) {
        return maxFramingBytes + maxBytesPerCharacter * characters;
    }

    static QByteArray write(QStringView plainText);
};

} // namespace vorlen
