// The sequence editor widget: its line index kept in step with every edit, and the keys, the mouse
// and the clipboard as a text box has them, on rows wrapped at the box's width.

#include "EditorText.h"
#include "QtPrint.h"
#include "SequenceEdit.h"
#include "SequenceFile.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using vorlen::EditorText;
using vorlen::SequenceEdit;

namespace {

std::vector<qsizetype> lineStarts(const EditorText& text) {
    std::vector<qsizetype> starts;
    for (qsizetype line = 0; line < text.lineCount(); ++line)
        starts.push_back(text.lineStart(line));
    return starts;
}

// After each replacement the index is the one built from scratch for the text it left.
TEST(EditorText, AReplacementKeepsTheLineIndex) {
    struct Case {
        const char16_t* text;
        qsizetype from;
        qsizetype length;
        const char16_t* with;
    };
    const Case cases[] = {
        {u"", 0, 0, u"01"},         {u"", 0, 0, u"\n"},          {u"01\n10", 2, 1, u""},
        {u"01\n10", 1, 3, u"\n\n"}, {u"0\n1\n2\n3", 0, 7, u"x"}, {u"0\n1\n2\n3", 4, 0, u"a\nb\n"},
        {u"01\n", 3, 0, u"1"},      {u"\n\n\n", 1, 1, u""},
    };
    for (const Case& c : cases) {
        EditorText text{QString::fromUtf16(c.text)};
        text.replace(c.from, c.length, QStringView(c.with));
        const EditorText fresh(text.text());
        SCOPED_TRACE(text.text().toStdString());
        EXPECT_EQ(lineStarts(text), lineStarts(fresh));
        for (qsizetype at = 0; at <= text.size(); ++at)
            EXPECT_EQ(text.lineOf(at), fresh.lineOf(at)) << at;
    }
}

struct Box {
    Box() {
        QFont courier(QStringLiteral("Courier New"));
        courier.setPixelSize(13);
        edit.setFont(courier);
        edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit.resize(305, 109);
        edit.show();
    }
    std::string text() const { return edit.toPlainText().toStdString(); }
    std::pair<qsizetype, qsizetype> selection() const { return {edit.selectionStart(), edit.selectionEnd()}; }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&edit, key, modifiers);
    }
    vorlen::SequenceDocument document;
    SequenceEdit edit{document};
};

TEST(SequenceEdit, TypesDeletesAndMovesAsATextBox) {
    Box b;
    QSignalSpy changed(&b.document, &vorlen::SequenceDocument::textChanged);
    QTest::keyClicks(&b.edit, "0110");
    b.key(Qt::Key_Return);
    QTest::keyClicks(&b.edit, "11");
    EXPECT_EQ(b.text(), "0110\n11");
    EXPECT_EQ(changed.count(), 7);
    EXPECT_TRUE(b.edit.isModified());

    b.key(Qt::Key_Left);
    b.key(Qt::Key_Backspace); // the first 1 of the second line
    EXPECT_EQ(b.text(), "0110\n1");
    b.key(Qt::Key_Up);
    EXPECT_EQ(b.selection(), std::make_pair(qsizetype{0}, qsizetype{0}));
    b.key(Qt::Key_Delete);
    EXPECT_EQ(b.text(), "110\n1");
    b.key(Qt::Key_End);
    b.key(Qt::Key_Delete); // the line break
    EXPECT_EQ(b.text(), "1101");
    b.key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(b.edit.selectedText(), QString("110"));
    QTest::keyClicks(&b.edit, "0");
    EXPECT_EQ(b.text(), "01");
    b.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(b.edit.selectedText(), QString("01"));
    b.key(Qt::Key_Backspace);
    EXPECT_EQ(b.text(), "");
    b.key(Qt::Key_Backspace); // nothing left to delete
    EXPECT_EQ(b.text(), "");
    QTest::keyClicks(&b.edit, "1", Qt::ControlModifier); // a command, not text
    EXPECT_EQ(b.text(), "");
}

// A long line wraps at the box's width into rows of equal length: Up and Down keep the column, Home
// and End go to the ends of the row, and the caret stays in view.
TEST(SequenceEdit, ALongLineWrapsIntoRowsTheKeysFollow) {
    Box b;
    b.edit.setPlainText(QString(100'000, u'1') + QStringLiteral("\n0"));
    b.key(Qt::Key_Down);
    const qsizetype columns = b.edit.selectionEnd();
    ASSERT_GT(columns, 10);
    ASSERT_LT(columns, 100);
    b.key(Qt::Key_Right);
    b.key(Qt::Key_Down);
    EXPECT_EQ(b.edit.selectionEnd(), 2 * columns + 1);
    b.key(Qt::Key_Home);
    EXPECT_EQ(b.edit.selectionEnd(), 2 * columns);
    b.key(Qt::Key_End, Qt::ShiftModifier); // before the row's last character: after it is the next row
    EXPECT_EQ(b.selection(), std::make_pair(2 * columns, 3 * columns - 1));
    b.key(Qt::Key_Up);
    EXPECT_EQ(b.selection(), std::make_pair(2 * columns - 1, 2 * columns - 1));
    b.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(b.edit.selectionEnd(), 100'002);
    EXPECT_GT(b.edit.verticalScrollBar()->value(), 100'000 / columns - 10) << "scrolled to the caret";
    b.key(Qt::Key_Up);
    EXPECT_EQ(b.edit.selectionEnd(), 100'000 - 100'000 % columns + 1);

    // A click lands between the characters nearest to it.
    b.edit.verticalScrollBar()->setValue(0);
    const qreal cell = QFontMetricsF(b.edit.font()).horizontalAdvance(u'0');
    QTest::mouseClick(b.edit.viewport(), Qt::LeftButton, {}, QPoint(4 + qRound(3 * cell), 6));
    EXPECT_EQ(b.selection(), std::make_pair(qsizetype{3}, qsizetype{3}));
    QTest::mouseClick(b.edit.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(4 + qRound(5 * cell), 6));
    EXPECT_EQ(b.selection(), std::make_pair(qsizetype{3}, qsizetype{5}));
}

TEST(SequenceEdit, TheClipboardCarriesTextAndLineBreaks) {
    Box b;
    b.edit.setPlainText(QStringLiteral("01\r\n10\r0"));
    EXPECT_EQ(b.text(), "01\n10\n0");
    b.edit.setSelection(1, 5);
    b.key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("1\n10"));
    EXPECT_EQ(b.text(), "0\n0");
    b.key(Qt::Key_End, Qt::ControlModifier);
    b.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(b.text(), "0\n01\n10");
    EXPECT_EQ(b.edit.text().lineCount(), 3);

    // A NUL is no character of a sequence: a script could not read it, nor a file hold it.
    QGuiApplication::clipboard()->setText(QString::fromUtf16(u"1\u00000", 3));
    b.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(b.text(), "0\n01\n1010");
}

// Nothing grows the text past the longest sequence: the typing or the paste that would is dropped.
TEST(SequenceEdit, TheTextStopsAtTheLongestSequence) {
    Box b;
    b.edit.setPlainText(QString(vorlen::SequenceFile::maxCharacters - 1, u'0'));
    b.key(Qt::Key_End, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("11"));
    b.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(b.edit.text().size(), vorlen::SequenceFile::maxCharacters - 1);
    QTest::keyClicks(&b.edit, "1");
    EXPECT_EQ(b.edit.text().size(), vorlen::SequenceFile::maxCharacters);
    QTest::keyClicks(&b.edit, "1");
    EXPECT_EQ(b.edit.text().size(), vorlen::SequenceFile::maxCharacters);
    EXPECT_EQ(b.edit.toPlainText().back(), u'1');
}

} // namespace
