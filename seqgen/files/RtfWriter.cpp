#include "RtfWriter.h"

#include "CodePages.h"

namespace vorlen {
namespace {

// The editor shows 13-pixel Courier New, which is 10 points (\fs is in half-points).
constexpr char header[] = "{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1"
                          "{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset238 Courier New;}}\r\n"
                          "{\\colortbl ;\\red0\\green0\\blue0;}\r\n"
                          "\\viewkind4\\pard\\cf1\\f0\\fs20 ";
// The line end also ends the word \par, and RtfReader drops it as layout.
constexpr char paragraphEnd[] = "\\par\r\n";

// Writes two digits even for small values, 0x01 as \'01, because RtfReader demands both.
void appendHexByte(QByteArray& out, unsigned char b) {
    constexpr char digits[] = "0123456789abcdef";
    out.append("\\'");
    out.append(digits[b >> 4]);
    out.append(digits[b & 0xF]);
}

} // namespace

QByteArray RtfWriter::write(QStringView plainText) {
    QByteArray out;
    out.reserve(sizeof header + plainText.size() + plainText.size() / 8 + 16);
    out.append(header);
    for (qsizetype i = 0; i < plainText.size(); ++i) {
        const char16_t c = plainText[i].unicode();
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < plainText.size() && plainText[i + 1] == u'\n')
                ++i;
            out.append(paragraphEnd);
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            out.append('\\');
            out.append(char(c));
        } else if (c == u'\t') {
            // The space ends the control word; without it, letters that follow would join its
            // name.
            out.append("\\tab ");
        } else if (c < 0x20) {
            appendHexByte(out, static_cast<unsigned char>(c));
        } else if (c < 0x80) {
            out.append(char(c));
        } else {
            out.append("\\u");
            out.append(QByteArray::number(int(static_cast<short>(c))));
            if (const unsigned char fallback = toWindows1250(c))
                appendHexByte(out, fallback);
            else
                out.append('?');
        }
    }
    // The last line has its paragraph mark too; readers take it as the end of the document's text.
    out.append(paragraphEnd);
    out.append("}\r\n");
    return out;
}

} // namespace vorlen
