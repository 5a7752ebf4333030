// Tab 1's additions against a real server: the decoded view of the status answer and the
// list's outcome marks, off by default, turned on by the [View] settings.
#include "UiTest.h"

#include "app/Program.h"
#include "SettingsFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

using Steps = std::vector<std::string>;

namespace {

// Opens a status answer and leaves processingResults open, so it is well-formed only together with
// answerTail. The fixed funcCode is OK, so the outcome the tests see depends on the results put in
// between.
const char* const answerHead =
    R"(<?xml version="1.0" encoding="UTF-8"?><QueryTransactionStatusResponse )"
    R"(xmlns="http://schemas.nav.gov.hu/OSA/3.0/api" xmlns:ns2="http://schemas.nav.gov.hu/NTCA/1.0/common">)"
    R"(<ns2:result><ns2:funcCode>OK</ns2:funcCode></ns2:result><processingResults>)";
const char* const answerTail = "</processingResults></QueryTransactionStatusResponse>";

// An empty argument gives a well-formed answer without any processing result. Row 7 holds that by
// default, and the decoded view calls it an unknown transaction.
std::string answer(const std::string& results)
{
    return answerHead + results + answerTail;
}

// The index is fixed at 1, so each decoded invoice line begins with "1. számla". The inner XML
// goes in verbatim after the status and later into a quoted SQL literal, so a single quote in it
// ends that literal.
std::string invoice(const char* status, const std::string& inner = {})
{
    return std::string("<processingResult><index>1</index><invoiceStatus>") + status + "</invoiceStatus>" + inner
        + "</processingResult>";
}

// A key as the window system delivers it, to the focus widget `w`, through the shortcuts.
void press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The key goes to the window and not to the widget, and the window passes it to whatever has
    // the focus. The focus therefore has to be set first.
    w->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(w->window()->windowHandle(), Qt::Key(key), modifiers);
}

// Extras offers the menu entries and F4 but switches nothing on: the decoded view and the marks
// both start hidden. Tests that want them shown from the start set the other flags as well.
ViewSettings extras()
{
    ViewSettings view;
    view.Extras = true;
    return view;
}

} // namespace

// The tests put their rows into the database before they load the form, because the form reads the
// list and the first answer while it loads.
class ResponseAdditionsTest : public UiTest {
protected:
    // Rows of every kind: status, answer and when they were last queried (the fake clock's "now"
    // is 2024-03-05 14:07:09).
    // `last` is the SQL expression of row 7's answer.
    void seedAnswers(const std::string& last = {})
    {
        // A DONE invoice with one WARN message. The message makes the outcome "success with
        // warnings", and the pointer's tag, value and line number make up a line of their own in
        // the decoded view.
        const std::string warned = answer(invoice(
            "DONE", "<businessValidationMessages><validationResultCode>WARN</validationResultCode>"
                    "<validationErrorCode>INCORRECT_LINE_CALCULATION_VAT_AMOUNT</validationErrorCode>"
                    "<message>Eltérő áfaösszeg.</message><pointer><tag>InvoiceData/lineVatAmount</tag>"
                    "<value>270</value><line>2</line></pointer></businessValidationMessages>"));
        // Rows 3 and 4 are the ones whose age matters: at 14:07:09 they were queried 7 min 9 s and
        // 15 min 1 s ago. Row 5 has a status and a text that is not XML, row 6 has neither status
        // nor answer. The default for row 7 gets its quotes here, while a given expression goes in
        // as it is and must bring its own.
        sql(
            "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, invoice_status, query_timestamp, inv_stat_response) VALUES"
            " (1, 'DONE', '2024-03-05 10:00:00', '" + warned + "'),"
            " (2, 'ABORTED', '2024-03-05 10:00:00', '" + answer(invoice("ABORTED")) + "'),"
            " (3, 'RECEIVED', '2024-03-05 14:00:00', '" + answer(invoice("RECEIVED")) + "'),"
            " (4, 'PROCESSING', '2024-03-05 13:52:08', '" + answer(invoice("PROCESSING")) + "'),"
            " (5, 'SAVED', NULL, 'nem XML'),"
            " (6, NULL, '2024-03-01 00:00:00', NULL),"
            " (7, 'DONE', '2024-03-05 10:00:00', " + (last.empty() ? "'" + answer("") + "'" : last) + ");");
    }

    // Starts, moves down through every row and presses F4 in the list and in the pane; returns
    // what was sent on the way.
    Steps startAndMove(const ViewSettings& view)
    {
        // The mark is taken before the form exists, so the statements of the start are counted
        // too.
        const auto m = mark();
        auto form = loadedForm(view);
        // The form starts on row 1, so six moves reach row 7, the last one.
        for (int i = 0; i < 6; ++i)
            press(&form->DBGrid1, Qt::Key_Down);
        press(&form->DBGrid1, Qt::Key_F4);
        // The second F4 goes to the pane. Without the additions there is no decoded view, and the
        // raw memo takes the key.
        press(form->responseAdditions ? static_cast<QWidget*>(&form->responseAdditions->decodedView()) : &form->DBMemo1,
              Qt::Key_F4);
        // The form is destroyed before the statements are collected, so those sent while it closes
        // belong to the result as well.
        form.reset();
        return steps(sentSince(m));
    }
};

TEST_F(ResponseAdditionsTest, DefaultWindowHasNoneOfThem)
{
    seedAnswers();
    const Steps basic = startAndMove(ViewSettings());
    // Row 1's answer is fetched by the load and the other six by the moves, one statement each.
    // The two F4 presses add nothing to the list.
    EXPECT_EQ(basic, (Steps{"bytea", "errorlog", "submissions", "response 1", "response 2", "response 3", "response 4",
                            "response 5", "response 6", "response 7", "DEALLOCATE \"ZQuery2_1\";"}));

    auto form = loadedForm(ViewSettings());
    EXPECT_EQ(form->responseAdditions, nullptr);
    press(&form->DBGrid1, Qt::Key_F4);
    press(&form->DBMemo1, Qt::Key_F4);
    EXPECT_TRUE(form->DBMemo1.isVisible());
    EXPECT_TRUE(form->DBMemo1.toPlainText().startsWith("<?xml"));
    // A context entry would be an action on one of these widgets, so empty lists show that none
    // was added.
    for (QWidget* w : std::initializer_list<QWidget*>{&form->TabSheet1, &form->DBGrid1, &form->DBMemo1})
        EXPECT_TRUE(w->actions().isEmpty()) << w->metaObject()->className();

    // Every addition on: still exactly the statements of the basic window.
    ViewSettings all = extras();
    // extras() supplies the entries, and these two flags also show both additions from the start.
    // The comparison with the plain window then proves that neither decoding nor marking sends a
    // statement.
    all.DecodedResponse = true;
    all.StatusMarks = true;
    EXPECT_EQ(startAndMove(all), basic);
    EXPECT_TRUE(seams.boxes.errors.isEmpty()) << seams.boxes.errors.join('\n').toStdString();
}

TEST_F(ResponseAdditionsTest, F4AndThePanesEntryToggleTheDecodedViewThatFollowsTheRow)
{
    seedAnswers();
    auto form = loadedForm(extras());
    nav::ResponseAdditions& additions = *form->responseAdditions;
    nav::DecodedView& decoded = additions.decodedView();
    // Row 1's raw text is kept to check at the end that switching views and moving about has not
    // altered it.
    const QString raw = form->DBMemo1.toPlainText();
    EXPECT_TRUE(form->DBMemo1.isVisible());
    EXPECT_FALSE(decoded.isVisible());

    press(&form->DBGrid1, Qt::Key_F4);
    EXPECT_FALSE(form->DBMemo1.isVisible());
    ASSERT_TRUE(decoded.isVisible());
    // The decoded view takes the raw pane's exact place, so the toggle does not shift the layout.
    EXPECT_EQ(decoded.geometry(), form->DBMemo1.geometry());
    // The first line gives the outcome of the whole answer and the second that of the invoice. A
    // message is indented by four spaces and the place it points to by eight.
    EXPECT_EQ(decoded.shownText(), QString::fromUtf8("Sikeres, figyelmeztetéssel\n"
                                                     "1. számla: Kész – Sikeres, figyelmeztetéssel\n"
                                                     "    Figyelmeztetés – INCORRECT_LINE_CALCULATION_VAT_AMOUNT: Eltérő áfaösszeg.\n"
                                                     "        Hely: InvoiceData/lineVatAmount, érték: 270, tételsor: 2"));

    // Ctrl+A, Ctrl+C in the view: the lines as shown, without the icons.
    press(&decoded, Qt::Key_A, Qt::ControlModifier);
    press(&decoded, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), decoded.shownText());

    // Each move shows the new row's answer, through the statements the raw pane runs anyway.
    const struct {
        // Only the beginning is compared, as some of these answers go on with more text.
        const char* startsWith;
        const char* response;
    } rows[] = {
        {"Elutasítva\n1. számla: Kihagyva – Elutasítva\n    A NAV nem közölte az elutasítás okát.", "response 2"},
        {"Feldolgozás alatt\n1. számla: Befogadva – Feldolgozás alatt\n    A NAV még nem fejezte be", "response 3"},
        {"Feldolgozás alatt\n1. számla: Feldolgozás alatt", "response 4"},
        {"Nincs értelmezhető válasz\nA tárolt szöveg nem a NAV állapotválasza: ", "response 5"},
        {"Nincs értelmezhető válasz\nEhhez a küldéshez nincs tárolt válasz.", "response 6"},
        // The sender recorded DONE; the answer, read in the background, wins.
        {"Ismeretlen tranzakció\nA küldő program szerint: DONE\nA válaszban nincs feldolgozási eredmény", "response 7"},
    };
    // The form is still on row 1, so the first key press reaches row 2. The table therefore has to
    // stay in row order, from row 2 to row 7.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.response);
        const auto m = mark();
        press(&form->DBGrid1, Qt::Key_Down);
        EXPECT_EQ(steps(sentSince(m)), Steps{row.response});
        EXPECT_TRUE(decoded.shownText().startsWith(QString::fromUtf8(row.startsWith))) << decoded.shownText().toStdString();
    }

    // The pane's context entry switches back, to the raw text of the current row, untouched.
    ASSERT_TRUE(decoded.actions().contains(additions.decodedAction()));
    // Both panes carry the same action, so the entry can be reached from whichever of them is
    // visible.
    ASSERT_TRUE(form->DBMemo1.actions().contains(additions.decodedAction()));
    EXPECT_EQ(additions.decodedAction()->text(), QString::fromUtf8("Értelmezett nézet"));
    additions.decodedAction()->trigger();
    EXPECT_TRUE(form->DBMemo1.isVisible());
    EXPECT_FALSE(decoded.isVisible());
    // The current row is now row 7, so the raw pane must hold another text than the one saved on
    // row 1.
    EXPECT_NE(form->DBMemo1.toPlainText(), raw);
    // Six rows up from row 7 is row 1 again, whose raw text was saved at the start.
    form->DBGrid1.moveCurrentRow(-6);
    EXPECT_EQ(form->DBMemo1.toPlainText(), raw);
    EXPECT_TRUE(seams.boxes.errors.isEmpty()) << seams.boxes.errors.join('\n').toStdString();
}

// The argument closes its SQL literal around repeat(), so the server joins 400,000 letters between
// the two originalRequest tags and the test never sends them itself.
TEST_F(ResponseAdditionsTest, DecodedViewReadsAnswersAboveThePanesCapacity)
{
    // Built by the server: the statement stays short.
    seedAnswers("'" + answer(invoice("DONE", "<originalRequest>' || repeat('A', 400000) || '</originalRequest>")) + "'");
    // The limit is far below the length of row 7's answer, so the raw pane has to refuse it. It is
    // set before the form is made.
    seams.seams.memoCapacity = 1000;
    ViewSettings view;
    view.DecodedResponse = true;
    auto form = loadedForm(view);
    EXPECT_EQ(form->responseAdditions->decodedAction(), nullptr) << "no entry without extras";
    press(&form->DBGrid1, Qt::Key_F4); // no key without extras
    ASSERT_TRUE(form->responseAdditions->decodedView().isVisible());

    // Six rows down from the first is row 7, the one with the long answer.
    form->DBGrid1.moveCurrentRow(6);
    EXPECT_EQ(form->DBMemo1.toPlainText(), TDBMemo::tooLargeText());
    // Base64 turns four characters into three bytes, so 400,000 letters come out as 300,000 bytes.
    // The full count shows that the decoded view read the whole answer although the raw pane did
    // not show it.
    EXPECT_EQ(form->responseAdditions->decodedView().shownText(),
              QString::fromUtf8("Sikeres\n1. számla: Kész – Sikeres\n"
                                "    Az eredeti kérés visszaküldött tartalma: 300 000 bájt."));
}

TEST_F(ResponseAdditionsTest, EachLineIsOneLineOfTheViewInTheLookOfItsOutcome)
{
    // Line breaks and tabs inside the authority's texts stay within their line.
    seedAnswers("'" + answer(invoice("DONE", "<businessValidationMessages><validationResultCode>INFO</validationResultCode>"
                                             "<message>Első sor,\n\tmásodik sor.</message><pointer><tag>a\r\nb</tag>"
                                             "</pointer></businessValidationMessages>")) + "'");
    ViewSettings view;
    view.DecodedResponse = true;
    auto form = loadedForm(view);
    nav::DecodedView& decoded = form->responseAdditions->decodedView();
    form->DBGrid1.moveCurrentRow(6);
    // Each run of white space becomes one space: the line break and tab after "sor," give "Első
    // sor, második sor.", and the CR LF between a and b gives "a b". An INFO message is enough to
    // make the outcome "with warnings".
    EXPECT_EQ(decoded.shownText().toStdString(), "Sikeres, figyelmeztetéssel\n"
                                                 "1. számla: Kész – Sikeres, figyelmeztetéssel\n"
                                                 "    Információ: Első sor, második sor.\n"
                                                 "        Hely: a b");
    // One text block for each of the four lines shows that no break from the answer has split a
    // line.
    EXPECT_EQ(decoded.document()->blockCount(), 4);
    decoded.selectAll();
    decoded.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), decoded.shownText());

    // A line that states an outcome: its icon, then its words in bold and its colour; the
    // answer's own outcome larger than the rest.
    const QColor warned = nav::outcomeColor(nav::Outcome::SuccessWithWarnings);
    const QTextBlock title = decoded.document()->begin();
    // The first two lines state outcomes, the answer's and the invoice's. The third is the INFO
    // message and must have neither icon, bold type nor colour.
    const struct {
        QTextBlock block;
        bool outcome;
    } rows[] = {{title, true}, {title.next(), true}, {title.next().next(), false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.block.text().toStdString());
        // The icon is an image fragment at the start of its block and the words are the last
        // fragment. The block's end iterator points past that fragment, which is why it is stepped
        // back before it is read.
        const QTextFragment first = row.block.begin().fragment();
        const QTextCharFormat words = (--row.block.end()).fragment().charFormat();
        EXPECT_EQ(first.charFormat().isImageFormat(), row.outcome);
        if (row.outcome) {
            // The format only names the image. Unless the document holds a picture under that
            // name, no icon could be drawn.
            EXPECT_FALSE(decoded.document()->resource(QTextDocument::ImageResource,
                                                      QUrl(first.charFormat().toImageFormat().name())).isNull());
        }
        EXPECT_EQ(words.fontWeight() == QFont::Bold, row.outcome);
        EXPECT_EQ(words.foreground().color() == warned, row.outcome);
    }
    // QFontInfo gives the size really used in pixels, so the two fonts compare correctly even if
    // one was set in points.
    EXPECT_GT(QFontInfo((--title.end()).fragment().charFormat().font()).pixelSize(), QFontInfo(decoded.font()).pixelSize());
}

TEST_F(ResponseAdditionsTest, AnswersThatShareLinesAreEachShownWhole)
{
    // Lines that the next answer starts or ends with as well stay in the view; what lies between
    // them is written anew.
    const auto warning = [](const char* code) {
        // The code stands both in the message and in its pointer's tag, so each warning gives two
        // lines that differ from those of the other warning.
        return std::string("<businessValidationMessages><validationResultCode>WARN</validationResultCode>"
                           "<validationErrorCode>") + code + "</validationErrorCode><message>Szöveg.</message>"
               "<pointer><tag>InvoiceData/" + code + "</tag></pointer></businessValidationMessages>";
    };
    // With both warnings an answer has six lines: title, invoice and two for each warning. With
    // only b, the first two and the last two stay, and the two lines of a between them have to go.
    const std::string a = warning("A"), b = warning("B");
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, invoice_status, inv_stat_response) VALUES"
        " (1, 'DONE', '" + answer(invoice("DONE", a + b)) + "'),"
        " (2, 'DONE', '" + answer(invoice("DONE", a)) + "'),"         // the end goes
        " (3, 'DONE', '" + answer(invoice("DONE", a + b)) + "'),"     // and comes back
        " (4, 'DONE', '" + answer(invoice("DONE", b)) + "'),"         // the middle goes
        " (5, 'DONE', '" + answer(invoice("DONE", a + b)) + "'),"     // and comes back
        " (6, 'DONE', '" + answer(invoice("DONE", a + b)) + "'),"     // nothing changes
        " (7, 'ABORTED', '" + answer(invoice("ABORTED")) + "'),"      // every line changes
        " (8, NULL, NULL);");
    ViewSettings view = extras();
    view.DecodedResponse = true;
    auto form = loadedForm(view);
    nav::ResponseAdditions& additions = *form->responseAdditions;
    nav::DecodedView& decoded = additions.decodedView();

    // The words as copied, the title's look on the first line only, the outcome's on the lines
    // that have an icon.
    const auto checkWhole = [&] {
        // Copying everything checks the text that is really in the document against shownText(),
        // so a line left over from the previous answer would show up here.
        decoded.selectAll();
        decoded.copy();
        EXPECT_EQ(QApplication::clipboard()->text(), decoded.shownText());
        const QStringList lines = decoded.shownText().split('\n');
        // A failed ASSERT leaves only this lambda, not the test. The blocks are then not compared
        // and no selection is left for the next move.
        ASSERT_EQ(decoded.document()->blockCount(), lines.size());
        for (QTextBlock block = decoded.document()->begin(); block.isValid(); block = block.next()) {
            SCOPED_TRACE(block.text().toStdString());
            const bool icon = block.begin().fragment().charFormat().isImageFormat();
            EXPECT_EQ(icon, (--block.end()).fragment().charFormat().fontWeight() == QFont::Bold);
            // Only the title has space below it. A kept or rewritten line that picked up the
            // title's format would fail here.
            EXPECT_EQ(block.blockFormat().bottomMargin() > 0, block.blockNumber() == 0);
        }
        // Left selected upwards, as a drag towards the start leaves it: the next answer shows no selection.
        QTextCursor upwards(decoded.document());
        // The anchor goes to the end and the cursor to the start, so the position is already 0.
        // Only hasSelection() can then tell whether the next answer cleared the selection.
        upwards.movePosition(QTextCursor::End);
        upwards.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
        decoded.setTextCursor(upwards);
    };
    // This has a meaning only after checkWhole(), which leaves everything selected before the next
    // move.
    const auto checkFromStart = [&] {
        EXPECT_FALSE(decoded.textCursor().hasSelection());
        EXPECT_EQ(decoded.textCursor().position(), 0);
    };
    // The zero-based index of the eighth row, which has no answer.
    const int last = 7;
    for (int row = 0; row <= last; ++row) {
        SCOPED_TRACE(row);
        // Row 0 is already current after the load, so the first pass moves by nothing. No
        // selection has been left yet either, so checkFromStart() is skipped there.
        form->DBGrid1.moveCurrentRow(row == 0 ? 0 : 1);
        if (row > 0)
            checkFromStart();
        checkWhole();
    }
    // Going back up runs each change between neighbouring rows the other way round, beginning with
    // the step from no answer to the ABORTED one.
    for (int row = last - 1; row >= 0; --row) {
        SCOPED_TRACE(row);
        form->DBGrid1.moveCurrentRow(-1);
        checkFromStart();
        checkWhole();
    }
    // Hiding the view empties it and showing it builds the text anew. The current row is the first
    // again, so its warning outcome must come back.
    additions.showDecoded(false);
    EXPECT_TRUE(decoded.shownText().isEmpty());
    additions.showDecoded(true);
    EXPECT_TRUE(decoded.shownText().startsWith(QString::fromUtf8("Sikeres, figyelmeztetéssel\n")));
    checkWhole();
}

TEST_F(ResponseAdditionsTest, MarksShowWhatEachRowsStatusAllows)
{
    seedAnswers();
    ViewSettings view = extras();
    // Ten minutes lies between the ages of rows 3 and 4, about 7 and 15 minutes, so one is pending
    // and the other overdue.
    view.PendingMinutes = 10;
    auto form = loadedForm(view);
    nav::ResponseAdditions& additions = *form->responseAdditions;
    EXPECT_FALSE(additions.marksShown());
    ASSERT_TRUE(form->DBGrid1.actions().contains(additions.marksAction()));
    EXPECT_EQ(additions.marksAction()->text(), QString::fromUtf8("Állapotjelölés"));

    const auto m = mark();
    additions.marksAction()->trigger();
    EXPECT_TRUE(additions.marksShown());
    // repaint() draws at once, so the marks have been painted before the statements are counted.
    // None may have been sent for them.
    form->DBGrid1.repaint();
    EXPECT_EQ(steps(sentSince(m)), Steps{});

    using nav::RowMark;
    const RowMark expected[] = {
        RowMark::Done,
        RowMark::Aborted,
        RowMark::Pending,        // queried 7 minutes ago
        RowMark::PendingTooLong, // 15 minutes and a second ago
        RowMark::Pending,        // never queried: no age to judge
        RowMark::None,           // no status
        RowMark::Aborted,        // DONE by the sender, an unknown transaction by its answer
    };
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(additions.marks().markOf(row), expected[row]) << "row " << row;
    // Painted in the indicator cell of each row in view.
    QHeaderView* indicator = form->DBGrid1.verticalHeader();
    const QImage painted = indicator->viewport()->grab().toImage();
    // None of the first five rows expects RowMark::None, so each sampled pixel must have the
    // colour of its row's mark.
    for (int row = 0; row < 5; ++row) {
        // The sample is taken two pixels from the left edge, at half the row's height.
        const QPoint inCell(2, indicator->sectionViewportPosition(row) + indicator->sectionSize(row) / 2);
        EXPECT_EQ(painted.pixelColor(inCell) == nav::markColor(expected[row]), expected[row] != RowMark::None) << "row " << row;
    }
    additions.marksAction()->trigger();
    EXPECT_NE(indicator->viewport()->grab().toImage().pixelColor(2, indicator->sectionSize(0) / 2),
              nav::markColor(RowMark::Done));

    // The computer's clock moves on: the same row is now overdue.
    seams.clock.sleepFor(std::chrono::minutes(4));
    EXPECT_EQ(additions.marks().markOf(2), RowMark::PendingTooLong);
}

TEST_F(ResponseAdditionsTest, ViewKeysTakeEffectFromTheSettingsFile)
{
    seedAnswers();
    // Each row gives the text to append and what the window must then show: the decoded view, the
    // marks, and whether the entries exist. The first row adds nothing and stands for the
    // defaults.
    const struct {
        const char* view;
        bool decoded;
        bool marks;
        bool entries;
    } rows[] = {
        {"", false, false, false},
        {"[View]\nDecodedResponse=true\n", true, false, false},
        {"[View]\nStatusMarks=true\nPendingMinutes=1\n", false, true, false},
        {"[View]\nExtras=true\n", false, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.view);
        const QTemporaryDir dir;
        const QString path = writeSettingsFile(dir, clusterSettings());
        QFile file(path);
        // The [View] text is added after the connection settings, which the program needs to reach
        // the test's server.
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(row.view);
        file.close();

        bool seen = false;
        QTimer watcher;
        // runProgram() does not return before its window closes, so the checks run from a timer
        // inside the program's own event loop.
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<TForm1*>(w);
                // Until the window is visible and its list open there is nothing to judge, so the
                // timer tries again 20 ms later.
                if (!form || !form->isVisible() || !form->ZQuery1.Active())
                    continue;
                seen = true;
                nav::ResponseAdditions* additions = form->responseAdditions.get();
                // With every key off the additions may be absent, and a null pointer then counts
                // as "not shown".
                EXPECT_EQ(additions && additions->decodedShown(), row.decoded);
                EXPECT_EQ(additions && additions->marksShown(), row.marks);
                EXPECT_EQ(additions && additions->decodedAction(), row.entries);
                EXPECT_EQ(form->DBMemo1.isVisible(), !row.decoded);
                if (row.marks) {
                    // Row 3 was queried about 7 minutes ago. It is overdue only because
                    // PendingMinutes=1 was read; with the default of 15 it would still be pending.
                    EXPECT_EQ(additions->marks().markOf(2), nav::RowMark::PendingTooLong);
                }
                // Closing the window ends the program's event loop and lets runProgram() return.
                form->close();
            }
        });
        watcher.start(20);
        EXPECT_EQ(runProgram(seams.seams, path), 0);
        // Without this, a run that ended before its window was ever checked would pass.
        EXPECT_TRUE(seen);
    }

    // A bad value must stop the start: exit code 1 and a single fatal box, which quotes the key.
    for (const char* bad : {"DecodedResponse=igen", "StatusMarks=2", "PendingMinutes=-1", "PendingMinutes=sok"}) {
        SCOPED_TRACE(bad);
        // The recorded boxes outlive an iteration, so they are emptied to keep the count of one
        // valid for each bad value.
        seams.boxes.fatals.clear();
        const QTemporaryDir dir;
        const QString path = writeSettingsFile(dir, clusterSettings());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray("[View]\n") + bad + "\n");
        file.close();
        EXPECT_EQ(runProgram(seams.seams, path), 1);
        ASSERT_EQ(seams.boxes.fatals.size(), 1);
        // Takes the part before the equals sign, for example StatusMarks from "StatusMarks=2".
        const QString key = QString::fromLatin1(bad).section('=', 0, 0);
        EXPECT_TRUE(seams.boxes.fatals[0].startsWith("SettingsError: Érvénytelen érték"));
        EXPECT_TRUE(seams.boxes.fatals[0].contains(": " + key + '=')) << seams.boxes.fatals[0].toStdString();
    }
}
