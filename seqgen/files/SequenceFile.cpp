#include "SequenceFile.h"

#include "CodePages.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vorlen {
namespace {

const QString failedToLoad = QStringLiteral("Failed to Load Stream");

QString cannotOpen(const QString& path) {
    return QStringLiteral("Cannot open file %1").arg(QFileInfo(path).absoluteFilePath());
}

QString cannotCreate(const QString& path) {
    return QStringLiteral("Cannot create file %1").arg(QFileInfo(path).absoluteFilePath());
}

// The longest plain text that could still be a sequence: four bytes a character (UTF-16, CR LF line
// breaks) and a byte-order mark. A longer one is refused before it is decoded.
constexpr qsizetype maxPlainTextBytes = 4 * SequenceFile::maxCharacters + 3;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now and tells whether the close reported no error (a network file reports late ones here).
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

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

namespace {

struct FileBytes {
    enum { Unreadable, TooLarge, Read } outcome = Unreadable;
    QByteArray data;
};

// Reads a regular file whole, but no more than maxFileBytes of it. Nothing but a regular file is
// opened for reading (a FIFO or a device could block, or act, when opened): the name is opened as a
// handle first, and the file opened then must be the one checked.
FileBytes readRegularFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat checked {};
    const Descriptor handle(::open(name.constData(), O_PATH | O_CLOEXEC));
    if (!handle || ::fstat(handle.get(), &checked) != 0 || !S_ISREG(checked.st_mode))
        return {};
    const Descriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_dev != checked.st_dev || opened.st_ino != checked.st_ino)
        return {};
    if (opened.st_size > SequenceFile::maxFileBytes)
        return {FileBytes::TooLarge, {}};

    // The size only guides the allocation: the file may grow while it is read.
    constexpr qsizetype chunk = 1024 * 1024;
    QByteArray data;
    data.reserve(qsizetype(opened.st_size) + chunk);
    for (;;) {
        const qsizetype had = data.size();
        data.resize(had + chunk);
        const ssize_t n = ::read(file.get(), data.data() + had, size_t(chunk));
        data.resize(had + std::max<qsizetype>(n, 0));
        if (n == 0)
            return {FileBytes::Read, std::move(data)};
        if (n < 0 && errno != EINTR)
            return {};
        if (data.size() > SequenceFile::maxFileBytes)
            return {FileBytes::TooLarge, {}};
    }
}

} // namespace

SequenceLoad SequenceFile::load(const QString& path) {
    const FileBytes file = readRegularFile(path);
    if (file.outcome == FileBytes::Unreadable)
        return {false, {}, cannotOpen(path)};
    if (file.outcome == FileBytes::TooLarge)
        return {false, {}, failedToLoad};
    const QByteArray& data = file.data;

    if (RtfReader::isRtf(data)) {
        RtfReadResult rtf = RtfReader::read(data, maxCharacters);
        if (!rtf.ok())
            return {false, {}, failedToLoad};
        return {true, std::move(rtf.text), {}};
    }
    std::optional<QString> text;
    if (data.size() <= maxPlainTextBytes)
        text = plainText(data);
    if (!text || text->size() > maxCharacters)
        return {false, {}, failedToLoad};
    return {true, std::move(*text), {}};
}

namespace {

// Where a save puts its file: a directory held open, so that nothing between the checks and the
// rename can move it, and the name in it.
struct SaveTarget {
    Descriptor directory;
    QByteArray name;
    bool exists = false;
    mode_t mode = 0666; // an existing file's permissions, kept
};

// The kernel's protection of shared folders (fs.protected_symlinks), whether or not it is on: a link
// in a sticky folder that anyone may write to is followed only when it belongs to the user or to the
// folder's owner. Anyone else could have planted it there to have the user write where they can.
bool followable(const struct stat& folder, const struct stat& link) {
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// Follows the links of the last component the way the kernel would for this user; the kernel itself
// follows those of the folders. Each link is checked and read through one descriptor of its own, so
// the link read is the link checked.
std::optional<SaveTarget> resolveForWriting(QByteArray path) {
    SaveTarget target;
    int base = AT_FDCWD;
    for (int links = 0; links <= 40; ++links) { // the kernel's limit
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder = slash < 0    ? QByteArray(".")
                                  : slash == 0 ? QByteArray("/")
                                               : path.left(slash);
        target.name = path.mid(slash + 1);
        if (target.name.isEmpty() || target.name == "." || target.name == "..")
            return std::nullopt;
        Descriptor directory(::openat(base, folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!directory)
            return std::nullopt;
        target.directory = std::move(directory);
        base = target.directory.get();

        const Descriptor entry(::openat(base, target.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!entry) {
            if (errno != ENOENT)
                return std::nullopt;
            return target;
        }
        struct stat found {};
        struct stat folderStat {};
        if (::fstat(entry.get(), &found) != 0)
            return std::nullopt;
        if (!S_ISLNK(found.st_mode)) {
            if (!S_ISREG(found.st_mode))
                return std::nullopt; // a directory, a FIFO or a device is not replaced by a file
            target.exists = true;
            target.mode = found.st_mode & 07777;
            return target;
        }
        if (::fstat(base, &folderStat) != 0 || !followable(folderStat, found))
            return std::nullopt;
        char linkTarget[PATH_MAX];
        const ssize_t length = ::readlinkat(entry.get(), "", linkTarget, sizeof linkTarget);
        if (length <= 0 || size_t(length) == sizeof linkTarget)
            return std::nullopt;
        path = QByteArray(linkTarget, qsizetype(length)); // a relative target continues from base
    }
    return std::nullopt;
}

bool writeAll(int fd, QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        const ssize_t n = ::write(fd, bytes.data(), size_t(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.sliced(n);
    }
    return true;
}

// Writes the document into a new file beside the target and renames it over the target once every
// write, the sync to disk and the close have succeeded; on any failure the new file is removed.
bool replaceWith(const SaveTarget& target, QByteArrayView document) {
    const int folder = target.directory.get();
    QByteArray temporary;
    Descriptor file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temporary = '.' + target.name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        file = Descriptor(::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                   target.exists ? 0600 : 0666));
        if (!file && errno != EEXIST)
            return false;
    }
    if (!file)
        return false;
    const bool written = (!target.exists || ::fchmod(file.get(), target.mode) == 0) &&
                         writeAll(file.get(), document) && ::fsync(file.get()) == 0 && file.close() &&
                         ::renameat(folder, temporary.constData(), folder, target.name.constData()) == 0;
    if (!written)
        ::unlinkat(folder, temporary.constData(), 0);
    return written;
}

} // namespace

SequenceSave SequenceFile::save(const QString& path, QStringView editorText) {
    std::optional<SaveTarget> target =
        resolveForWriting(QFile::encodeName(QFileInfo(path).absoluteFilePath()));
    if (!target || !replaceWith(*target, RtfWriter::write(editorText)))
        return {false, cannotCreate(path)};
    return {true, {}};
}

} // namespace vorlen
