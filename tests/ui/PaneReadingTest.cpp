// Reading a pane with [View] Extras: a search in the pane's own text, the place kept across a
// reload that leaves the row and its text as they were, marks that turn on time, and the
// decoded view wrapping at its width.
#include "UiTest.h"

#include "controls/PaneFind.h"
#include "lists/FindBar.h"
#include "PaintedRegion.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

using Steps = std::vector<std::string>;

namespace {

ViewSettings extras()
{
    // Extras is the one setting changed here. Tests that need more, such as StatusMarks or
    // DecodedResponse, set it on the copy they get back.
    ViewSettings view;
    view.Extras = true;
    return view;
}

// A key as the window system delivers it, to the focus widget `w`, through the shortcuts.
void press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The key goes to the window and not to the widget itself, so it reaches `w` only if `w` has
    // the focus first.
    w->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(w->window()->windowHandle(), Qt::Key(key), modifiers);
}

// The find line is looked up among the children of the given pane, so the memo and the decoded
// view each yield their own.
PaneFind& findLineOf(QWidget& pane)
{
    auto* line = pane.findChild<PaneFind*>();
    EXPECT_NE(line, nullptr);
    return *line;
}

// Whether any pixel of `image` has `colour`.
bool hasColour(const QImage& image, const QColor& colour)
{
    // The comparison is exact: blended pixels at the edge of a glyph do not count, and the scan
    // stops at the first hit.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

} // namespace

// Row 1 is a short answer with two spellings of one word, for the search tests. Row 2 is 200
// numbered lines without that word, long enough to scroll, and its RECEIVED status gives the
// pending mark something to show.
class PaneReadingTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        QString lines;
        for (int i = 0; i < 200; ++i)
            lines += QStringLiteral("<sor>%1</sor>\n").arg(i);
        // The line breaks of row 1 are escapes that the server resolves in the E'' string; those
        // of row 2 are real newlines already in the C++ string.
        sql(u8"INSERT INTO tovra_2007_nav_szamla_kuldes (kod, invoice_status, query_timestamp, inv_stat_response) VALUES"
            " (1, 'DONE', '2024-03-05 10:00:00', E'<a>Őrszentmiklós</a>\\n<b>orszentmiklos</b>\\n<c>más</c>'),"
            " (2, 'RECEIVED', '2024-03-05 14:00:00', '" + lines.toStdString() + "');");
    }
};

TEST_F(PaneReadingTest, CtrlFInThePaneSearchesItsTextAndInTheListFiltersTheList)
{
    auto form = loadedForm(extras());
    TDBMemo& pane = form->DBMemo1;
    PaneFind& line = findLineOf(pane);
    EXPECT_FALSE(line.isOpen());

    // Set before the find line opens, so the check of sent steps further down covers the whole
    // search as well as the two row moves.
    const auto m = mark();
    press(&pane, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(line.isOpen());
    EXPECT_TRUE(line.textBox().hasFocus());
    EXPECT_FALSE(form->listTools1->findBarOpen()) << "Ctrl+F in the pane opened the list's find bar";

    QTest::keyClicks(&line.textBox(), QStringLiteral("orszent"));
    // The search does not finish within the key press, so the count and the selection are read
    // only once it reports that it is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.textFind().searching(); }));
    // "orszent" finds both "Őrszent" and "orszent", so case and accents are ignored, while the
    // selection keeps the spelling of the text.
    EXPECT_EQ(line.countText(), QString::fromUtf8("1 / 2 találat"));
    EXPECT_EQ(pane.selectedText(), QString::fromUtf8("Őrszent"));
    // Both marked, the current one in its own colour.
    const QImage shown = pane.viewport()->grab().toImage();
    EXPECT_TRUE(hasColour(shown, TextFind::markBackground(true)));
    EXPECT_TRUE(hasColour(shown, TextFind::markBackground(false)));

    // Each entry starts where the one before it ended: 1 to 2, round to 1, back round to 2, back
    // to 1. Order matters, and together they cover both keys in both directions.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* count;
        const char* selected;
    } moves[] = {
        {Qt::Key_F3, Qt::NoModifier, "2 / 2 találat", "orszent"},
        {Qt::Key_Return, Qt::NoModifier, "1 / 2 találat", "Őrszent"}, // round the end
        {Qt::Key_F3, Qt::ShiftModifier, "2 / 2 találat", "orszent"},  // and back round the start
        {Qt::Key_Return, Qt::ShiftModifier, "1 / 2 találat", "Őrszent"},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.count);
        QTest::keyClick(&line.textBox(), move.key, move.modifiers);
        EXPECT_EQ(line.countText(), QString::fromUtf8(move.count));
        EXPECT_EQ(pane.selectedText(), QString::fromUtf8(move.selected));
    }
    // F3 from the pane itself.
    pane.setFocus();
    // The moves ended on match 1, so F3 in the pane goes on to match 2.
    QTest::keyClick(&pane, Qt::Key_F3);
    EXPECT_EQ(pane.selectedText(), QString::fromUtf8("orszent"));

    // Another row: the same words looked for in its text.
    form->DBGrid1.moveCurrentRow(1);
    // The find line stays open across the row change and searches again by itself. Row 2 holds
    // only numbered <sor> lines, hence no match; moving back finds the two again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.textFind().searching(); }));
    EXPECT_EQ(line.countText(), QString::fromUtf8("Nincs találat"));
    form->DBGrid1.moveCurrentRow(-1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.textFind().searching(); }));
    EXPECT_EQ(pane.textFind().matches().size(), 2u);

    // Escape closes the line, hands the focus back to the pane and removes the marks, which the
    // grabbed image confirms.
    QTest::keyClick(&line.textBox(), Qt::Key_Escape);
    EXPECT_FALSE(line.isOpen());
    EXPECT_TRUE(pane.hasFocus());
    EXPECT_FALSE(pane.textFind().active());
    EXPECT_FALSE(hasColour(pane.viewport()->grab().toImage(), TextFind::markBackground(false)));
    // The two steps come from the move down and the move back up.
    EXPECT_EQ(steps(sentSince(m)), (Steps{"response 2", "response 1"})) << "the search itself sends nothing";

    // In the list, Ctrl+F is the list's find bar.
    press(&form->DBGrid1, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(form->listTools1->findBarOpen());
    EXPECT_FALSE(line.isOpen());

    // The decoded view has a find line of its own.
    press(&form->DBGrid1, Qt::Key_F4);
    nav::DecodedView& decoded = form->responseAdditions->decodedView();
    ASSERT_TRUE(decoded.isVisible());
    PaneFind& decodedLine = findLineOf(decoded);
    press(&decoded, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(decodedLine.isOpen());
    QTest::keyClicks(&decodedLine.textBox(), QStringLiteral("ERTELMEZHETO"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !decoded.textFind().searching(); }));
    EXPECT_EQ(decodedLine.countText(), QString::fromUtf8("1 / 1 találat")) << decoded.shownText().toStdString();
    EXPECT_EQ(decoded.textCursor().selectedText(), QString::fromUtf8("értelmezhető"));
    // One match gives one extra selection, so nothing else in the decoded view is marked.
    EXPECT_EQ(decoded.extraSelections().size(), 1);
    EXPECT_TRUE(seams.boxes.errors.isEmpty()) << seams.boxes.errors.join('\n').toStdString();
}

// The reload passes through row 1 before it returns to row 2, as the steps show. The pane
// therefore has to keep its place and selection although another row's answer was fetched in
// between.
TEST_F(PaneReadingTest, AReloadKeepsThePlaceOfAnUnchangedAnswerAndResetsAChangedOne)
{
    auto form = loadedForm(extras());
    TDBMemo& pane = form->DBMemo1;
    TDBGrid& list = form->DBGrid1;
    list.moveCurrentRow(1); // kod 2, 200 lines
    // A column other than the first, so that a reload falling back to column 0 would be noticed.
    list.setCurrentIndex(list.currentIndex().siblingAtColumn(3));
    pane.verticalScrollBar()->setValue(120);
    pane.select(1500, 1520);
    // Set again after selecting, since a selection may itself scroll the pane. The value 100 is
    // what the reload must bring back.
    pane.verticalScrollBar()->setValue(100);
    const QString selected = pane.selectedText();
    ASSERT_EQ(selected.size(), 20);

    auto m = mark();
    press(&list, Qt::Key_F5);
    EXPECT_EQ(steps(sentSince(m)), (Steps{"submissions", "response 1", "response 2"}));
    EXPECT_EQ(pane.verticalScrollBar()->value(), 100);
    EXPECT_EQ(pane.selectedText(), selected);
    EXPECT_EQ(list.currentIndex().column(), 3);
    EXPECT_EQ(list.currentIndex().row(), 1);

    // The answer changed: the pane starts at its top, without a selection; the column stays.
    sql("UPDATE tovra_2007_nav_szamla_kuldes SET inv_stat_response = inv_stat_response || 'x' WHERE kod = 2");
    m = mark();
    // F5 is pressed in the pane this time and in the list before; both must reload the same way.
    press(&pane, Qt::Key_F5);
    EXPECT_EQ(steps(sentSince(m)), (Steps{"submissions", "response 1", "response 2"}));
    EXPECT_EQ(pane.verticalScrollBar()->value(), 0);
    EXPECT_FALSE(pane.hasSelection());
    EXPECT_EQ(list.currentIndex().column(), 3);

    // Another row current after the reload: its own text from the top.
    pane.verticalScrollBar()->setValue(100);
    // With kod 2 gone the reload can only land on row 0. The pane was scrolled to 100 just before,
    // so the 0 checked below is a real reset.
    sql("DELETE FROM tovra_2007_nav_szamla_kuldes WHERE kod = 2");
    press(&list, Qt::Key_F5);
    EXPECT_EQ(list.currentIndex().row(), 0);
    EXPECT_EQ(pane.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(seams.boxes.errors.isEmpty()) << seams.boxes.errors.join('\n').toStdString();
}

// The row's age goes from 7 to 4 + 7 = 11 minutes, past the limit of 10, without a reload. The
// mark has to change by the review timer alone, and only its own cell may be repainted.
TEST_F(PaneReadingTest, ThePendingMarkTurnsOrangeOnTimeRepaintingItsCellAlone)
{
    ViewSettings view = extras();
    view.StatusMarks = true;
    view.PendingMinutes = 10;
    auto form = loadedForm(view);
    nav::ResponseAdditions& additions = *form->responseAdditions;
    QHeaderView* indicator = form->DBGrid1.verticalHeader();
    // The cell is given in coordinates of the header's viewport, the same ones the grabbed image
    // and the painted region use. The colour is read at its centre, away from the borders.
    const auto cellOf = [&](int row) {
        return QRect(0, indicator->sectionViewportPosition(row), indicator->viewport()->width(), indicator->sectionSize(row));
    };
    const auto colourOf = [&](int row) { return indicator->viewport()->grab().toImage().pixelColor(cellOf(row).center()); };
    indicator->viewport()->repaint();
    EXPECT_EQ(colourOf(1), nav::markColor(nav::RowMark::Pending)); // queried 7 minutes ago

    QTimer& review = additions.markReview();
    EXPECT_TRUE(review.isActive());
    // With at most a minute between two reviews, a mark cannot lag far behind its limit.
    EXPECT_LE(review.interval(), 60000);
    seams.clock.sleepFor(std::chrono::minutes(4));
    // Recording starts after the first painting, so the region holds just what the review causes.
    PaintedRegion painted(*indicator->viewport());
    // QTimer's timeout signal is private and cannot be emitted from outside, so it is invoked by
    // name. This runs the review at once instead of after its interval.
    QMetaObject::invokeMethod(&review, "timeout");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !painted.region.isEmpty(); }));
    EXPECT_EQ(painted.region.boundingRect(), cellOf(1)) << "only the row whose mark changed";
    EXPECT_EQ(colourOf(1), nav::markColor(nav::RowMark::PendingTooLong));

    // Nothing more changes: nothing is painted.
    painted.region = QRegion();
    QMetaObject::invokeMethod(&review, "timeout");
    // A repaint would arrive through the event loop, so the loop gets some time to deliver one
    // before the region is checked.
    QTest::qWait(50);
    EXPECT_TRUE(painted.region.isEmpty());
}

TEST_F(PaneReadingTest, TheDecodedViewWrapsItsLinesAtItsWidth)
{
    // Sixty times "hosszú " makes 420 characters without a line break, far more than the view can
    // show on one line.
    std::string message;
    for (int i = 0; i < 60; ++i)
        message += "hosszú ";
    // Row 2 is deleted so that row 1 is the only one left and its answer, now a complete response
    // with one long warning, is the one decoded.
    sql("DELETE FROM tovra_2007_nav_szamla_kuldes WHERE kod = 2;"
        "UPDATE tovra_2007_nav_szamla_kuldes SET inv_stat_response = "
        "'<?xml version=\"1.0\" encoding=\"UTF-8\"?><QueryTransactionStatusResponse xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/api\""
        " xmlns:ns2=\"http://schemas.nav.gov.hu/NTCA/1.0/common\"><ns2:result><ns2:funcCode>OK</ns2:funcCode></ns2:result>"
        "<processingResults><processingResult><index>1</index><invoiceStatus>DONE</invoiceStatus>"
        "<businessValidationMessages><validationResultCode>WARN</validationResultCode><message>Hosszú üzenet "
        + message + " vége.</message></businessValidationMessages></processingResult></processingResults>"
        "</QueryTransactionStatusResponse>' WHERE kod = 1");
    ViewSettings view = extras();
    view.DecodedResponse = true;
    auto form = loadedForm(view);
    nav::DecodedView& decoded = form->responseAdditions->decodedView();
    // The end of the message must be there first: a shortened text could fit the width without
    // wrapping.
    ASSERT_TRUE(decoded.shownText().contains(QStringLiteral(" vége."))) << decoded.shownText().toStdString();
    EXPECT_EQ(decoded.horizontalScrollBar()->maximum(), 0) << "no line reaches past the view's right edge";
    int wrapped = 0;
    // A text block is one line of the document and its layout counts the lines it is broken into.
    // Exactly one block, the long message, may take more than one.
    for (QTextBlock block = decoded.document()->begin(); block.isValid(); block = block.next())
        wrapped += block.layout()->lineCount() > 1;
    EXPECT_EQ(wrapped, 1);
}
