#include "DocumentEditor.h"
#include "RowNames.h"
#include "SequenceDocument.h"
#include "SequenceText.h"

#include <gtest/gtest.h>

using vorlen::SequenceText;

TEST(SequenceText, LineBreaksBecomeCrLf) {
    EXPECT_EQ(SequenceText(u"01\n10\n").text(), QString("01\r\n10\r\n"));
    EXPECT_EQ(SequenceText(u"").text(), QString());
    EXPECT_EQ(SequenceText(u"\n\n").text(), QString("\r\n\r\n"));
}

struct RangeCase {
    qsizetype start;
    qsizetype length;
    qsizetype first;
    qsizetype last;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << "start" << c.start << "_length" << c.length;
}

class SequenceTextRange : public testing::TestWithParam<RangeCase> {};

// "01\n1\n" in the editor is "01\r\n1\r\n" to the engine: 0 1 CR LF 1 CR LF.
TEST_P(SequenceTextRange, LandsOnTheEditorsCharacter) {
    const SequenceText text(u"01\n1\n");
    const RangeCase& c = GetParam();
    EXPECT_EQ(text.editorRange(c.start, c.length), std::make_pair(c.first, c.last));
}

INSTANTIATE_TEST_SUITE_P(SequenceText, SequenceTextRange,
                         testing::Values(RangeCase{0, 1, 0, 1}, RangeCase{1, 1, 1, 2},
                                         RangeCase{2, 1, 2, 3}, // CR: the first line break
                                         RangeCase{3, 1, 2, 3}, // LF: the same line break
                                         RangeCase{4, 1, 3, 4}, RangeCase{5, 1, 4, 5}, RangeCase{6, 1, 4, 5},
                                         RangeCase{7, 1, 5, 5},                        // the end: nothing
                                         RangeCase{9, 1, 5, 5}, RangeCase{0, 0, 0, 0}, // past the end, empty
                                         RangeCase{1, 3, 1, 3}, RangeCase{0, 99, 0, 5}),
                         RowName());

// The text a run reads is the document's own at every moment: the one a load handed over, already
// while its change is told, and after any edit the edited one. A step's highlight lands on the
// document's characters, where the editor and the bus see it; only a change of the text is a new
// revision.
TEST(SequenceDocument, TheRunReadsTheTextAsItIsNow) {
    vorlen::SequenceDocument document;
    vorlen::DocumentEditor editor(document);
    std::vector<QString> toldRunText;
    QObject::connect(&document, &vorlen::SequenceDocument::textChanged,
                     [&] { toldRunText.push_back(editor.plainText()); });

    const QString loaded = QStringLiteral("01\n1");
    // The handed-over run text differs from the text's own on purpose: it is taken, not rebuilt.
    document.setText(vorlen::EditorText(loaded), SequenceText(u"10\n0"));
    EXPECT_EQ(toldRunText, std::vector<QString>{"10\r\n0"});
    EXPECT_EQ(editor.sequenceLength(), 5);
    const quint64 revision = document.revision();

    editor.setSelection(4, 1); // after the CR LF
    EXPECT_EQ(document.selectedText(), QString("1"));
    EXPECT_EQ(document.revision(), revision);

    document.setSelection(2, 2);
    EXPECT_TRUE(document.insertText(QStringLiteral("0\r\n")));
    EXPECT_EQ(document.toPlainText(), QString("010\n\n1"));
    EXPECT_TRUE(document.isModified());
    EXPECT_GT(document.revision(), revision);
    EXPECT_EQ(toldRunText.back(), QString("010\r\n\r\n1"));
    EXPECT_EQ(editor.sequenceLength(), editor.plainText().size());
}
