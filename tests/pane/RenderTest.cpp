// The view draws a normal text as a read-only plain-text edit set up like the pane draws it.
#include "controls/Metrics.h"
#include "textview/TextView.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A plain-text edit set up as the pane is: what the view is compared with.
void setUpLikeThePane(QPlainTextEdit& edit)
{
    edit.setFont(metrics::cellFont());
    edit.setReadOnly(true);
    edit.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// Pixels whose colours differ by more than anti-aliasing would make them.
int differentPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue()) > 96)
                ++count;
        }
    }
    return count;
}

// The edit and the view, set up alike and shown at `size` with `text`.
struct SideBySide {
    QPlainTextEdit edit;
    TextView view;

    SideBySide(const QString& text, QSize size)
    {
        setUpLikeThePane(edit);
        view.setFont(metrics::cellFont());
        for (QAbstractScrollArea* area : {static_cast<QAbstractScrollArea*>(&edit), static_cast<QAbstractScrollArea*>(&view)}) {
            area->resize(size);
            area->show();
        }
        edit.setPlainText(text);
        view.setPlainText(text);
    }
};

// Presses the keys with the focus on `area`, so that its cursor is on when it is drawn next.
void press(QAbstractScrollArea& area, const std::vector<QKeyCombination>& keys)
{
    if (keys.empty())
        return;
    area.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&area));
    area.setFocus();
    for (QKeyCombination key : keys)
        QTest::keyClick(&area, key.key(), key.keyboardModifiers());
}

} // namespace

TEST(RenderTest, NormalTextsLookAsInThePlainTextEdit)
{
    struct Case {
        const char* name;
        QString text;
        int scrollLines;
        std::vector<QKeyCombination> keys; // pressed in both, with the focus
    } const cases[] = {
        {"XML on a few lines", QStringLiteral("<?xml version=\"1.0\"?>\n<a>\n  <b>DONE</b>\n</a>"), 0, {}},
        {"Hungarian letters, CR LF", QString::fromUtf8("Első sor\r\nMásodik sor: árvíztűrő tükörfúrógép\r\nŐ"), 0, {}},
        {"many lines, scrolled", QString::fromUtf8("sor\n").repeated(60), 5, {}},
        {"a tab and a wide line", QStringLiteral("a\tb\n") + QString(110, u'm'), 0, {}},
        {"empty", QString(), 0, {}},
        {"a selection over a line break, and the cursor", QStringLiteral("<a>\n  <b>DONE</b>\n</a>"), 0,
         {Qt::Key_Right, Qt::ShiftModifier | Qt::Key_Down, Qt::ShiftModifier | Qt::Key_Right}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SideBySide both(c.text, QSize(400, 200));
        // Each is drawn while it has the focus, right after the keys: the cursor is on.
        auto drawn = [&](QAbstractScrollArea& area) {
            area.verticalScrollBar()->setValue(c.scrollLines);
            press(area, c.keys);
            return area.grab().toImage();
        };
        const QImage expected = drawn(both.edit), actual = drawn(both.view);
        EXPECT_EQ(both.view.verticalScrollBar()->maximum(), both.edit.verticalScrollBar()->maximum());
        EXPECT_EQ(both.view.horizontalScrollBar()->maximum(), both.edit.horizontalScrollBar()->maximum());
        EXPECT_EQ(differentPixels(expected, actual), 0);
    }
}

TEST(RenderTest, LongLinesShowWhatThePlainTextEditShowsToThePanesEdge)
{
    // Lines of several pieces, laid out only as far as shown: every character in view, to the
    // right edge, also selected. Only the text is compared: the scroll ranges of such lines are
    // estimates.
    const QString xml = QStringLiteral("<result><funcCode>OK</funcCode><message>A sz\u00e1mla kelte r\u00e9gebbi.</message>"
                                       "</result>").repeated(12);
    struct Case {
        const char* name;
        QString text;
        int scrollX;
        std::vector<QKeyCombination> keys;
    } const cases[] = {
        {"one line of XML", xml, 0, {}},
        {"lines of XML, scrolled right", (xml + u'\n').repeated(8), 333, {}},
        {"wide letters", QString(600, u'W') + u'\n' + QString(600, u'm'), 0, {}},
        {"a selection from the start past the edge", xml, 0, {Qt::ShiftModifier | Qt::Key_End}},
        {"narrow letters, kerned across the seams", QString(900, u'i'), 0, {}},
        {"a tab in a line's second piece", QString(130, u'i') + QStringLiteral("\tEND"), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SideBySide both(c.text, QSize(616, 221));
        auto drawn = [&](QAbstractScrollArea& area) {
            press(area, c.keys);
            area.horizontalScrollBar()->setValue(c.scrollX);
            return area.viewport()->grab().toImage();
        };
        const QImage expected = drawn(both.edit), actual = drawn(both.view);
        EXPECT_EQ(differentPixels(expected, actual), 0);
    }
}
