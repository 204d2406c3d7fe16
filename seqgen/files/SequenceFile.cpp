#include "SequenceFile.h"

#include "CodePages.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <optional>

namespace vorlen {
namespace {

const QString failedToLoad = QStringLiteral("Failed to Load Stream");

QString cannotOpen(const QString& path) {
    return QStringLiteral("Cannot open file %1").arg(QFileInfo(path).absoluteFilePath());
}

QString cannotCreate(const QString& path) {
    return QStringLiteral("Cannot create file %1").arg(QFileInfo(path).absoluteFilePath());
}

std::optional<QString> decodeStrict(QStringConverter::Encoding encoding, QByteArrayView bytes) {
    if (encoding != QStringConverter::Utf8 && bytes.size() % 2 != 0)
        return std::nullopt; // a stateless decoder would drop the odd byte silently
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> plainText(QByteArrayView bytes) {
    std::optional<QString> text;
    if (bytes.startsWith("\xFF\xFE"))
        text = decodeStrict(QStringConverter::Utf16LE, bytes.sliced(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = decodeStrict(QStringConverter::Utf16BE, bytes.sliced(2));
    else {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        text = decodeStrict(QStringConverter::Utf8, bytes);
        if (!text)
            text = decodeWindows1250(bytes);
    }
    if (!text || text->contains(QChar(0)))
        return std::nullopt;
    return toEditorLineBreaks(std::move(*text));
}

} // namespace

QString toEditorLineBreaks(QString text) {
    if (!text.contains(u'\r'))
        return text;
    QChar* out = text.data();
    const QChar* in = out;
    const QChar* const end = in + text.size();
    while (in != end) {
        if (*in == u'\r') {
            *out++ = u'\n';
            if (++in != end && *in == u'\n')
                ++in;
        } else {
            *out++ = *in++;
        }
    }
    text.truncate(out - text.constData());
    return text;
}

SequenceLoad SequenceFile::load(const QString& path) {
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return {false, {}, cannotOpen(path)};

    // Read in chunks up to the limit rather than trusting the size the file reports.
    QByteArray data;
    data.reserve(qsizetype(std::min(file.size(), maxFileBytes)));
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0)
            return {false, {}, cannotOpen(path)};
        if (n == 0)
            break;
        data.append(chunk, qsizetype(n));
        if (data.size() > maxFileBytes)
            return {false, {}, failedToLoad};
    }

    if (RtfReader::isRtf(data)) {
        RtfReadResult rtf = RtfReader::read(data);
        if (!rtf.ok())
            return {false, {}, failedToLoad};
        return {true, std::move(rtf.text), {}};
    }
    std::optional<QString> text = plainText(data);
    if (!text)
        return {false, {}, failedToLoad};
    return {true, std::move(*text), {}};
}

SequenceSave SequenceFile::save(const QString& path, QStringView editorText) {
    const QByteArray document = RtfWriter::write(editorText);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, cannotCreate(path)};
    if (file.write(document) != document.size())
        file.cancelWriting(); // commit then drops the temporary file and keeps the old one
    if (!file.commit())
        return {false, cannotCreate(path)};
    return {true, {}};
}

} // namespace vorlen
