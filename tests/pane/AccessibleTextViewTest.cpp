// Assistive tools read the pane by offsets, as Qt's own text fields let them.
#include "ShownTextView.h"

#include <QAccessible>

#include <vector>

namespace {

struct Segment {
    QString text;
    int start = -1;
    int end = -1;
    bool operator==(const Segment& other) const
    {
        return text == other.text && start == other.start && end == other.end;
    }
};

std::ostream& operator<<(std::ostream& out, const Segment& s)
{
    return out << '"' << s.text.toStdString() << "\" [" << s.start << ", " << s.end << ')';
}

enum class Side { Before, At, After };

// One of the text interface's three readings, or Qt's default of it when `qtDefault`: that one
// reads the whole text and cuts it itself, so it shows what the pane's own reading must give.
Segment read(QAccessibleTextInterface* text, Side side, int offset, QAccessible::TextBoundaryType type, bool qtDefault)
{
    Segment s;
    if (qtDefault) {
        auto* base = static_cast<QAccessibleTextInterface*>(text);
        s.text = side == Side::Before ? base->QAccessibleTextInterface::textBeforeOffset(offset, type, &s.start, &s.end)
            : side == Side::At       ? base->QAccessibleTextInterface::textAtOffset(offset, type, &s.start, &s.end)
                                     : base->QAccessibleTextInterface::textAfterOffset(offset, type, &s.start, &s.end);
    } else {
        s.text = side == Side::Before ? text->textBeforeOffset(offset, type, &s.start, &s.end)
            : side == Side::At       ? text->textAtOffset(offset, type, &s.start, &s.end)
                                     : text->textAfterOffset(offset, type, &s.start, &s.end);
    }
    return s.text.isEmpty() ? Segment() : s; // where to Qt's default is left undecided
}

class AccessibleTextViewTest : public ShownTextView {
protected:
    QAccessibleTextInterface* textOf()
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
        return accessible ? accessible->textInterface() : nullptr;
    }
};

// Lines ended by CR LF, LF and CR around a long one: multibyte letters, words cut by the
// pane's pieces and by the counting's blocks, a letter outside the BMP. Each line starts and
// ends with a letter: the pane cuts words within a line, as a text edit's cursor does, where
// Qt's default reading would join a line break with the punctuation around it.
QByteArray sample()
{
    QByteArray longLine = "tételek";
    for (int i = 0; longLine.size() < 9000; ++i)
        longLine += " <tétel" + QByteArray::number(i) + ">árvíztűrő tükörfúrógép</tétel" + QByteArray::number(i) + ">";
    return "első sor\r\n" + longLine + " zárás\nutolsó \xF0\x9F\x98\x80 előtti\rvég";
}

} // namespace

TEST_F(AccessibleTextViewTest, ReadsCharactersWordsAndLinesByOffsetsAsQtsWholeTextReadingDoes)
{
    const QByteArray bytes = sample();
    view.setUtf8(bytes);
    QAccessibleTextInterface* text = textOf();
    ASSERT_NE(text, nullptr);
    QString expected = QString::fromUtf8(bytes);
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    ASSERT_EQ(text->characterCount(), expected.size());
    EXPECT_EQ(text->text(0, text->characterCount()), expected);

    // Every offset near the line breaks, the letter outside the BMP and the text's ends; a
    // sample of the rest, which crosses the seams.
    std::vector<int> offsets;
    const int count = int(expected.size());
    for (int o = 0; o <= count; ++o) {
        const bool nearSpecial = o < 12 || o > count - 20 || std::abs(o - int(expected.indexOf(u'\n', 9))) < 3;
        if (nearSpecial || o % 23 == 0)
            offsets.push_back(o);
    }
    for (int o : offsets) {
        SCOPED_TRACE(o);
        const auto splitsPair = [&](int at) { return at < count && expected[at].isLowSurrogate(); };
        if (!splitsPair(o) && !splitsPair(o + 3)) {
            EXPECT_EQ(text->text(o, std::min(o + 3, count)), expected.mid(o, 3));
        }
        for (auto type : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary}) {
            SCOPED_TRACE(type);
            for (Side side : {Side::Before, Side::At, Side::After}) {
                if (o == count && side != Side::Before)
                    continue; // Qt's default reads the end as the last character
                EXPECT_EQ(read(text, side, o, type, false), read(text, side, o, type, true)) << int(side);
            }
        }
    }

    // A text that starts with no word, as an XML answer does: what comes before the first word
    // is one segment, not the whole line.
    view.setUtf8("<?xml a");
    EXPECT_EQ(read(text, Side::At, 0, QAccessible::WordBoundary, false), (Segment{QStringLiteral("<?"), 0, 2}));

    // An empty pane: no characters, and every place is its start.
    view.setUtf8(QByteArray());
    EXPECT_EQ(text->characterCount(), 0);
    EXPECT_EQ(read(text, Side::At, 0, QAccessible::CharBoundary, false), Segment());
    EXPECT_EQ(text->offsetAtPoint(view.viewport()->mapToGlobal(QPoint(100, 10))), 0);
    EXPECT_TRUE(text->characterRect(0).isValid());
}

TEST_F(AccessibleTextViewTest, FollowsAndSetsTheCursorAndTheSelection)
{
    view.setUtf8(sample());
    QAccessibleTextInterface* text = textOf();
    ASSERT_NE(text, nullptr);
    // From inside "első" over its multibyte letter and the CR LF into the next line.
    text->setCursorPosition(2);
    EXPECT_EQ(text->cursorPosition(), 2);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    int start = 0, end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(text->selectionCount(), 1);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(2, 10));
    EXPECT_EQ(text->cursorPosition(), 10);
    EXPECT_EQ(view.selectedText(), text->text(2, 10));
    EXPECT_EQ(text->text(2, 10), QString::fromUtf8("ső sor\nt"));
    // Back over the line break, which is one character.
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(2, 8));

    // Set from outside: what the view copies follows.
    text->setSelection(0, 9, 16);
    EXPECT_EQ(view.selectedText(), QStringLiteral("tételek"));
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
}

TEST_F(AccessibleTextViewTest, PlacesCharactersWhereTheyAreDrawn)
{
    view.setUtf8(sample());
    QAccessibleTextInterface* text = textOf();
    ASSERT_NE(text, nullptr);
    // Letters on the first lines, and one far along the long line, past many seams.
    for (int offset : {0, 3, 9, 12, 40, 3000}) {
        SCOPED_TRACE(offset);
        text->scrollToSubstring(offset, offset + 1);
        const QRect rect = text->characterRect(offset);
        ASSERT_TRUE(rect.isValid());
        const QRect inView(view.viewport()->mapFromGlobal(rect.topLeft()), rect.size());
        EXPECT_TRUE(view.viewport()->rect().contains(inView));
        EXPECT_EQ(text->offsetAtPoint(rect.center() - QPoint(rect.width() / 4, 0)), offset);
    }
    EXPECT_EQ(text->offsetAtPoint(view.viewport()->mapToGlobal(QPoint(-5, -5))), -1);
}
