// The view shows, moves through and copies texts of every shape, however long.
#include "ShownTextView.h"
#include "textview/LineIndex.h"
#include "textview/PaneText.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// A value's lines joined by "\n", as a plain-text edit shows them.
QString asLines(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    // The pairs go first: were lone CRs replaced before them, "a\r\nb" would become "a\n\nb" and
    // gain an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// The last line gets no break, so `count` is exactly the number of lines: manyLines(3) is "sor
// 0\nsor 1\nsor 2".
QByteArray manyLines(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += "sor " + QByteArray::number(i) + (i + 1 < count ? "\n" : "");
    return bytes;
}

// A single line of XML-like text, by default just under 16 MiB.
QByteArray longLine(qsizetype bytes = 16 * 1024 * 1024 - 100)
{
    const QByteArray unit = "<ns2:message>Számla feldolgozva</ns2:message><ns2:x>12345</ns2:x> ";
    // The division rounds down to whole units, and the 7 bytes of the closing tag come on top, so
    // the result can exceed `bytes` by at most 7; the default's margin of 100 keeps it under 16
    // MiB. The closing tag differs from the units, so the line's real end can be told from any
    // other place in it.
    return unit.repeated(bytes / unit.size()) + "<vég/>";
}

// How many pixel columns show anything but the background: the cursor alone takes one or two.
int inkedColumns(const QImage& image, const QColor& background)
{
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != background) {
                ++columns;
                // One pixel is enough: each column counts once, however much of it is drawn.
                break;
            }
        }
    }
    return columns;
}

// Counts the paint events of `widget`.
class PaintCounter : public QObject {
public:
    // The count lives with the caller, who can set it back to 0 between measurements and must keep
    // it alive as long as this filter.
    PaintCounter(QWidget* widget, int& paints) : m_paints(paints) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a paint event and 0 for any other.
        m_paints += event->type() == QEvent::Paint;
        // False passes the event on, so the widget still paints as usual while it is counted.
        return false;
    }

private:
    int& m_paints;
};

class TextViewTest : public ShownTextView {
protected:
    // Keys are sent to the view itself, which the fixture has given the focus; the mouse events in
    // the tests go to its viewport.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&view, key, modifiers);
    }
    QString copied()
    {
        // Cleared first, so that a Ctrl+C that copies nothing gives an empty string and not what
        // an earlier case left behind.
        QApplication::clipboard()->clear();
        key(Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    }
};

} // namespace

// Each case replaces the text in the same view, then checks the top, the end, the whole text
// copied, and a selection by keys. The order matters: the later steps start from the cursor that
// the earlier ones leave.
TEST_F(TextViewTest, EveryShapeOfTextIsShownFromTopToEndAndCopiedExactly)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    } const cases[] = {
        {"empty", QByteArray()},
        {"CR LF, LF and CR lines", "<a>\r\n<b/>\n<c/>\r<d/>\r\n\r\n</a>"},
        {"one line just under 16 MiB", longLine()},
        {"a million short lines", manyLines(1000000)},
        {"a long line, then short lines", longLine(1 << 20) + "\r\n" + manyLines(3000)},
        {"Hungarian letters", "Árvíztűrő tükörfúrógép\nőŐűŰ"},
        {"invalid UTF-8", "ab\xC3(\xE2\x82\n\xFF\x80z\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Qt's own decoder sets what is expected, also for the invalid bytes, so the view must put
        // replacement characters where Qt does.
        const QString expected = asLines(c.bytes);
        // Splitting an empty string gives one empty line, so first() and last() are valid for the
        // empty case too, and its line count must be 1.
        const QStringList lines = expected.split(u'\n');
        view.setUtf8(c.bytes);

        QStringList shown = view.shownLines();
        ASSERT_FALSE(shown.isEmpty());
        // Only a prefix is asked for, since a line of megabytes need not be laid out whole; the
        // next check asks for at least 60 characters of it, or the whole line if it is shorter.
        EXPECT_TRUE(lines.first().startsWith(shown.first())) << "the top shows the first line";
        EXPECT_GE(shown.first().size(), std::min<qsizetype>(lines.first().size(), 60));
        EXPECT_EQ(view.lineCount(), lines.size());

        key(Qt::Key_End, Qt::ControlModifier);
        // The cursor counts in bytes of the UTF-8 value, not in characters: "ő" moves it by 2, and
        // a CR LF counts as its two bytes.
        EXPECT_EQ(view.cursorPosition(), c.bytes.size());
        shown = view.shownLines();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(lines.last().endsWith(shown.last())) << "the end shows the last line's end";
        EXPECT_GE(shown.last().size(), std::min<qsizetype>(lines.last().size(), 60));
        // With nothing but blanks at the end there is no ink to look for. Otherwise more than 4
        // columns are needed, which the cursor alone cannot make up.
        if (!shown.join(QString()).trimmed().isEmpty()) {
            EXPECT_GT(inkedColumns(view.viewport()->grab().toImage(), view.palette().color(QPalette::Base)), 4)
                << "the end is drawn, not only laid out";
        }

        key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(copied(), expected) << "Ctrl+A, Ctrl+C";

        // From the start, Shift+Down reaches the second line and Shift+End its end, so two lines
        // and the break between them are selected. In a text of one line there is no second to
        // reach, and Shift+End must still end at the end of the first.
        key(Qt::Key_Home, Qt::ControlModifier);
        key(Qt::Key_Down, Qt::ShiftModifier);
        key(Qt::Key_End, Qt::ShiftModifier);
        const QString firstTwo = lines.size() > 1 ? lines[0] + u'\n' + lines[1] : lines[0];
        EXPECT_EQ(view.selectedText(), firstTwo) << "a selection by keys";
        if (!firstTwo.isEmpty()) {
            EXPECT_EQ(copied(), firstTwo);
        }
    }
}

TEST_F(TextViewTest, MovesAndSelectionsCrossTheSeamsOfALongLine)
{
    // Words with no blank or '>' nearby: the line is cut inside them.
    QByteArray bytes;
    // Every seventh word, from the first on, has 60 x's and the others have one: "szó1x." is
    // followed later by "szó7" with 60 x's. The dots are the only separators.
    for (int i = 0; i < 400; ++i)
        bytes += "szó" + QByteArray::number(i) + QByteArray(i % 7 ? 1 : 60, 'x') + '.';
    view.setUtf8(bytes);
    const QString text = QString::fromUtf8(bytes);

    // Right, one character at a time, passes every character once.
    for (int i = 0; i < 300; ++i)
        key(Qt::Key_Right, Qt::ShiftModifier);
    // The 300 steps are compared with 300 characters, not bytes: "ó" takes two bytes but one key
    // press.
    EXPECT_EQ(view.selectedText(), text.left(300));
    for (int i = 0; i < 300; ++i)
        key(Qt::Key_Left, Qt::ShiftModifier);
    // As many steps back bring the cursor to where the selection began, which leaves nothing
    // selected. A character skipped or passed twice in one direction only would show here.
    EXPECT_FALSE(view.hasSelection());

    // A double click selects a whole word also where a seam cuts it.
    key(Qt::Key_End);
    // Ends early once a selection has 60 characters, which only the words with 60 x's can reach;
    // the 200 rounds bound the search for one.
    for (int round = 0; round < 200 && view.selectedText().size() < 60; ++round) {
        key(Qt::Key_Left);
        const QPoint at = view.viewport()->rect().center();
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(at.x(), 10));
        const QString word = view.selectedText();
        // An empty word must stop the test here, as it would pass both checks below: every text
        // contains the empty string.
        ASSERT_FALSE(word.isEmpty());
        EXPECT_TRUE(text.contains(word));
        EXPECT_FALSE(word.contains(u'.')) << word.toStdString();
    }
}

// The lines below a long one are found between events: the view paints again only when they
// change what it shows, and its scroll ranges grow to them either way.
TEST_F(TextViewTest, LinesFoundBetweenEventsArePaintedWhereTheyShow)
{
    view.clearFocus(); // no blinking cursor to paint meanwhile
    int paints = 0;
    PaintCounter counter(view.viewport(), paints);
    const auto settle = [] {
        // Several turns, because the work between events may need more than one to finish.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    };
    const QByteArray below = longLine(200 * 1024) + "\n" + manyLines(50);
    const QByteArray wide = longLine(2 * 1024 * 1024);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool scrolledRight; // to the end of what the first paint knows of the long line
        bool paintedAgain;
        qsizetype lines;
    } const cases[] = {
        {"lines below the long one come into view", below, false, true, 51},
        {"the long line runs on beyond the pane's right edge", wide, false, false, 1},
        {"the long line runs on within the pane", wide, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.setUtf8(c.bytes);
        if (c.scrolledRight)
            view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
        // Painted at once, without returning to the event loop, so that the width read next is
        // what the first paint knows. The count is reset only after this, and then holds just the
        // paints that the lines found later cause.
        view.viewport()->repaint();
        const int knownWidth = view.horizontalScrollBar()->maximum();
        paints = 0;
        settle();
        EXPECT_EQ(paints > 0, c.paintedAgain);
        // The vertical bar counts in lines: its maximum plus a page is the number of lines, here
        // 51 for the first case. A text shorter than a page has the maximum 0, which leaves the
        // page step itself.
        EXPECT_EQ(view.verticalScrollBar()->maximum() + view.verticalScrollBar()->pageStep(),
                  std::max<qsizetype>(c.lines, view.verticalScrollBar()->pageStep()));
        // The whole-number division asks for more than twice the known width for the line of 200
        // KiB, and more than 21 times for that of 2 MiB.
        EXPECT_GT(view.horizontalScrollBar()->maximum(), knownWidth * (c.bytes.size() / (96 * 1024)))
            << "the scroll range reaches the long line's end";
        EXPECT_EQ(view.lineCount(), c.lines);
    }
}

TEST_F(TextViewTest, ContextMenuCopiesSelectsAllAndShowsTheWidgetsActions)
{
    view.setPlainText(QStringLiteral("első\nmásodik"));
    QAction extra(QStringLiteral("Más nézet"));
    view.addAction(&extra);
    // The caller owns the menu, so each one made here is held until the test ends.
    std::unique_ptr<QMenu> menu(view.createContextMenu(nullptr));
    const QList<QAction*> actions = menu->actions();
    // Fatal if it fails, since the lines below index up to the fourth action.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QString::fromUtf8("Másolás"));
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_FALSE(actions[0]->isEnabled()) << "nothing selected";
    EXPECT_EQ(actions[1]->text(), QString::fromUtf8("Az összes kijelölése"));
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(QKeySequence::SelectAll));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3], &extra);

    actions[1]->trigger();
    // A new menu is made after the selection, to see Copy enabled in it; the first was made with
    // nothing selected.
    std::unique_ptr<QMenu> again(view.createContextMenu(nullptr));
    ASSERT_TRUE(again->actions()[0]->isEnabled());
    QApplication::clipboard()->clear();
    again->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("első\nmásodik"));

    view.removeAction(&extra);
    std::unique_ptr<QMenu> plain(view.createContextMenu(nullptr));
    EXPECT_EQ(plain->actions().size(), 2) << "no separator without actions of the widget";
}

TEST_F(TextViewTest, AssistiveToolsSeeAReadOnlyTextFieldWithItsText)
{
    view.setUtf8("első\r\nmásodik");
    view.setAccessibleName(QStringLiteral("Válasz"));
    // Qt keeps the interface in its own cache, so it is not deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().readOnly);
    EXPECT_TRUE(accessible->state().focused);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Válasz"));
    // The value has its CR LF read as a single "\n", the same form as a copy.
    EXPECT_EQ(accessible->text(QAccessible::Value), QString::fromUtf8("első\nmásodik"));
}

// X11's primary selection gets what the mouse or Ctrl+A selects, ready for a middle click, as
// from the plain-text edit; a selection by keys alone is not offered there. The offscreen
// platform has no primary selection: pane_x11_tests runs this on a virtual X display.
TEST_F(TextViewTest, MouseAndSelectAllPutTheSelectionInThePrimarySelection)
{
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard->supportsSelection()) {
        // On X11 a missing primary selection is a failure; on other platforms it only skips the
        // test.
        ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb")) << "X11 has a primary selection";
        GTEST_SKIP() << "the " << QGuiApplication::platformName().toStdString()
                     << " platform has no primary selection; pane_x11_tests runs this on X11";
    }
    view.setPlainText(QStringLiteral("első sor\nmásodik sor"));
    const int lineMiddle = view.fontMetrics().height() / 2 + 1;
    // The drag ends near the viewport's right edge, past the end of the short text, so it takes
    // the line up to its last character. The height is about the middle of the line: with a line
    // of 16 pixels, y is 9, and 25 on the second line.
    const QPoint firstLineStart(1, lineMiddle), firstLineEnd(view.viewport()->width() - 2, lineMiddle);
    const QPoint secondLineStart(4, lineMiddle + view.fontMetrics().height());
    struct Case {
        const char* name;
        std::function<void()> select;
        QString primary;
    } const cases[] = {
        {"a drag over the first line",
         [&] {
             QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, firstLineStart);
             QTest::mouseMove(view.viewport(), firstLineEnd);
             QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, firstLineEnd);
         },
         QString::fromUtf8("első sor")},
        {"a double click on a word",
         [&] {
             // QTest's double click is the second press: the button is still down.
             QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, secondLineStart);
             // The release ends the gesture, so that the next case does not start with the button
             // held.
             QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, secondLineStart);
         },
         QString::fromUtf8("második")},
        {"Ctrl+A", [&] { key(Qt::Key_A, Qt::ControlModifier); }, QString::fromUtf8("első sor\nmásodik sor")},
        {"Shift+End leaves it", [&] { key(Qt::Key_Home, Qt::ControlModifier); key(Qt::Key_End, Qt::ShiftModifier); },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must fill it anew; for the last one, which expects it empty, an earlier case's
        // text would otherwise remain.
        clipboard->clear(QClipboard::Selection);
        c.select();
        EXPECT_EQ(clipboard->text(QClipboard::Selection).toStdString(), c.primary.toStdString());
        // Shift+End does select text in the view although nothing is offered, so for that case the
        // two are not compared.
        if (!c.primary.isEmpty()) {
            EXPECT_EQ(view.selectedText().toStdString(), c.primary.toStdString());
        }
    }
}

TEST(PaneTextTest, DecodesAndSplitsAsQtsOwnDecoder)
{
    // Random bytes, weighted towards UTF-8's lead and continuation bytes.
    QRandomGenerator random(7);
    const uchar pool[] = {'a', '>', ' ', 0x80, 0x8F, 0x90, 0xA0, 0xBF, 0xC2, 0xC3, 0xDF, 0xE0, 0xE2, 0xED,
                          0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0xC0};
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        for (int i = int(random.bounded(1, 40)); i > 0; --i)
            bytes += char(pool[random.bounded(int(sizeof pool))]);
        const PaneText text = PaneText::fromUtf8(bytes);
        std::vector<int> offsets;
        const QString whole = text.decode(0, text.size(), &offsets);
        ASSERT_EQ(whole, QString::fromUtf8(bytes)) << bytes.toHex().toStdString();
        ASSERT_EQ(text.decode(0, text.size()), whole);
        // Decoding in parts cut at any boundary gives the same characters.
        const qsizetype cut = text.boundaryAtOrBefore(random.bounded(int(text.size()) + 1));
        ASSERT_EQ(text.decode(0, cut) + text.decode(cut, text.size()), whole) << bytes.toHex().toStdString();
        // Every boundary must also be among the offsets that decode() reports, the text's end
        // included, or places in the characters could not be matched with places in the bytes.
        ASSERT_TRUE(std::find(offsets.begin(), offsets.end(), int(cut)) != offsets.end());
    }
}

TEST(LineIndexTest, FindsTheSameLinesInStepsOfAnySize)
{
    // Breaks of every kind, some where a step or the index's own pieces of 64 KiB end.
    QByteArray bytes(3 * 65536 + 10, 'x');
    // The CR LF at 65535 has its CR in the first piece and its LF in the second; the lone CR at
    // 131071 ends the second piece, and the LF at 196608 opens the fourth. The first break makes
    // an empty first line, and the last one, in the text's final two bytes, an empty last line.
    const struct {
        qsizetype at;
        const char* brk;
    } breaks[] = {{0, "\n"}, {10, "\r\n"}, {65535, "\r\n"}, {65536 * 2 - 1, "\r"},
                  {65536 * 2 + 8, "\r"}, {65536 * 3, "\n"}, {65536 * 3 + 8, "\r\n"}};
    // Each break overwrites as many bytes as it has, so the size and the places of the others stay
    // as listed.
    for (const auto& b : breaks)
        bytes.replace(b.at, qsizetype(std::strlen(b.brk)), b.brk);
    std::vector<qsizetype> expected{0};
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Steps onto the LF of a pair, so the pair counts as one break and the next line starts
        // after both: the CR LF at 10 gives a line starting at 12.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        if (bytes[i] == '\r' || bytes[i] == '\n')
            expected.push_back(i + 1);
    }
    // Seven breaks and the first line's start: 0, 1, 12, 65537, 131072, 131081, 196609 and 196618.
    ASSERT_EQ(expected.size(), 8u);

    const PaneText text = PaneText::fromUtf8(bytes);
    // A step of 1 parts every CR LF between two scans, the other small ones end at shifting
    // places, and the largest covers the whole text at once.
    for (const qsizetype step : {qsizetype(1), qsizetype(7), qsizetype(65535), qsizetype(65536), qsizetype(1) << 20}) {
        SCOPED_TRACE(step);
        LineIndex lines(text);
        // Scanned until nothing is left; only then do the known lines have to be all of them.
        while (lines.scan(step)) {
        }
        std::vector<qsizetype> starts;
        for (qsizetype line = 0; line < lines.knownLines(); ++line)
            starts.push_back(lines.lineStart(line));
        EXPECT_EQ(starts, expected);
        EXPECT_EQ(lines.lineEnd(2), 65535) << "before its CR LF";
    }
}
