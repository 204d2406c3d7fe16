/*
 * Runs SequenceFile::load and SequenceFile::save on real files and checks their answers as well as
 * what is left on disk. Loads are tried by content, by paths that are no regular file, by a name
 * that changes under them and by size. Saves are read back, made to fail by a file-size limit or a
 * full file system, and sent through symbolic links. Two kinds of load error are kept apart
 * throughout: "Cannot open file" with the path, and "Failed to Load Stream" for content that is
 * refused. Tests that need root or a mount skip where they cannot have it.
 */
#include "QtPrint.h"
#include "RowNames.h"
#include "RtfWriter.h"
#include "SequenceFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vorlen;
using namespace std::chrono_literals;

namespace {

// googletest builds a new object for each test, so each gets its own empty folder, which
// QTemporaryDir removes with its contents when the object goes. Files may thus have the same names
// in several tests.
class SequenceFileTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with the path of
    // a folder that was never made.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Uses EXPECT because ASSERT returns without a value and compiles only in void functions. The
    // file is closed, and so flushed, by the time the caller has the path, which can therefore go
    // straight into load().
    QString writeFile(const QString& name, const QByteArray& content) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path(name);
    }

    // The marker keeps a file that cannot be opened apart from an empty one; no test expects it,
    // so a vanished file fails the comparison.
    QByteArray contentOf(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // Hidden files are listed too, or a leftover temporary file whose name starts with a dot would
    // go unseen.
    QStringList filesInDir() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir_;
};

// --- load ---

struct ContentCase {
    const char* name;
    // A row with NUL inside gives its length, because a plain literal would be cut at the first
    // one.
    QByteArray bytes;
    bool ok;
    // Empty in the rows that fail, where it is compared as well: a refused file hands out no part
    // of its text.
    QString text;
};

PRINT_ROW_BY_NAME(ContentCase)

class SequenceFileContent : public SequenceFileTest, public testing::WithParamInterface<ContentCase> {};

TEST_P(SequenceFileContent, Loads) {
    const SequenceLoad load = SequenceFile::load(writeFile(QStringLiteral("s.vrl"), GetParam().bytes));
    EXPECT_EQ(load.ok, GetParam().ok);
    EXPECT_EQ(load.text, GetParam().text);
    EXPECT_EQ(load.errorText, GetParam().ok ? QString() : u"Failed to Load Stream"_qs);
}

// In mixedLineBreaks the CR LF pair is one break and the lone CR another, so "a\r\n\rb" has two.
// Byte c5 starts a two-byte UTF-8 character that never ends, so the whole file is read as code
// page 1250, where c5 is U+0139. In the UTF-16 row "\000" is one complete octal escape and the 1
// after it a digit. Literals are split after hex escapes, which would otherwise swallow the digits
// that follow.
INSTANTIATE_TEST_SUITE_P(
    Files, SequenceFileContent,
    testing::Values(ContentCase{"plainText", "0011", true, u"0011"_qs},
                    ContentCase{"emptyFile", "", true, u""_qs},
                    ContentCase{"crlfLines", "01\r\n10\r\n", true, u"01\n10\n"_qs},
                    ContentCase{"crLines", "01\r10\r", true, u"01\n10\n"_qs},
                    ContentCase{"mixedLineBreaks", "a\r\n\rb\nc", true, u"a\n\nb\nc"_qs},
                    ContentCase{"utf8", "Zażółć 01", true, u"Zażółć 01"_qs},
                    ContentCase{"utf8ByteOrderMark",
                                "\xEF\xBB\xBF"
                                "01",
                                true, u"01"_qs},
                    ContentCase{"utf8CutInACharacterIsCp1250", "01\xc5", true, u"01\u0139"_qs},
                    ContentCase{"notUtf8IsCp1250", "\xbf\xf3\xb3w \x9c\xb9\r\n01", true, u"żółw śą\n01"_qs},
                    ContentCase{"utf16WithByteOrderMark",
                                QByteArray("\xFF\xFE"
                                           "0\0001\0\r\0\n\0\x42\x01",
                                           12),
                                true, u"01\nł"_qs},
                    ContentCase{"rtf", "{\\rtf1 0101\\par 11\\par}", true, u"0101\n11"_qs},
                    ContentCase{"rtfAfterWhiteSpace", "\r\n {\\rtf1 01}", true, u"01"_qs},
                    ContentCase{"binaryWithNul", QByteArray("01\0\x89PNG", 7), false, {}},
                    ContentCase{"utf16Truncated",
                                "\xFF\xFE"
                                "0",
                                false,
                                {}},
                    ContentCase{"malformedRtfIsNotReadAsText", "{\\rtf1 01\\'zz}", false, {}},
                    // NUL is binary data in either kind of file; other control characters are text in both.
                    ContentCase{"rtfHexNul", "{\\rtf1 01\\'00\\'00\\'00\\'00}", false, {}},
                    ContentCase{"rtfUnicodeNul", "{\\rtf1 01\\u0?}", false, {}},
                    ContentCase{"rtfRawNul", QByteArray("{\\rtf1 01\0}", 11), false, {}},
                    ContentCase{"rtfControlCharacter", "{\\rtf1 0\\'011\\u31?}", true, u"0\u00011\u001F"_qs},
                    ContentCase{"plainControlCharacter",
                                "0\x01"
                                "1\x1F",
                                true, u"0\u00011\u001F"_qs},
                    ContentCase{"unterminatedRtf", "{\\rtf1{\\b 01}", false, {}}),
    RowName());

TEST_F(SequenceFileTest, UnopenablePathsNameTheFullPath) {
    const QString missing = path(QStringLiteral("missing.vrl"));
    const QString fifo = path(QStringLiteral("fifo.vrl"));
    // The mode lets the user read it, so a refusal is due to its being a FIFO and not to its
    // permissions.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& p :
         {missing, dir_.path(), fifo, QStringLiteral("/dev/null"), QStringLiteral("/dev/zero")}) {
        // All but the first of these exist. Opening the FIFO with no writer could wait for ever,
        // /dev/zero has no end, and /dev/null would pass for an empty sequence if it were read.
        const SequenceLoad load = SequenceFile::load(p);
        EXPECT_FALSE(load.ok) << p.toStdString();
        EXPECT_EQ(load.errorText, u"Cannot open file "_qs + p);
        EXPECT_TRUE(load.text.isEmpty());
    }
    // The path is given relative, yet the message has to show it joined to the current folder.
    const SequenceLoad relative = SequenceFile::load(QStringLiteral("no-such-dir/x.vrl"));
    EXPECT_EQ(relative.errorText,
              u"Cannot open file "_qs + QDir::current().absoluteFilePath("no-such-dir/x.vrl"));
}

// A name that turns into a FIFO between a look at the name and its opening must not block the load
// (nothing writes to the FIFO, so opening it for reading would wait for ever). Another thread swaps
// a regular file and a FIFO under the name as fast as it can while loads run.
TEST_F(SequenceFileTest, NameSwappedToAFifoNeverBlocks) {
    // The names are encoded to bytes once, before the threads start, as the system calls take them
    // in that form.
    const QByteArray name = QFile::encodeName(writeFile(QStringLiteral("swap.vrl"), "0101"));
    const QByteArray other = QFile::encodeName(path(QStringLiteral("other")));
    ASSERT_EQ(mkfifo(other.constData(), 0600), 0);

    constexpr int rounds = 20000;
    // These four are shared by the swapper, the loader and the test's own thread without a lock,
    // so they are atomic.
    std::atomic<bool> stop = false;
    std::atomic<bool> loaderDone = false;
    std::atomic<int> loads = 0;
    std::atomic<bool> wrong = false;
    std::thread swapper([&] {
        // RENAME_EXCHANGE swaps both names in one step, so there is no moment at which the name is
        // missing: a load meets either the file or the FIFO.
        while (!stop)
            renameat2(AT_FDCWD, name.constData(), AT_FDCWD, other.constData(), RENAME_EXCHANGE);
    });
    std::thread loader([&] {
        const QString p = QFile::decodeName(name);
        // The loader heeds stop as well, so that once it is freed from a blocked load it does not
        // begin the rounds that are left.
        for (; loads < rounds && !stop; ++loads) {
            const SequenceLoad load = SequenceFile::load(p);
            // Either answer is right, depending on what the load caught: the text of the file, or
            // the open error for the FIFO. A success with any other text, such as an empty one,
            // counts as wrong.
            if (load.ok ? load.text != u"0101" : load.errorText != u"Cannot open file "_qs + p)
                wrong = true;
        }
        loaderDone = true;
    });
    // Blocked: no load ends for five seconds.
    for (int seen = -1; !loaderDone && seen != loads;) {
        // Notes the count, then gives the loads up to 500 × 10 ms to move it. The outer loop ends
        // when the count is still the same or the loader is done; starting from -1 makes the first
        // pass run.
        seen = loads;
        for (int i = 0; i < 500 && !loaderDone; ++i)
            std::this_thread::sleep_for(10ms);
    }
    // Taken before stop is set, since the loader also reports itself done when it is told to stop,
    // which would hide a block.
    const bool finished = loaderDone;
    stop = true;
    swapper.join();
    // A load stuck in the FIFO is let go by a writer that comes and goes, so that the test ends.
    while (!loaderDone) {
        // After the last swap either name may be the FIFO, so both are tried. With O_NONBLOCK,
        // opening a FIFO for writing fails at once when no reader waits, so this thread cannot get
        // stuck in turn.
        for (const QByteArray& n : {name, other})
            if (const int fd = ::open(n.constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close(fd);
        std::this_thread::sleep_for(10ms);
    }
    loader.join();
    EXPECT_TRUE(finished) << "a load blocked after " << loads << " loads";
    EXPECT_FALSE(wrong);
}

TEST_F(SequenceFileTest, FileOverTheLimitRefused) {
    QFile file(path(QStringLiteral("huge.vrl")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0101");
    ASSERT_TRUE(file.resize(SequenceFile::maxFileBytes + 1)); // sparse: no disk space used
    file.close();
    const SequenceLoad load = SequenceFile::load(file.fileName());
    EXPECT_FALSE(load.ok);
    // The file itself opens, so the message is the one for refused content, without a path.
    EXPECT_EQ(load.errorText, u"Failed to Load Stream"_qs);
}

TEST_F(SequenceFileTest, TenMegabyteFilesLoad) {
    QByteArray plain;
    // 98 digits and CR LF make 100 bytes, so the loop ends after 100,000 lines at exactly
    // 10,000,000 bytes.
    const QByteArray line = QByteArray(98, '0') + "\r\n";
    while (plain.size() < 10 * 1000 * 1000)
        plain += line;
    QString expected = QString::fromLatin1(plain);
    expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));

    const QString plainPath = writeFile(QStringLiteral("plain.vrl"), plain);
    // Saved from the expected text, so that the plain and the rich file are both held to the same
    // result.
    ASSERT_TRUE(SequenceFile::save(path(QStringLiteral("rich.vrl")), expected).ok);

    for (const QString& p : {plainPath, path(QStringLiteral("rich.vrl"))}) {
        QElapsedTimer timer;
        timer.start();
        const SequenceLoad load = SequenceFile::load(p);
        // The time is printed and not checked, so a slow machine does not fail the test.
        std::cout << "load of " << QFileInfo(p).size() << " bytes (" << QFileInfo(p).fileName().toStdString()
                  << "): " << timer.elapsed() << " ms\n";
        ASSERT_TRUE(load.ok) << load.errorText.toStdString();
        EXPECT_EQ(load.text, expected);
    }
}

// --- save ---

TEST_F(SequenceFileTest, SavedTextLoadsBack) {
    // The same name is used each time, so every save after the first replaces an existing file,
    // the second with an empty text.
    for (const QString& text : {u"0101"_qs, u""_qs, u"01\n\n10\n"_qs, u"Zażółć {\\}\n0011"_qs}) {
        const QString p = path(QStringLiteral("s.vrl"));
        const SequenceSave save = SequenceFile::save(p, text);
        ASSERT_TRUE(save.ok) << save.errorText.toStdString();
        EXPECT_TRUE(contentOf(QStringLiteral("s.vrl")).startsWith("{\\rtf1"));
        const SequenceLoad load = SequenceFile::load(p);
        ASSERT_TRUE(load.ok);
        EXPECT_EQ(load.text, text);
    }
    EXPECT_EQ(filesInDir(), QStringList{u"s.vrl"_qs}) << "no temporary file is left behind";
}

TEST_F(SequenceFileTest, SaveToUncreatablePathsFails) {
    const QString regularFile = writeFile(QStringLiteral("file"), "keep");
    const QString underAFile = regularFile + u"/s.vrl"_qs;
    const QString intoProc = u"/proc/vorlen-sequence.vrl"_qs;
    // Three ways to fail: a regular file used as a folder, a path that is itself a folder, and
    // /proc, where even root cannot create files.
    for (const QString& p : {underAFile, dir_.path(), intoProc}) {
        const SequenceSave save = SequenceFile::save(p, u"0101"_qs);
        EXPECT_FALSE(save.ok) << p.toStdString();
        EXPECT_EQ(save.errorText, u"Cannot create file "_qs + p);
    }
    EXPECT_EQ(contentOf(QStringLiteral("file")), "keep");
}

// A write that fails (a full disk, here a file-size limit) leaves the old file whole, whether the
// document fails in its first write or part-way through a long one.
TEST_F(SequenceFileTest, FailedWriteKeepsTheOldFile) {
    const QString p = writeFile(QStringLiteral("s.vrl"), "old sequence");

    // Holds the limit for one scope only. It applies to the whole process, test output written to
    // a file included, so it must be gone before the checks run.
    struct FileSizeLimit {
        rlimit saved{};
        void (*savedHandler)(int) = nullptr;
        explicit FileSizeLimit(rlim_t bytes) {
            // By default SIGXFSZ ends the process, so it is ignored before the limit comes down,
            // and its handler returns only after the limit is back up.
            savedHandler = std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit limit = saved;
            // Only the soft limit is lowered. A process without privileges could never raise the
            // hard one again, and the destructor could not restore it.
            limit.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~FileSizeLimit() {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, savedHandler);
        }
    };
    for (const qsizetype characters : {5000, 100000}) {
        SequenceSave save;
        {
            const FileSizeLimit limit(1024);
            save = SequenceFile::save(p, QString(characters, u'1'));
        }
        EXPECT_FALSE(save.ok) << characters;
        EXPECT_EQ(save.errorText, u"Cannot create file "_qs + p);
        EXPECT_EQ(contentOf(QStringLiteral("s.vrl")), "old sequence") << characters;
        // The document that was only partly written must be gone too, under whatever name it was
        // begun.
        EXPECT_EQ(filesInDir(), QStringList{u"s.vrl"_qs});
    }
}

// The same on a file system that is really full: a small tmpfs, mounted in a private mount namespace
// of a child process, so that nothing of it outlives the test.
TEST_F(SequenceFileTest, SaveOnAFullFileSystemKeepsTheOldFile) {
    const QByteArray mountPoint = QFile::encodeName(dir_.path());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The mounts are made private first, all the way down, because under a shared "/" the
        // tmpfs would spread to the parent's namespace. Status 77 tells the parent to skip.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
            _exit(77);
        // The child counts its failures and hands them over as its exit status; whatever
        // googletest recorded in the child's memory would be lost with it.
        int failures = 0;
        const QString p = path(QStringLiteral("s.vrl"));
        // Written after the mount, which hides whatever the folder held before, so the old file
        // lies on the small file system itself.
        writeFile(QStringLiteral("s.vrl"), "old sequence");
        if (const int fill =
                ::open(QFile::encodeName(path(QStringLiteral("fill"))).constData(), O_WRONLY | O_CREAT, 0600);
            fill >= 0) {
            const QByteArray block(4096, 'x');
            // A write cut short still returns more than 0 and the loop goes on, so it ends only
            // when not a byte more fits.
            while (::write(fill, block.constData(), size_t(block.size())) > 0) {
            }
            ::close(fill);
        }
        for (const qsizetype characters : {1000, 200000}) {
            const SequenceSave save = SequenceFile::save(p, QString(characters, u'1'));
            if (save.ok || save.errorText != u"Cannot create file "_qs + p) {
                std::fprintf(stderr, "the save of %lld characters answered %s\n", (long long)characters,
                             save.ok ? "success" : qPrintable(save.errorText));
                ++failures;
            }
            // Two files are right here: the sequence and the one that fills the space. A third
            // would be a leftover of the save.
            if (contentOf(QStringLiteral("s.vrl")) != "old sequence" || filesInDir().size() != 2) {
                std::fprintf(stderr, "the save of %lld characters left %s beside %lld bytes\n",
                             (long long)characters, qPrintable(filesInDir().join(u' ')),
                             (long long)contentOf(QStringLiteral("s.vrl")).size());
                ++failures;
            }
        }
        umount(mountPoint.constData());
        // _exit runs no destructors, so the child's copy of the fixture does not delete the folder
        // that the parent still uses.
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read, so that case fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or a user namespace)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's lines above";
}

// A link in a sticky folder that anyone may write to (as /tmp) is followed only when it belongs to
// the user or to the folder's owner, as the kernel follows links with fs.protected_symlinks; anyone
// else may have planted it to make the user overwrite a file of theirs.
struct LinkCase {
    const char* name;
    // In octal, with 01000 as the sticky bit and 0002 as the right of everyone to write; the
    // protection needs both.
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
};

PRINT_ROW_BY_NAME(LinkCase)

class SaveThroughLink : public SequenceFileTest, public testing::WithParamInterface<LinkCase> {};

// A second user beside root, as whom these tests run. Ownership is set by number, so no such
// account has to exist.
constexpr uid_t nobody = 65534;

TEST_P(SaveThroughLink, FollowsOnlyWhatTheKernelWould) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to own a link as another user";
    const LinkCase& c = GetParam();
    // The target lies outside the shared folder, so only the link and the folder around it decide
    // the outcome.
    const QString target = writeFile(QStringLiteral("target.vrl"), "old sequence");
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("shared")));
    const QByteArray shared = QFile::encodeName(path(QStringLiteral("shared")));
    ASSERT_EQ(chown(shared.constData(), c.folderOwner, c.folderOwner), 0);
    // chmod sets the mode exactly, whereas a mode given when a folder is made is cut down by the
    // umask.
    ASSERT_EQ(chmod(shared.constData(), c.folderMode), 0);
    const QString link = path(QStringLiteral("shared/link.vrl"));
    // A relative target counts from the link's own folder, so this leads from shared back up to
    // target.vrl.
    ASSERT_EQ(symlink("../target.vrl", QFile::encodeName(link).constData()), 0);
    // lchown changes the owner of the link itself; chown would follow it and give away the target.
    ASSERT_EQ(lchown(QFile::encodeName(link).constData(), c.linkOwner, c.linkOwner), 0);

    const SequenceSave save = SequenceFile::save(link, u"0101"_qs);
    EXPECT_EQ(save.ok, c.followed);
    EXPECT_EQ(save.errorText, c.followed ? QString() : u"Cannot create file "_qs + link);
    EXPECT_EQ(contentOf(QStringLiteral("target.vrl")).startsWith("{\\rtf1"), c.followed);
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link itself is never replaced";
    EXPECT_EQ(SequenceFile::load(target).text, c.followed ? u"0101"_qs : u"old sequence"_qs);
}

// The user here is 0. In the first row the link belongs to 65534, neither the user nor the
// folder's owner 0, so it is refused. The second passes because the link is the user's, the third
// because link and folder share an owner. The fourth has no sticky bit, and in the fifth 01755
// gives others no right to write, so neither falls under the rule.
INSTANTIATE_TEST_SUITE_P(
    Links, SaveThroughLink,
    testing::Values(LinkCase{"anothersLinkInASharedStickyFolder", 01777, 0, nobody, false},
                    LinkCase{"ownLinkInASharedStickyFolder", 01777, nobody, 0, true},
                    LinkCase{"folderOwnersLinkInASharedStickyFolder", 01777, nobody, nobody, true},
                    LinkCase{"anothersLinkInASharedFolderWithoutStickyBit", 0777, 0, nobody, true},
                    LinkCase{"anothersLinkInAStickyFolderOnlyItsOwnerWrites", 01755, 0, nobody, true}),
    RowName());

// Each hop of a chain of links is checked, the last as the first.
TEST_F(SequenceFileTest, ProtectedLinkAtTheEndOfAChainRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to own a link as another user";
    writeFile(QStringLiteral("target.vrl"), "old sequence");
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("shared")));
    ASSERT_EQ(chmod(QFile::encodeName(path(QStringLiteral("shared"))).constData(), 01777), 0);
    const QByteArray planted = QFile::encodeName(path(QStringLiteral("shared/planted")));
    ASSERT_EQ(symlink("../target.vrl", planted.constData()), 0);
    ASSERT_EQ(lchown(planted.constData(), nobody, nobody), 0);
    // The first link lies in the test's own folder and belongs to the user, so it passes. The
    // refusal has to come from the second hop, whose link belongs to another user in a sticky
    // folder open to everyone.
    const QString own = path(QStringLiteral("own.vrl"));
    ASSERT_EQ(symlink("shared/planted", QFile::encodeName(own).constData()), 0);

    const SequenceSave save = SequenceFile::save(own, u"0101"_qs);
    EXPECT_FALSE(save.ok);
    // The message has the path that the caller gave, not the link further on at which the save
    // stopped.
    EXPECT_EQ(save.errorText, u"Cannot create file "_qs + own);
    EXPECT_EQ(contentOf(QStringLiteral("target.vrl")), "old sequence");
}

// --- the size limit ---

// Every sequence the editor takes saves and opens again as it was, in each of its shapes, the
// longest included: the limit is on the sequence, not on the bytes its file takes (up to ten bytes a
// character). The sanitizers' build takes a sixteenth of the longest, for its memory and time.
struct ShapeCase {
    const char* name;
    QString unit; // repeated to the length
};

PRINT_ROW_BY_NAME(ShapeCase)

class LongestSequence : public SequenceFileTest, public testing::WithParamInterface<ShapeCase> {};

TEST_P(LongestSequence, SavesAndOpensAgain) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr qsizetype length = SequenceFile::maxCharacters / 16;
#else
    constexpr qsizetype length = SequenceFile::maxCharacters;
#endif
    const QString& unit = GetParam().unit;
    // Whole units first, then a piece of one: the eighty-column unit is 81 characters with its
    // break and need not divide the length. Where the units fit exactly, left(0) adds nothing.
    QString text = unit.repeated(length / unit.size());
    text += unit.left(length - text.size());
    ASSERT_EQ(text.size(), length);

    // In memory where the machine has a tmpfs for it: the save's sync to disk of 160 MB would take
    // longer than all the rest.
    const QTemporaryDir inMemory(QStringLiteral("/dev/shm/vorlen-test-XXXXXX"));
    // Where no folder can be made in /dev/shm, the test's own folder serves and the test is only
    // slower.
    const QString p = (inMemory.isValid() ? inMemory.path() : dir_.path()) + u"/longest.vrl"_qs;
    const SequenceSave save = SequenceFile::save(p, text);
    ASSERT_TRUE(save.ok) << save.errorText.toStdString();
    std::cout << GetParam().name << ": " << QFileInfo(p).size() << " bytes\n";
    const SequenceLoad load = SequenceFile::load(p);
    ASSERT_TRUE(load.ok) << load.errorText.toStdString();
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts in full when they
    // differ.
    EXPECT_TRUE(load.text == text);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LongestSequence,
                         testing::Values(ShapeCase{"oneLineOf01", u"01"_qs},
                                         ShapeCase{"eightyColumnLines", u"01"_qs.repeated(40) + u'\n'},
                                         ShapeCase{"lineBreaksOnly", u"\n"_qs},
                                         ShapeCase{"polishLetters", u"ą"_qs},
                                         ShapeCase{"euroSignsTheLongestToWrite", u"€"_qs}),
                         RowName());

TEST_F(SequenceFileTest, OneCharacterOverTheLimitRefused) {
    // One character more than the longest that LongestSequence opens, so the two tests fix the
    // limit from both sides.
    const QString longer(SequenceFile::maxCharacters + 1, u'1');
    writeFile(QStringLiteral("plain.vrl"), longer.toLatin1());
    // Written through RtfWriter directly, so the file is there whatever save() makes of so long a
    // text, and load() alone is tested.
    writeFile(QStringLiteral("rich.vrl"), RtfWriter::write(longer));
    // The limit counts characters of the text, so the plain and the RTF file, of quite different
    // sizes, are refused alike.
    for (const char* name : {"plain.vrl", "rich.vrl"}) {
        const SequenceLoad load = SequenceFile::load(path(QLatin1String(name)));
        EXPECT_FALSE(load.ok) << name;
        EXPECT_EQ(load.errorText, u"Failed to Load Stream"_qs);
    }
}

} // namespace
