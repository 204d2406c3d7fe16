/*
 * Decodes bytes of Windows, DOS and Mac code pages into UTF-16, and maps single characters back to
 * 1250. Pages 1250 and 1252 use the tables here and need no converter from Qt. For other pages
 * appendDecoded keeps a small cache of Qt decoders, most recently used first, and falls back to
 * the 1252 table when Qt has none. codePageOfCharset turns a font charset number into a page
 * number that appendDecoded accepts.
 */
#include "CodePages.h"

#include <algorithm>
#include <array>

namespace vorlen {
namespace {

using HighHalf = std::array<char16_t, 128>;

// Indexed by byte - 0x80. Bytes without a character map to the control code of the same value,
// such as 0x81 to U+0081, so every byte gives one character and no entry is 0.
constexpr HighHalf cp1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// cp1252 is Latin-1 apart from 0x80..0x9F.
constexpr HighHalf cp1252High = [] {
    HighHalf t{};
    constexpr char16_t c1[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Past the first 32 entries the character equals the byte: 0xE9 has index 0x69, and 0x80 +
    // 0x69 is U+00E9 again.
    for (int i = 0; i < 128; ++i)
        t[i] = i < 32 ? c1[i] : char16_t(0x80 + i);
    return t;
}();

void appendWithTable(QString& out, QByteArrayView bytes, const HighHalf& high) {
    const qsizetype start = out.size();
    out.resize(start + bytes.size());
    // The pointer is taken after the resize, which may move the buffer.
    QChar* d = out.data() + start;
    for (const char b : bytes) {
        // Where char is signed, 0xE9 would read as -23, pass the test below as a large char16_t or
        // index wrongly; the cast keeps it at 233.
        const auto u = static_cast<unsigned char>(b);
        *d++ = QChar(u < 0x80 ? char16_t(u) : high[u - 0x80]);
    }
}

// Names Qt (through ICU) knows the Windows and DOS code pages by.
QByteArray converterName(int codePage) {
    switch (codePage) {
    case 437:
    case 850:
    case 852:
    case 866:
        return "IBM" + QByteArray::number(codePage);
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 10000:
        return "macintosh";
    case 65001:
        return "UTF-8";
    default:
        // A name Qt does not know gives an invalid decoder, which appendDecoded answers with the
        // 1252 table.
        return "windows-" + QByteArray::number(codePage);
    }
}

} // namespace

QString decodeWindows1250(QByteArrayView bytes) {
    QString out;
    appendWithTable(out, bytes, cp1250High);
    return out;
}
QString decodeWindows1252(QByteArrayView bytes) {
    QString out;
    appendWithTable(out, bytes, cp1252High);
    return out;
}

unsigned char toWindows1250(char16_t c) {
    if (c < 0x80)
        return static_cast<unsigned char>(c);
    for (int i = 0; i < 128; ++i)
        if (cp1250High[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    // 0 means that 1250 lacks the character, but U+0000 also returns 0, so a caller that may pass
    // it must tell the two apart.
    return 0;
}

void CodePageDecoder::appendDecoded(QString& out, int codePage, QByteArrayView bytes) {
    if (codePage == 1250) {
        appendWithTable(out, bytes, cp1250High);
        return;
    }
    if (codePage != 1252) {
        auto it = std::find_if(converters_.begin(), converters_.end(),
                               [codePage](const auto& entry) { return entry.first == codePage; });
        if (it == converters_.end()) {
            // The last entry is the least recently used one, so it makes room.
            if (converters_.size() == maxCachedConverters)
                converters_.pop_back();
            it = converters_.emplace(converters_.end(), codePage,
                                     QStringDecoder(converterName(codePage).constData()));
        }
        // Moves the entry to the front and shifts those before it back by one: with 932, 936, 950
        // cached, asking for 950 gives 950, 932, 936. Afterwards `it` no longer points at the
        // entry, hence front(). Invalid decoders are cached too, which saves repeated lookups.
        std::rotate(converters_.begin(), it, it + 1);
        QStringDecoder& decoder = converters_.front().second;
        if (decoder.isValid()) {
            // Drops a half-read multibyte character left by the previous call, so a character must
            // not be split between two calls.
            decoder.resetState();
            out += decoder.decode(bytes);
            return;
        }
    }
    appendWithTable(out, bytes, cp1252High);
}

// Charsets not listed, 0 among them, return 0, which leaves the choice of page to the caller.
int codePageOfCharset(int charset) {
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    // Charset 255 means the system's OEM page; here it is fixed at 437.
    case 255:
        return 437;
    default:
        return 0;
    }
}

} // namespace vorlen
