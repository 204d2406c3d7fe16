#include "QtPrint.h"
#include "RowNames.h"
#include "SequenceFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace vorlen;

namespace {

class SequenceFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    QString writeFile(const QString& name, const QByteArray& content) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path(name);
    }

    QByteArray contentOf(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QStringList filesInDir() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir_;
};

// --- load ---

struct ContentCase {
    const char* name;
    QByteArray bytes;
    bool ok;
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
                    ContentCase{"unterminatedRtf", "{\\rtf1{\\b 01}", false, {}}),
    RowName());

TEST_F(SequenceFileTest, UnopenablePathsNameTheFullPath) {
    const QString missing = path(QStringLiteral("missing.vrl"));
    const QString fifo = path(QStringLiteral("fifo.vrl"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& p : {missing, dir_.path(), fifo, QStringLiteral("/dev/zero")}) {
        const SequenceLoad load = SequenceFile::load(p);
        EXPECT_FALSE(load.ok) << p.toStdString();
        EXPECT_EQ(load.errorText, u"Cannot open file "_qs + p);
        EXPECT_TRUE(load.text.isEmpty());
    }
    const SequenceLoad relative = SequenceFile::load(QStringLiteral("no-such-dir/x.vrl"));
    EXPECT_EQ(relative.errorText,
              u"Cannot open file "_qs + QDir::current().absoluteFilePath("no-such-dir/x.vrl"));
}

TEST_F(SequenceFileTest, FileOverTheLimitRefused) {
    QFile file(path(QStringLiteral("huge.vrl")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0101");
    ASSERT_TRUE(file.resize(SequenceFile::maxFileBytes + 1)); // sparse: no disk space used
    file.close();
    const SequenceLoad load = SequenceFile::load(file.fileName());
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(load.errorText, u"Failed to Load Stream"_qs);
}

TEST_F(SequenceFileTest, TenMegabyteFilesLoad) {
    QByteArray plain;
    const QByteArray line = QByteArray(98, '0') + "\r\n";
    while (plain.size() < 10 * 1000 * 1000)
        plain += line;
    QString expected = QString::fromLatin1(plain);
    expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));

    const QString plainPath = writeFile(QStringLiteral("plain.vrl"), plain);
    ASSERT_TRUE(SequenceFile::save(path(QStringLiteral("rich.vrl")), expected).ok);

    for (const QString& p : {plainPath, path(QStringLiteral("rich.vrl"))}) {
        QElapsedTimer timer;
        timer.start();
        const SequenceLoad load = SequenceFile::load(p);
        std::cout << "load of " << QFileInfo(p).size() << " bytes (" << QFileInfo(p).fileName().toStdString()
                  << "): " << timer.elapsed() << " ms\n";
        ASSERT_TRUE(load.ok) << load.errorText.toStdString();
        EXPECT_EQ(load.text, expected);
    }
}

// --- save ---

TEST_F(SequenceFileTest, SavedTextLoadsBack) {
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
    for (const QString& p : {underAFile, dir_.path(), intoProc}) {
        const SequenceSave save = SequenceFile::save(p, u"0101"_qs);
        EXPECT_FALSE(save.ok) << p.toStdString();
        EXPECT_EQ(save.errorText, u"Cannot create file "_qs + p);
    }
    EXPECT_EQ(contentOf(QStringLiteral("file")), "keep");
}

// A write that fails part-way (a full disk, here a file-size limit) leaves the old file whole.
TEST_F(SequenceFileTest, FailedWriteKeepsTheOldFile) {
    const QString p = writeFile(QStringLiteral("s.vrl"), "old sequence");

    struct FileSizeLimit {
        rlimit saved{};
        void (*savedHandler)(int) = nullptr;
        explicit FileSizeLimit(rlim_t bytes) {
            savedHandler = std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit limit = saved;
            limit.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~FileSizeLimit() {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, savedHandler);
        }
    };
    SequenceSave save;
    {
        const FileSizeLimit limit(4096);
        save = SequenceFile::save(p, QString(100000, u'1'));
    }
    EXPECT_FALSE(save.ok);
    EXPECT_EQ(save.errorText, u"Cannot create file "_qs + p);
    EXPECT_EQ(contentOf(QStringLiteral("s.vrl")), "old sequence");
    EXPECT_EQ(filesInDir(), QStringList{u"s.vrl"_qs});
}

} // namespace
