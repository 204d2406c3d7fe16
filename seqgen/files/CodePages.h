#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <cstddef>
#include <utility>
#include <vector>

namespace vorlen {

// Windows code pages as RTF documents and old Polish text files use them. Code pages 1250 and 1252
// come from built-in tables so that Polish text reads the same whether or not Qt was built with ICU;
// any other code page goes through Qt's converters and falls back to 1252 when Qt lacks it.
class CodePageDecoder {
public:
    // Qt's converters last used, the most recent first: a document names any number of code pages,
    // and keeps a few in use.
    static constexpr std::size_t maxCachedConverters = 4;

    // Appends the characters of the bytes to out.
    void appendDecoded(QString& out, int codePage, QByteArrayView bytes);

    std::size_t cachedConverters() const { return converters_.size(); }

private:
    std::vector<std::pair<int, QStringDecoder>> converters_;
};

// Every byte decodes (undefined bytes become the C1 control of the same value, as Windows does).
QString decodeWindows1250(QByteArrayView bytes);
QString decodeWindows1252(QByteArrayView bytes);

// The cp1250 byte for a character, or 0 when cp1250 has none.
unsigned char toWindows1250(char16_t c);

// The code page an RTF \fcharsetN stands for, or 0 when the charset means "the document's code page".
int codePageOfCharset(int charset);

} // namespace vorlen
