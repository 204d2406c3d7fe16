/*
 * Checks the RTF writer and reader against each other, against pandoc where it is installed,
 * against hand-written and stored documents, and against malformed input. Most of it is
 * table-driven: a row struct is the parameter of a test class, one TEST_P body runs for each row,
 * and the instantiation lists the rows. The code page tables and the decoder's converters are
 * compared with Qt's own, and those tests skip where Qt lacks the encodings. Limits are taken from
 * the constants that the reader and writer declare and are tried at the edge or one step past it.
 */
#include "CodePages.h"
#include "QtPrint.h"
#include "RowNames.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>

using namespace vorlen;

namespace {

// --- writer and reader together ---

struct TextCase {
    const char* name;
    QString text;
};

PRINT_ROW_BY_NAME(TextCase)

class RoundTrip : public testing::TestWithParam<TextCase> {};

TEST_P(RoundTrip, WriterDocumentReadsBackExactly) {
    const QString& text = GetParam().text;
    const QByteArray rtf = RtfWriter::write(text);

    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    // Charset 238 is RTF's number for Eastern European text, which readers take as code page 1250.
    // The first entry of the colour table below is left empty, which in RTF means the automatic
    // colour.
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset238 Courier New;}}"));
    EXPECT_TRUE(rtf.contains("{\\colortbl ;"));
    // The cast matters: where plain char is signed, a byte from 0x80 up is negative and would pass
    // the comparison. ASSERT ends the row at the first such byte instead of reporting each one.
    for (const char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "non-ASCII byte in " << rtf.toStdString();
    // Breaks stand between lines but a paragraph mark ends each line, so two breaks give three
    // marks and the empty text still gives one. The CR LF in the pattern keeps the words "\par "
    // in the text of the rtfSyntaxAsText row from being counted.
    EXPECT_EQ(rtf.count("\\par\r\n"), text.count(u'\n') + 1) << "one paragraph per line";

    QString crlf = text;
    crlf.replace(u'\n', QLatin1String("\r\n"));
    EXPECT_EQ(RtfWriter::write(crlf), rtf) << "CR LF and LF line breaks write the same document";

    // This works only because the reader drops the last paragraph mark: "0101\n" is written with
    // two marks and must come back with one break, neither none nor two.
    const RtfReadResult back = RtfReader::read(rtf);
    ASSERT_TRUE(back.ok()) << int(back.error);
    EXPECT_EQ(back.text, text);
}

// The emoji is two UTF-16 units in a QString, and both must come back in order. U+0080 has the
// same number as the byte that means the euro sign in code page 1250, so a mix-up of byte and
// character would show in that row.
INSTANTIATE_TEST_SUITE_P(Texts, RoundTrip,
                         testing::Values(TextCase{"ascii", u"0101"_qs},
                                         TextCase{"lines", u"0101\n1100\n0011"_qs}, TextCase{"empty", u""_qs},
                                         TextCase{"trailingLineBreak", u"0101\n"_qs},
                                         TextCase{"onlyLineBreaks", u"\n\n"_qs},
                                         TextCase{"blankLines", u"01\n\n\n10"_qs},
                                         TextCase{"spacesAtLineEnds", u"  0 1  \n 1"_qs},
                                         TextCase{"polish", u"Zażółć gęślą jaźń\nŁÓDŹ 0101"_qs},
                                         TextCase{"rtfSyntaxAsText", u"{\\}\\par {\\rtf1 x}\\'41\\u65?"_qs},
                                         TextCase{"tabAndControlCharacters", u"0\t1\u0001\u001Fx"_qs},
                                         TextCase{"beyondCp1250", u"€—\u00A0Ж中가￥😀\u0080"_qs}),
                         RowName());

// Another reader of RTF, where one is installed, takes our documents in as the same lines.
TEST(RtfWriterInterop, PandocReadsWriterDocuments) {
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty())
        GTEST_SKIP() << "pandoc is not installed";
    // pandoc drops empty paragraphs and indents monospaced ones, so compare the non-empty lines, trimmed.
    const QString text = u"0101\n1100\n\n0011\nZażółć gęślą jaźń\nŁÓDŹ 0101\n{a\\b}\\par x\n"_qs;
    // With no file named, pandoc reads standard input. Without --wrap=none it would break long
    // lines at its own width, and the comparison by lines would fail for no fault of the document.
    QProcess process;
    process.start(pandoc, {"-f", "rtf", "-t", "plain", "--wrap=none"});
    process.write(RtfWriter::write(text));
    // This marks the end of pandoc's input. Without it pandoc would go on waiting for more, and
    // waitForFinished would run out its 60 seconds.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    // Applied to both sides, so blank lines and indents are the only differences let through; a
    // lost, joined or reordered line still fails.
    auto nonEmptyLines = [](const QString& s) {
        QStringList lines;
        for (const QString& line : s.split(u'\n'))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        return lines;
    };
    EXPECT_EQ(nonEmptyLines(QString::fromUtf8(process.readAllStandardOutput())), nonEmptyLines(text));
}

// --- reader on hand-written documents ---

struct DocumentCase {
    const char* name;
    QByteArray rtf;
    // Line breaks are expected as LF and table cells parted by a tab, with none after a row's last
    // cell: "01\cell 10\cell\row" gives "01\t10". Raw CR and LF in the document count for nothing,
    // as RTF may be wrapped anywhere between its tokens.
    QString text;
};

PRINT_ROW_BY_NAME(DocumentCase)

class RtfReaderText : public testing::TestWithParam<DocumentCase> {};

// A refused document stops at the ASSERT with its error number, so it is not mistaken for a
// document read wrongly.
TEST_P(RtfReaderText, GivesPlainText) {
    const RtfReadResult result = RtfReader::read(GetParam().rtf);
    ASSERT_TRUE(result.ok()) << int(result.error);
    EXPECT_EQ(result.text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, RtfReaderText,
    testing::Values(
        DocumentCase{"minimal", "{\\rtf1 0101}", u"0101"_qs},
        DocumentCase{"byteOrderMarkAndWhiteSpace", "\xEF\xBB\xBF \r\n{\\rtf1 01}", u"01"_qs},
        DocumentCase{"paragraphsAndLines", "{\\rtf1 01\\line 10\\par 11\\par}", u"01\n10\n11"_qs},
        DocumentCase{"onlyTheLastParagraphMarkIsDropped", "{\\rtf1 01\\par\\par}", u"01\n"_qs},
        DocumentCase{"lastParagraphMarkBeforeEmptyGroups", "{\\rtf1 01\\par{\\b }{\\*\\x y}}", u"01"_qs},
        DocumentCase{"emptyParagraph", "{\\rtf1\\par}", u""_qs},
        DocumentCase{"lineAtTheEndStays", "{\\rtf1 01\\line}", u"01\n"_qs},
        DocumentCase{"backslashLineEndIsParagraph", "{\\rtf1 01\\\n10}", u"01\n10"_qs},
        DocumentCase{"rawLineEndsAreNoText", "{\\rtf1 01\r\n10\n}", u"0110"_qs},
        DocumentCase{"tabs", "{\\rtf1 0\\tab 1\t2}", u"0\t1\t2"_qs},
        DocumentCase{"tableCells", "{\\rtf1\\trowd\\cellx100\\cellx200 01\\cell 10\\cell\\row}",
                     u"01\t10"_qs},
        DocumentCase{"hexInDefaultCp1252", "{\\rtf1\\ansi \\'b3\\'e6}", u"³æ"_qs},
        DocumentCase{"hexInAnsicpg1250", "{\\rtf1\\ansi\\ansicpg1250 \\'b3\\'f3d\\'9f\\'a3}", u"łódźŁ"_qs},
        DocumentCase{"rawHighBytesInAnsicpg1250", "{\\rtf1\\ansi\\ansicpg1250 \xb3\xf3}", u"łó"_qs},
        DocumentCase{"fontCharsetScopedToGroup",
                     "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset238 Arial;}{\\f1\\fcharset0 Times;}}"
                     "\\'b3{\\f1\\'b3}\\'b3\\plain\\'e6}",
                     u"ł³łć"_qs},
        DocumentCase{"fontCodePageWord", "{\\rtf1{\\fonttbl{\\f3\\cpg1250 A;}}\\f3\\'b9}", u"ą"_qs},
        DocumentCase{"unicodeWithFallback", "{\\rtf1 \\u322?\\u-3913?x}", u"ł\uF0B7x"_qs},
        DocumentCase{"unicodeFallbackCounts", "{\\rtf1\\uc2 \\u322\\'b3\\'b3x\\uc0\\u263 y}", u"łxćy"_qs},
        DocumentCase{"unicodeFallbackWord", "{\\rtf1 \\u8212\\emdash x}", u"—x"_qs},
        DocumentCase{"unicodeFallbackEndsAtGroup", "{\\rtf1 \\u322{\\b x}}", u"łx"_qs},
        DocumentCase{"unicodeSkipScopedToGroup", "{\\rtf1{\\uc0 \\u322}\\u263?}", u"łć"_qs},
        DocumentCase{"surrogatePair", "{\\rtf1 \\u-10179?\\u-8704?}", u"😀"_qs},
        DocumentCase{"unicodeOutOfRange", "{\\rtf1 \\u70000?x}", u"x"_qs},
        DocumentCase{"ignorableDestinations", "{\\rtf1{\\*\\generator A 1;}{\\*\\unknown {in} text}01}",
                     u"01"_qs},
        DocumentCase{"tablesOfTheHeader",
                     "{\\rtf1{\\fonttbl{\\f0 Courier New;}}{\\colortbl;\\red0\\green0\\blue0;}"
                     "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}0101}",
                     u"0101"_qs},
        DocumentCase{"pictureHex", "{\\rtf1 01{\\pict\\pngblip 89504e470d0a}10}", u"0110"_qs},
        DocumentCase{"binaryDataWithBraces", "{\\rtf1 01{\\pict\\bin5 }}}{{}10}", u"0110"_qs},
        DocumentCase{"fieldResultOnly",
                     "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt 00}}{\\field{\\fldinst "
                     "P}{\\fldrslt 11}}}",
                     u"0011"_qs},
        DocumentCase{"listNumberingIsNoText", "{\\rtf1{\\listtext 1.\\tab}item\\par}", u"item"_qs},
        DocumentCase{"controlSymbols", "{\\rtf1 a\\~b\\-c\\_d\\{\\}\\\\\\|\\:}", u"a\u00A0bc\u2011d{}\\"_qs},
        DocumentCase{"symbolWords", "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rdblquote}", u"—–•‘”"_qs},
        DocumentCase{"unknownWordsAndHugeParameters", "{\\rtf1\\foo\\bar-12 0\\fs99999999999999999 1}",
                     u"01"_qs},
        DocumentCase{"textAfterTheDocumentIgnored", "{\\rtf1 01}garbage{\\'zz", u"01"_qs}),
    RowName());

TEST(RtfReaderCodePages, OtherCodePagesThroughQt) {
    // Qt decodes the Unicode encodings and Latin-1 by itself; names like these need a Qt that has
    // further converters. The reader cannot give the expected letters without them, so the test
    // skips. Charset 128, used below, is RTF's number for Shift_JIS.
    if (!QStringDecoder("windows-1251").isValid() || !QStringDecoder("Shift_JIS").isValid())
        GTEST_SKIP() << "Qt has no converters beyond its own";
    EXPECT_EQ(RtfReader::read("{\\rtf1\\ansi\\ansicpg1251 \\'c6}").text, u"Ж"_qs);
    // A double-byte character split over two escapes decodes whole.
    EXPECT_EQ(RtfReader::read("{\\rtf1{\\fonttbl{\\f1\\fcharset128 M;}}\\f1 \\'82\\'a0}").text, u"あ"_qs);
}

// The built-in tables agree with Qt's converters where Qt has them, and encode back to the same byte.
TEST(CodePages, TablesMatchQtConverters) {
    // One decoder object of each kind serves all 256 bytes. That is sound for single-byte code
    // pages, where no byte leaves state behind for the next.
    QStringDecoder qt1250("windows-1250");
    QStringDecoder qt1252("windows-1252");
    if (!qt1250.isValid() || !qt1252.isValid())
        GTEST_SKIP() << "Qt has no converters beyond its own";
    // The counter is an int, since a char could never reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        // The length is given because byte 0 is one of the inputs and would otherwise end the
        // string before it began.
        const QByteArrayView one(&byte, 1);
        const QString ours = decodeWindows1250(one);
        EXPECT_EQ(ours, QString(qt1250(one))) << "cp1250 byte " << b;
        EXPECT_EQ(decodeWindows1252(one), QString(qt1252(one))) << "cp1252 byte " << b;
        // Encoding has to undo decoding for each byte, so no two bytes may share a character in
        // the 1250 table.
        EXPECT_EQ(toWindows1250(ours[0].unicode()), b) << "cp1250 byte " << b;
    }
    // Zero means that the character has no byte in the page. It is also the proper answer for
    // U+0000, as the loop's first round shows, so a caller that sees 0 has to tell the two apart
    // by the character.
    EXPECT_EQ(toWindows1250(u'Ж'), 0);
}

// A document names any number of code pages; the decoder keeps only a few converters, and decodes
// right whichever it had to drop.
TEST(CodePages, ConvertersKeptAreBounded) {
    if (!QStringDecoder("windows-1251").isValid())
        GTEST_SKIP() << "Qt has no converters beyond its own";
    // The same decoder goes through both loops, so the second starts with whatever the first has
    // left in its cache.
    CodePageDecoder decoder;
    QString text;
    for (int codePage = 1; codePage < 2000; ++codePage) {
        // Many of these numbers name no code page at all. The text produced is ignored here; what
        // counts is that the bound holds after each call, not just at the end.
        decoder.appendDecoded(text, codePage, "0");
        ASSERT_LE(decoder.cachedConverters(), CodePageDecoder::maxCachedConverters);
    }
    // Page 1251 comes three times: at the start, again after one other page, and last after four
    // others. It is thus asked for both soon after use and after others have had the chance to
    // push it out.
    for (const int codePage : {1251, 1253, 1251, 437, 1254, 1255, 1256, 1251}) {
        // appendDecoded adds to the text it is given, so the result of the round before has to go
        // first.
        text.clear();
        decoder.appendDecoded(text, codePage, "\xc6");
        EXPECT_EQ(text, QString(QStringDecoder(codePage == 437 ? "IBM437"
                                                               : "windows-" + QByteArray::number(codePage))(
                            QByteArray("\xc6"))))
            << codePage;
    }
}

// Each character takes no more than the writer's stated most, so that every sequence saved opens again.
TEST(RtfWriterLimits, NoCharacterTakesMoreThanTheStatedMost) {
    // The document for an empty text is all framing. Taking its size off that of a one-character
    // document leaves the bytes that the character itself costs.
    const qsizetype framing = RtfWriter::write(u""_qs).size();
    EXPECT_LE(framing, RtfWriter::maxFramingBytes);
    // The loop below takes each UTF-16 unit alone, lone surrogates included, since a QString may
    // hold them. Its counter is wider than 16 bits so that it can pass 0xFFFF and stop.
    qsizetype longest = 0;
    for (char32_t c = 0; c <= 0xFFFF; ++c)
        longest = std::max(longest, RtfWriter::write(QString(QChar(char16_t(c)))).size() - framing);
    // Equality, not "at most": a constant set too high would also fail, so it must change together
    // with the writer's longest escape.
    EXPECT_EQ(longest, RtfWriter::maxBytesPerCharacter);
    // The six bytes are "\par" and the CR LF after it.
    EXPECT_EQ(RtfWriter::write(u"\n"_qs).size() - framing, 6);
}

// --- reader on malformed documents ---

struct MalformedCase {
    const char* name;
    // A plain literal converts only up to its first NUL. Rows with a raw NUL therefore give their
    // length, such as 11 for "{\rtf1 01", the NUL and the closing brace; a change to such a row
    // must change its number too.
    QByteArray rtf;
    RtfError error;
};

PRINT_ROW_BY_NAME(MalformedCase)

class RtfReaderRefuses : public testing::TestWithParam<MalformedCase> {};

TEST_P(RtfReaderRefuses, WithItsReason) {
    const RtfReadResult result = RtfReader::read(GetParam().rtf);
    EXPECT_EQ(int(result.error), int(GetParam().error));
    // Nothing read before the fault is handed out: the unbalancedBraces row has a good "01" before
    // its end, and the text must still be empty.
    EXPECT_TRUE(result.text.isEmpty());
}

// The outer group is itself one level, so depth - 1 more are put inside it: nested(3) is
// "{\rtf1{{x}}}". The depth has to be at least 1. In nested(1) the x still reads as text, because
// the digit ends the control word.
QByteArray nested(int depth) {
    return "{\\rtf1" + QByteArray(depth - 1, '{') + "x" + QByteArray(depth - 1, '}') + "}";
}

// In truncatedBinary, \bin10 claims ten bytes where five are left. A signature cut short is
// NotRtf, not Unterminated. A raw NUL is refused even in a group whose text is skipped. With
// 100000 levels, a reader that recursed for each group without a limit could run out of stack.
INSTANTIATE_TEST_SUITE_P(
    Documents, RtfReaderRefuses,
    testing::Values(
        MalformedCase{"empty", "", RtfError::NotRtf}, MalformedCase{"plainText", "0101", RtfError::NotRtf},
        MalformedCase{"cutInTheSignature", "{\\rt", RtfError::NotRtf},
        MalformedCase{"unbalancedBraces", "{\\rtf1{\\b 01}", RtfError::Unterminated},
        MalformedCase{"endsInControlWord", "{\\rtf1 01\\", RtfError::Unterminated},
        MalformedCase{"truncatedBinary", "{\\rtf1{\\pict\\bin10 abc}}", RtfError::BadBinary},
        MalformedCase{"negativeBinary", "{\\rtf1\\bin-1 x}", RtfError::BadBinary},
        MalformedCase{"badHexEscape", "{\\rtf1 \\'zz}", RtfError::BadHexEscape},
        MalformedCase{"truncatedHexEscape", "{\\rtf1 \\'4", RtfError::BadHexEscape},
        MalformedCase{"hexNul", "{\\rtf1 01\\'00}", RtfError::NulCharacter},
        MalformedCase{"unicodeNul", "{\\rtf1 01\\u0?}", RtfError::NulCharacter},
        MalformedCase{"nulInAnotherCodePage", "{\\rtf1\\ansicpg1250 \\'00}", RtfError::NulCharacter},
        MalformedCase{"rawNul", QByteArray("{\\rtf1 01\0}", 11), RtfError::NulCharacter},
        MalformedCase{"rawNulInASkippedGroup", QByteArray("{\\rtf1{\\*\\x \0}}", 15), RtfError::NulCharacter},
        MalformedCase{"oneLevelTooDeep", nested(RtfReader::maxDepth + 1), RtfError::TooDeep},
        MalformedCase{"deepNesting", nested(100000), RtfError::TooDeep}),
    RowName());

// NUL inside binary data is no text: pictures hold any bytes.
TEST(RtfReaderLimits, NulInBinaryDataReads) {
    // The length 25 counts the two NUL bytes, which \bin2 claims as data; the text on both sides
    // of the picture has to survive.
    EXPECT_EQ(RtfReader::read(QByteArray("{\\rtf1 0{\\pict\\bin2 \0\0}1}", 25)).text, u"01"_qs);
}

// The text stops at the caller's limit; a last paragraph mark beyond it is no character of the text.
TEST(RtfReaderLimits, TextOverTheLimitRefused) {
    const struct {
        QByteArray rtf;
        RtfError error;
    } cases[] = {{"{\\rtf1 0101}", RtfError::None},
                 {"{\\rtf1 0101\\par}", RtfError::None},
                 {"{\\rtf1 01\\par 1}", RtfError::None},
                 {"{\\rtf1 01011}", RtfError::TooLong},
                 {"{\\rtf1 0101\\par\\par}", RtfError::TooLong},
                 {"{\\rtf1 \\u322?\\u322?\\u322?\\u322?\\u322?}", RtfError::TooLong},
                 {"{\\rtf1 0101" + QByteArray(100000, '1') + "}", RtfError::TooLong}};
    for (const auto& c : cases)
        EXPECT_EQ(int(RtfReader::read(c.rtf, 4).error), int(c.error)) << c.rtf.left(40).toStdString();
}

TEST(RtfReaderLimits, DeepestAllowedNestingReads) {
    // Together with the oneLevelTooDeep row this pins the limit from both sides: maxDepth levels
    // read, one more is refused.
    EXPECT_EQ(RtfReader::read(nested(RtfReader::maxDepth)).text, u"x"_qs);
}

TEST(RtfReaderLimits, InputOverTheLimitRefused) {
    // Anonymous pages read as zeros without being touched, so the test costs no 64 MiB of writes.
    const size_t size = size_t(RtfReader::maxInputBytes) + 1;
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, not as null; going on would write through a bad pointer.
    ASSERT_NE(pages, MAP_FAILED);
    // Twelve bytes are the whole document without a terminator. It is valid by itself, so only the
    // size of the input can be the reason for the refusal.
    std::memcpy(pages, "{\\rtf1 0101}", 12);
    // The view refers to the mapping without copying it, so the pages may be unmapped only once
    // the read has returned.
    EXPECT_EQ(int(RtfReader::read(QByteArrayView(static_cast<const char*>(pages), qsizetype(size))).error),
              int(RtfError::TooLarge));
    munmap(pages, size);
}

// --- documents written by other editors (see fixtures/make_fixtures.sh) ---

struct FixtureCase {
    const char* name;
    const char* file;
    QString text;
};

PRINT_ROW_BY_NAME(FixtureCase)

class RtfReaderFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(RtfReaderFixture, GivesTheEditorsText) {
    // RTF_FIXTURES has to be a macro that expands to a string literal, as the compiler joins it
    // with the slash.
    QFile file(QStringLiteral(RTF_FIXTURES "/") + QLatin1String(GetParam().file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << GetParam().file;
    const RtfReadResult result = RtfReader::read(file.readAll());
    ASSERT_TRUE(result.ok()) << int(result.error);
    EXPECT_EQ(result.text, GetParam().text);
}

// The same text as in the pandoc test, expected here both from our own document and from that
// document saved again by LibreOffice. It ends in a line break, so a reader that dropped or added
// a paragraph at the end would fail both rows.
const QString mixedText = u"0101\n1100\n\n0011\nZażółć gęślą jaźń\nŁÓDŹ 0101\n{a\\b}\\par x\n"_qs;

INSTANTIATE_TEST_SUITE_P(
    Editors, RtfReaderFixture,
    testing::Values(
        FixtureCase{"pandocParagraphs", "pandoc_lines.rtf", u"0101\n1100\n0011"_qs},
        FixtureCase{"pandocUnicodeEscapes", "pandoc_polish.rtf", u"Zażółć gęślą jaźń\nŁÓDŹ 0101"_qs},
        FixtureCase{"libreOfficeLines", "libreoffice_lines.rtf", u"0101\n1100\n\n0011"_qs},
        FixtureCase{"libreOfficeUnicodeEscapes", "libreoffice_polish.rtf",
                    u"Zażółć gęślą jaźń\nŁÓDŹ 0101"_qs},
        FixtureCase{"libreOfficeFormattingFieldPictureTable", "libreoffice_rich.rtf",
                    u"0101 1100 żółw\n0011\n1111\n01\t10\nkoniec {\\}"_qs},
        FixtureCase{"libreOfficeResavingOurDocument", "libreoffice_resaved.rtf", mixedText},
        FixtureCase{"ourDocument", "vorlen_written.rtf", mixedText},
        FixtureCase{"cp1250HexEscapes", "cp1250_escapes.rtf", u"Zażółć gęślą jaźń\nŁÓDŹ 0101\n0011"_qs}),
    RowName());

} // namespace
