// Invoices rather than submissions: the "Bejelentetlen" button, and the find bar finding rows
// by their stored answers and the error log's whole texts, against a real server.
#include "UiTest.h"

#include "AnswerXml.h"
#include "lists/FindBar.h"
#include "rows/TextFold.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QToolButton>
#include <QTimer>
#include <algorithm>
#include <map>
#include <set>

namespace {

// The pieces are joined as they are, with nothing escaped. Callers must pass text without XML's
// special characters, and without apostrophes, since the answers end up inside quoted SQL
// literals.
std::string blocking(const char* code, const char* text, const char* tag, const std::string& value)
{
    return std::string("<businessValidationMessages><validationResultCode>ERROR</validationResultCode>"
                       "<validationErrorCode>") + code + "</validationErrorCode><message>" + text
        + "</message><pointer><tag>" + tag + "</tag><value>" + value + "</value></pointer></businessValidationMessages>";
}

// The pointer's tag is the invoice's own number. That is how an invoice of a batch other than the
// first gets its number from the answer, unlike a pointer at originalInvoiceNumber, which names
// some other invoice.
std::string notUnique(const std::string& number)
{
    return blocking("INVOICE_NUMBER_NOT_UNIQUE", "A számla sorszáma már létezik.", "InvoiceData/invoiceNumber", number);
}

ViewSettings extras()
{
    ViewSettings view;
    view.Extras = true;
    return view;
}

// The kods of the rows a list shows, in its order.
std::vector<int> shownKods(TDBGrid& list)
{
    // The kods come from the query and not from cell texts: queryRow() turns a shown row into the
    // query's row. Nothing here waits, so after a change of filter the caller must call
    // waitForArranged() first.
    const QueryTableModel& model = list.tableModel();
    const TField& kod = model.query()->FieldByName("kod");
    std::vector<int> kods;
    for (int row = 0; row < model.rowView().rowCount(); ++row)
        kods.push_back(kod.integerAt(model.queryRow(row)));
    return kods;
}

// Finds the label by its words, as the bar has several labels; the text is empty when no label
// counts rows.
QString countLine(FindBar& bar)
{
    for (const QLabel* label : bar.findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral(" sor")))
            return label->text();
    }
    return {};
}

// Matches the beginning only, because the count follows the name in the text, as in "Bejelentetlen
// (1)". Gives nullptr when no button fits.
QToolButton* button(FindBar& bar, const char* text)
{
    for (QToolButton* b : bar.findChildren<QToolButton*>()) {
        if (b->text().startsWith(QString::fromUtf8(text)))
            return b;
    }
    return nullptr;
}

// Sets the whole text at once, so the list is filtered for this text and not for its beginnings,
// and returns only when the rows shown belong to it.
void search(TDBGrid& list, FindBar& bar, const QString& text)
{
    bar.textBox().setText(text);
    waitForArranged(list);
}

} // namespace

class InvoicesTest : public UiTest {};

// The clock of the tests stands at 2024-03-05 14:07:09; a submission pending since before
// 13:52:09 is pending too long.
TEST_F(InvoicesTest, BejelentetlenListsEachUnreportedInvoicesLatestSubmission)
{
    // Each case is one row of the table, and rows with the same adoszam and number are submissions
    // of one invoice. The order matters: the rows are inserted in this order, and a tie in date,
    // time and kod is decided by it.
    const struct Row {
        const char* name;
        // Not unique here: kod 14 stands twice, so a row is told apart by its kod together with
        // its status.
        int kod;
        const char* adoszam;
        const char* number; // nullptr: NULL
        const char* created;
        const char* status;
        const char* queried;
        // Goes into the statement as it stands, so it is either the bare word NULL or a literal
        // with its own quotes.
        std::string answer; // SQL
        // Whether the to-do list must show this row. It is true for 11 of the rows, so the button
        // has to read "Bejelentetlen (11)".
        bool listed;
    } rows[] = {
        {"reported after a rejection: the rejection", 1, "11111111-2-41", "SZ-A", "2024-03-01 10:00:00", "ABORTED",
         "2024-03-01 10:05:00", "NULL", false},
        {"reported after a rejection: the success", 2, "11111111-2-41", "SZ-A", "2024-03-02 10:00:00", "DONE",
         "2024-03-02 10:05:00", "NULL", false},
        {"the same number of another taxpayer, rejected", 3, "22222222-2-42", "SZ-A", "2024-03-01 10:00:00", "ABORTED",
         "2024-03-01 10:05:00", "NULL", true},
        {"rejected after a success: the success", 4, "11111111-2-41", "SZ-B", "2024-03-01 10:00:00", "DONE",
         "2024-03-01 10:05:00", "NULL", false},
        {"rejected after a success: the rejection", 5, "11111111-2-41", "SZ-B", "2024-03-02 10:00:00", "ABORTED",
         "2024-03-02 10:05:00", "NULL", false},
        {"only rejected: the first", 6, "11111111-2-41", "SZ-C", "2024-03-01 10:00:00", "ABORTED", "2024-03-01 10:05:00",
         "NULL", false},
        {"only rejected: the latest", 7, "11111111-2-41", "SZ-C", "2024-03-02 09:00:00", "ABORTED",
         "2024-03-02 09:05:00", "NULL", true},
        {"only pending, too long", 8, "11111111-2-41", "SZ-D", "2024-03-05 10:00:00", "RECEIVED", "2024-03-05 10:00:00",
         "NULL", true},
        {"only pending, not yet too long", 9, "11111111-2-41", "SZ-E", "2024-03-05 14:00:00", "RECEIVED",
         "2024-03-05 14:00:00", "NULL", false},
        {"rejected, then pending too long", 10, "11111111-2-41", "SZ-F", "2024-03-01 10:00:00", "ABORTED",
         "2024-03-01 10:05:00", "NULL", false},
        {"rejected, then pending too long: the latest", 11, "11111111-2-41", "SZ-F", "2024-03-04 10:00:00",
         "PROCESSING", "2024-03-04 10:05:00", "NULL", true},
        // Equal date and time: the greater kod is the later, wherever the list has it.
        {"a tie of date and time, the greater kod", 13, "11111111-2-41", "SZ-G", "2024-03-03 10:00:00", "ABORTED",
         "2024-03-03 10:05:00", "NULL", true},
        {"a tie of date and time, the smaller kod after it", 12, "11111111-2-41", "SZ-G", "2024-03-03 10:00:00",
         "RECEIVED", "2024-03-05 14:00:00", "NULL", false},
        // Equal in all three: the later row of the list.
        {"a tie in all, first in the list", 14, "11111111-2-41", "SZ-H", "2024-03-03 11:00:00", "RECEIVED",
         "2024-03-05 14:00:00", "NULL", false},
        {"a tie in all, later in the list", 14, "11111111-2-41", "SZ-H", "2024-03-03 11:00:00", "ABORTED",
         "2024-03-03 11:05:00", "NULL", true},
        {"sent as done, rejected by its answer", 15, "11111111-2-41", "SZ-I", "2024-03-02 10:00:00", "DONE",
         "2024-03-02 10:05:00",
         "'" + answer(invoice(1, "ABORTED", blocking("INVALID_TAXPAYER", "Hibás adószám.", "x", "1"))) + "'", true},
        {"already reported: the success", 16, "11111111-2-41", "SZ-J", "2024-03-01 10:00:00", "DONE",
         "2024-03-01 10:05:00", "NULL", false},
        {"already reported: the duplicate", 17, "11111111-2-41", "SZ-J", "2024-03-02 10:00:00", "ABORTED",
         "2024-03-02 10:05:00", "'" + answer(invoice(1, "ABORTED", notUnique("SZ-J"))) + "'", false},
        {"without an invoice number, rejected", 18, "11111111-2-41", nullptr, "2024-03-02 10:00:00", "ABORTED",
         "2024-03-02 10:05:00", "NULL", true},
        {"without an invoice number, pending", 19, "11111111-2-41", nullptr, "2024-03-05 14:00:00", "RECEIVED",
         "2024-03-05 14:00:00", "NULL", false},
        // A batch counts for each of its invoices: the first under the row's number, the others
        // under the numbers their messages point at as their own.
        {"a batch: the first accepted, the second rejected", 20, "11111111-2-41", "SZ-K", "2024-03-01 10:00:00",
         "ABORTED", "2024-03-01 10:05:00",
         "'" + answer(invoice(1, "DONE") + invoice(2, "ABORTED", notUnique("SZ-L"))) + "'", true},
        {"a batch whose second invoice is sent again", 21, "11111111-2-41", "SZ-M", "2024-03-01 10:00:00", "ABORTED",
         "2024-03-01 10:05:00", "'" + answer(invoice(1, "DONE") + invoice(2, "ABORTED", notUnique("SZ-N"))) + "'",
         false},
        {"the batch's second invoice alone, accepted", 22, "11111111-2-41", "SZ-N", "2024-03-02 10:00:00", "DONE",
         "2024-03-02 10:05:00", "NULL", false},
        {"a batch whose first invoice is sent again", 23, "11111111-2-41", "SZ-O", "2024-03-01 10:00:00", "ABORTED",
         "2024-03-01 10:05:00", "'" + answer(invoice(1, "DONE") + invoice(2, "ABORTED", notUnique("SZ-P"))) + "'",
         true},
        {"the batch's first invoice alone, rejected after the batch's success", 24, "11111111-2-41", "SZ-O",
         "2024-03-02 10:00:00", "ABORTED", "2024-03-02 10:05:00", "NULL", false},
        {"a batch whose rejected invoice its answer does not number", 25, "11111111-2-41", "SZ-Q",
         "2024-03-01 10:00:00", "ABORTED", "2024-03-01 10:05:00",
         "'" + answer(invoice(1, "DONE") + invoice(2, "ABORTED", blocking("INVALID_INVOICE_REFERENCE", "Hibás hivatkozás.",
                                                                           "InvoiceData/invoiceReference/originalInvoiceNumber", "SZ-0")))
             + "'",
         true},
    };
    // The primary key has to go before the insert, or the second row with kod 14 would be refused.
    std::string insert = "ALTER TABLE tovra_2007_nav_szamla_kuldes DROP CONSTRAINT tovra_2007_nav_szamla_kuldes_pkey;";
    for (const Row& row : rows) {
        const std::string created = row.created;
        // The created text is cut at its space: "2024-03-01 10:00:00" gives the date from its
        // first 10 characters and the time from character 11 on.
        insert += "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, bizonylatszam, letrejott_datum, letrejott_ido,"
                  " invoice_status, query_timestamp, inv_stat_response) VALUES ("
            + std::to_string(row.kod) + ", '" + row.adoszam + "', "
            + (row.number ? "'" + std::string(row.number) + "'" : std::string("NULL")) + ", '" + created.substr(0, 10)
            + "', '" + created.substr(11) + "', '" + row.status + "', '" + row.queried + "', " + row.answer + ");";
    }
    sql(insert);

    auto form = loadedForm(extras());
    // The button's count is final only after this grouping, so it must not be read earlier.
    waitForArranged(form->DBGrid1); // the rows grouped by invoice
    FindBar& bar = *form->listTools1->findBar();
    QToolButton* unreported = button(bar, "Bejelentetlen");
    ASSERT_NE(unreported, nullptr);
    // A multiset, so that a row shown twice would be noticed. The key joins kod and status: "14
    // RECEIVED" and "14 ABORTED" are two different rows.
    std::multiset<std::string> expected;
    for (const Row& row : rows) {
        if (row.listed)
            expected.insert(std::to_string(row.kod) + " " + row.status);
    }
    EXPECT_EQ(unreported->text(), QStringLiteral("Bejelentetlen (%1)").arg(expected.size()));
    unreported->click();
    waitForArranged(form->DBGrid1);
    std::multiset<std::string> shown;
    const QueryTableModel& model = form->DBGrid1.tableModel();
    for (int row = 0; row < model.rowView().rowCount(); ++row) {
        // The fields are read by the query's row, whose number differs from the shown row's as
        // soon as the filter hides a row before it.
        const int queryRow = model.queryRow(row);
        shown.insert(std::to_string(form->submissions.ZQuery1kod.integerAt(queryRow)) + " "
                     + std::string(form->submissions.ZQuery1invoice_status.textAt(queryRow)));
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string key = std::to_string(row.kod) + " " + row.status;
        // Compared case by case, so that a failure names its case. A row that must not be listed
        // has to give 0 on both sides.
        EXPECT_EQ(shown.count(key), expected.count(key));
    }
    // A batch's mark names the invoices that put it in the list; a single invoice's does not.
    const std::map<int, const char*> named = {{20, "SZ-L"}, {23, "SZ-P"}, {25, "SZ-Q (2. számla)"}, {7, nullptr}};
    // The filter is still on, so only listed rows are looked at; the four kods of the map are all
    // among them. The null entry stands for a mark that must not name an invoice at all.
    for (int row = 0; row < model.rowView().rowCount(); ++row) {
        const int queryRow = model.queryRow(row);
        const auto it = named.find(form->submissions.ZQuery1kod.integerAt(queryRow));
        if (it == named.end())
            continue;
        const QString tip = form->responseAdditions->markTip(queryRow);
        // The invoices are named in the last line of the tip. For kod 25 the answer points only at
        // another invoice's number, so the mark falls back on the row's number and the place in
        // the batch: "SZ-Q (2. számla)".
        if (it->second)
            EXPECT_EQ(tip.section(u'\n', -1).toStdString(), std::string("Bejelentetlen számla: ") + it->second);
        else
            EXPECT_FALSE(tip.contains(QStringLiteral("Bejelentetlen"))) << tip.toStdString();
    }

    // A filter like the others: the text narrows it, and copying takes the rows it shows.
    search(form->DBGrid1, bar, QStringLiteral("sz-c"));
    // Kods 6 and 7 both have the number SZ-C, but only the latest of the two is unreported, so
    // both filters hold together.
    EXPECT_EQ(shownKods(form->DBGrid1), std::vector<int>{7});
    EXPECT_EQ(unreported->text(), QStringLiteral("Bejelentetlen (1)"));
    form->listTools1->copyVisibleRows();
    // Skipping empty parts drops the one that the line end after the last row would leave.
    const QStringList lines = QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2); // the titles and the row
    EXPECT_TRUE(lines[1].contains(QStringLiteral("SZ-C")));
}

// At each load the rows are grouped by invoice anew, a step of rows at a time from the event
// loop: the window answers meanwhile, and the to-do list shows nothing yet or all of it.
TEST_F(InvoicesTest, TheGroupingRunsInStepsAndTheListIsNeverHalfMade)
{
    // The even numbers are rejected and the odd ones done, each with a number of its own, so
    // exactly 5000 of the 10000 invoices are unreported.
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, bizonylatszam, letrejott_datum, letrejott_ido,"
        " invoice_status, query_timestamp) SELECT n, '11111111-2-41', 'SZ-' || n, '2024-03-01', '10:00:00',"
        " CASE WHEN n % 2 = 0 THEN 'ABORTED' ELSE 'DONE' END, '2024-03-01 10:05:00' FROM generate_series(1, 10000) n;");
    auto form = loadedForm(extras());
    waitForArranged(form->DBGrid1);
    QueryTableModel& model = form->DBGrid1.tableModel();
    QToolButton* unreported = button(*form->listTools1->findBar(), "Bejelentetlen");
    ASSERT_NE(unreported, nullptr);
    // The filter is switched on before the reload that is watched, so the reload has to fill a
    // filtered list.
    unreported->click();
    waitForArranged(form->DBGrid1);
    const std::pair<int, QString> whole{5000, QStringLiteral("Bejelentetlen (5000)")};
    ASSERT_EQ(std::make_pair(model.rowView().rowCount(), unreported->text()), whole);

    // A turn takes one step: its clock moves a millisecond at each look.
    qint64 now = 0;
    // The counter stands in for real time, so the number of turns does not depend on how fast the
    // machine is.
    model.setTurnBudget(TurnBudget(1, [&] { return now++; }));
    // Rows and text are kept as a pair, because a finished count beside an unfinished list, or the
    // reverse, would be wrong too.
    std::set<std::pair<int, QString>> seen; // the rows shown and the button's text, at each turn
    int markingTurns = 0;
    QTimer watch;
    // With an interval of 0 the timer fires whenever the event loop comes round, so it looks at
    // the window between the steps.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        seen.insert({model.rowView().rowCount(), unreported->text()});
        markingTurns += model.rowView().markingPending() ? 1 : 0;
    });
    watch.start();
    form->listTools1->refresh(); // the same rows again, and their answers
    answers::AnswerReader& reader = *form->responseAdditions->answerReader();
    // The reload has ended only when the answers are read and the rows are arranged too; one can
    // be finished while the other is still under way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reader.reading() && !model.arranging(); }, 20000));
    watch.stop();
    // One more look after the timer has stopped, as it may not have fired after the last step.
    seen.insert({model.rowView().rowCount(), unreported->text()});

    // Exactly two states may have been seen: no row with "(…)", and 5000 rows with their count. A
    // list caught at, say, 2000 rows would be a third.
    EXPECT_EQ(seen, (std::set<std::pair<int, QString>>{{0, QStringLiteral(u"Bejelentetlen (…)")}, whole}));
    // Guards the check above: had the grouping run within a single turn, no half-made state could
    // have been seen in any case.
    EXPECT_GE(markingTurns, 5) << "the rows were grouped in fewer turns than their steps take";
}

// With the find bar empty, the status buttons' counts at a read's end are made in steps too,
// each shown as "(…)" until it is whole.
TEST_F(InvoicesTest, TheCountsAtAReadsEndRunInStepsAndAreNeverShownHalfMade)
{
    // Of the 10000 rows 3333 are rejected, 3334 done and 3333 processing. The processing ones were
    // last queried four days before the tests' clock, so they count as pending too long and are
    // unreported as well, 6666 with the rejected.
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, bizonylatszam, letrejott_datum, letrejott_ido,"
        " invoice_status, query_timestamp) SELECT n, '11111111-2-41', 'SZ-' || n, '2024-03-01', '10:00:00',"
        " CASE WHEN n % 3 = 0 THEN 'ABORTED' WHEN n % 3 = 1 THEN 'DONE' ELSE 'PROCESSING' END,"
        " '2024-03-01 10:05:00' FROM generate_series(1, 10000) n;");
    auto form = loadedForm(extras());
    waitForArranged(form->DBGrid1);
    QueryTableModel& model = form->DBGrid1.tableModel();
    FindBar& bar = *form->listTools1->findBar();
    // Only buttons whose text ends in a bracket carry a count; the bar's other tool buttons are
    // left out.
    const auto texts = [&] {
        QStringList shown;
        for (const QToolButton* b : bar.findChildren<QToolButton*>()) {
            if (b->text().endsWith(u')'))
                shown << b->text();
        }
        return shown;
    };
    // What the finished counts look like, taken before the reload. The same rows are read again,
    // so the same texts have to come back at the end.
    const QStringList whole = texts();
    const StatusCounts counts = model.rowView().counts();
    ASSERT_EQ(whole.size(), 5);
    // If a count were still under way here, an unfinished text would pass for a finished one
    // below.
    ASSERT_FALSE(whole.join(' ').contains(u'…'));

    qint64 now = 0;
    model.setTurnBudget(TurnBudget(1, [&] { return now++; })); // a step per turn
    std::set<QString> seen; // every button's text at each turn
    int countingTurns = 0;  // the marking done, the counts under way
    int partial = 0;        // turns with a count neither whole nor shown as under way
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (const QString& text : texts())
            seen.insert(text);
        // These are the counts at this turn; inside the lambda the name hides the clock's counter
        // of the same name.
        const StatusCounts now = model.rowView().counts();
        // A count may be either its final number or -1, by which the view tells that it is not
        // made yet. With 3333 rejected rows, a count of 1200 would be taken as partial.
        for (auto [shown, made] : {std::pair(now.done, counts.done), std::pair(now.aborted, counts.aborted),
                                   std::pair(now.pending, counts.pending), std::pair(now.unreported, counts.unreported)})
            partial += shown != made && shown != -1 ? 1 : 0;
        // Counted only after the marking is done, so that the turns of the grouping do not pass
        // for turns of the counting.
        countingTurns += model.rowView().countingPending() && !model.rowView().markingPending() ? 1 : 0;
    });
    watch.start();
    form->listTools1->refresh();
    answers::AnswerReader& reader = *form->responseAdditions->answerReader();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reader.reading() && !model.arranging(); }, 20000));
    watch.stop();

    EXPECT_EQ(texts(), whole);
    // The texts are checked as well as the numbers, since the buttons could show a count that the
    // view does not give out as finished.
    for (const QString& text : seen)
        EXPECT_TRUE(whole.contains(text) || text.endsWith(QStringLiteral(u"(…)"))) << text.toStdString();
    EXPECT_EQ(partial, 0);
    // As above, this proves that the timer really looked in while the counts were being made.
    EXPECT_GE(countingTurns, 4) << "the counts were made in fewer turns than their steps take";
}

TEST_F(InvoicesTest, TheFindBarFindsRowsByTheirAnswersAndTheErrorLogsTexts)
{
    // Row 20 is a batch whose second invoice is named only in its answer. Row 21 points at another
    // invoice, and row 22 has similar digits in its own number and no answer at all.
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, bizonylatszam, invoice_status, inv_stat_response) VALUES"
        " (20, '11111111-2-41', 'SZ-20', 'ABORTED', '"
        + answer(invoice(1, "DONE") + invoice(2, "ABORTED", notUnique("SZLA-2024-01-0682"))) + "'),"
        " (21, '11111111-2-41', 'SZ-21', 'ABORTED', '"
        + answer(invoice(1, "ABORTED", blocking("INVALID_INVOICE_REFERENCE", "Hibás hivatkozás az eredeti számlára.",
                                                "InvoiceData/invoiceReference/originalInvoiceNumber", "SZ-0")))
        + "'),"
          " (22, '11111111-2-41', 'SZLA-0682', 'DONE', NULL);"
          "INSERT INTO tovra_2007_nav_hiba (kod, adoszam, esemeny_timestamp, nev, hiba) VALUES"
          " (30, '11111111-2-41', '2024-03-06 08:30:00', 'Első Kft.', E'A NAV nem fogadta el:\\r\\nÉrvénytelen adószám'),"
          " (31, '11111111-2-41', '2024-03-06 08:31:00', 'Érvénytelen Kft.', 'Időtúllépés');");
    auto form = loadedForm(extras());
    FindBar& bar = *form->listTools1->findBar();
    const struct {
        const char* text;
        std::vector<int> kods;
        // Such rows are counted apart from those found by a cell. For "0682" row 22 matches by its
        // number and row 20 only by its answer, so two rows are shown and one of them counts here.
        int inside; // found only in the answer
    } cases[] = {
        {"SZLA-2024-01-0682", {20}, 1},          // a batch's invoice, named by a pointer
        {"0682", {20, 22}, 1},                   // the same digits in a cell of another row
        {"invoice_number_not", {20}, 1},         // an error code, any case
        {"hivatkozas az eredeti", {21}, 1},      // a Hungarian message, without its accents
        {"sz-0", {21}, 1},                       // the value of a pointer at another invoice
        {"sz-2", {20, 21}, 0},                   // the cells alone
        {"nincs ilyen", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        search(form->DBGrid1, bar, QString::fromUtf8(c.text));
        EXPECT_EQ(shownKods(form->DBGrid1), c.kods);
        EXPECT_EQ(form->DBGrid1.tableModel().rowView().insideOnly(), c.inside);
        // The label speaks of the answers only when they added a row; with a count of 0 the whole
        // phrase must be missing, not show a 0.
        EXPECT_EQ(countLine(bar).contains(QStringLiteral(u"%1 sor a válasz szövege alapján").arg(c.inside)), c.inside > 0)
            << countLine(bar).toStdString();
    }

    // The second list has its own bar and its own words for the same count. Its first case matches
    // only if the line break inside the text is searched as a space.
    FindBar& logBar = *form->listTools2->findBar();
    const struct {
        const char* text;
        std::vector<int> kods;
        int inside;
    } logCases[] = {
        {"ervenytelen adoszam", {30}, 1}, // across the text's line break
        {"ervenytelen", {30, 31}, 1},     // 31 by its name
        {"idotullepes", {31}, 1},
    };
    for (const auto& c : logCases) {
        SCOPED_TRACE(c.text);
        search(form->DBGrid2, logBar, QString::fromUtf8(c.text));
        EXPECT_EQ(shownKods(form->DBGrid2), c.kods);
        // Each case here has a row found only by its text, so the phrase has to be there every
        // time.
        EXPECT_TRUE(countLine(logBar).contains(QStringLiteral(u"%1 sor a hiba szövege alapján").arg(c.inside)))
            << countLine(logBar).toStdString();
    }
}

TEST_F(InvoicesTest, AnErrorTextReadLateShowsItsRowsAtTheReadsEnd)
{
    sql("INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (1, 'Első'), (2, 'Második');");
    auto form = loadedForm(extras());
    FindBar& logBar = *form->listTools2->findBar();
    // At first only kod 2 has the word. The search stays in the bar during the reload below, and
    // nothing types it again.
    search(form->DBGrid2, logBar, QStringLiteral("masodik"));
    EXPECT_EQ(shownKods(form->DBGrid2), std::vector<int>{2});

    // F5 reads the texts again; the text typed is looked for again in them at the read's end.
    sql("UPDATE tovra_2007_nav_hiba SET hiba = 'Második is' WHERE kod = 1;");
    form->listTools2->refresh();
    answers::ErrorTextReader& reader = form->errorLogSearch->reader();
    // refresh() returns before the texts are read, so the search can find the new text of kod 1
    // only after this wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reader.reading(); }, 10000));
    // The end of the read starts a new search, and the rows are arranged after it.
    waitForArranged(form->DBGrid2);
    std::vector<int> kods = shownKods(form->DBGrid2);
    std::sort(kods.begin(), kods.end()); // the row updated comes last from the server
    EXPECT_EQ(kods, (std::vector<int>{1, 2}));
}

TEST_F(InvoicesTest, AListLoadedAgainWithOtherRowsIsSearchedByEachRowsOwnAnswer)
{
    // Only kod 1's answer names SZ-0, only kod 3's SZ-9.
    const auto pointing = [](const char* number) {
        // The number is in a pointer at another invoice and in no cell, so a row found by it was
        // found through its answer.
        return answer(invoice(1, "ABORTED", blocking("INVALID_INVOICE_REFERENCE", "Hibás hivatkozás.",
                                                     "InvoiceData/invoiceReference/originalInvoiceNumber", number)));
    };
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, invoice_status, inv_stat_response) VALUES"
        " (1, 'ABORTED', '" + pointing("SZ-0") + "'), (2, 'DONE', '" + answer(invoice(1, "DONE")) + "'),"
        " (3, 'ABORTED', '" + pointing("SZ-9") + "'), (4, 'DONE', '" + answer(invoice(1, "DONE")) + "');");
    auto form = loadedForm(extras());
    const QueryTableModel& model = form->DBGrid1.tableModel();
    const TField& kod = form->ZQuery1.FieldByName("kod");
    // The rows a keystroke's pass finds by their answers now, with the answers the window has.
    const auto foundInside = [&](const char* text) {
        // inside() takes text folded as the searched texts are, and gives a test to be called with
        // a row of the query. It can be empty, and then no row is found.
        const auto test = model.rowView().filterFields().inside(TextFold().fold(QString::fromUtf8(text)));
        std::vector<int> kods;
        // Goes over the query's rows and not the shown ones, so what the bar filters has no part
        // in the result.
        for (int row = 0; test && row < form->ZQuery1.RecordCount(); ++row) {
            if (test(row))
                kods.push_back(kod.integerAt(row));
        }
        return kods;
    };
    const auto listKods = [&] {
        std::vector<int> kods;
        for (int row = 0; row < form->ZQuery1.RecordCount(); ++row)
            kods.push_back(kod.integerAt(row));
        return kods;
    };
    // The order before the reload matters. Kod 1 is row 0 now and row 2 afterwards, while kod 3
    // goes from row 2 to row 0, so answers kept by row number would then be taken for each
    // other's.
    ASSERT_EQ(listKods(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(foundInside("sz-0"), std::vector<int>{1});
    EXPECT_EQ(foundInside("sz-9"), std::vector<int>{3});

    // F5 with rows moved and gone: until the new read ends, the window searches the rows it now
    // has with the answers of the last read.
    sql("UPDATE tovra_2007_nav_szamla_kuldes SET invoice_status = 'ABORTED' WHERE kod = 1;"
        "DELETE FROM tovra_2007_nav_szamla_kuldes WHERE kod = 2;");
    form->listTools1->refresh();
    ASSERT_EQ(listKods(), (std::vector<int>{3, 4, 1})); // the row updated comes last from the server
    // The two checks that follow mean something only while the new read is under way. Nothing that
    // runs the event loop may be put between the refresh and them, or the read could end first.
    ASSERT_TRUE(form->responseAdditions->answerReader()->reading());
    // Row 0 now holds kod 3. An old answer looked up by its row number would give 3 here and not
    // 1.
    EXPECT_EQ(foundInside("sz-0"), std::vector<int>{1});
    EXPECT_EQ(foundInside("sz-9"), std::vector<int>{3});

    // And with the new read's answers, through the find bar.
    answers::AnswerReader& reader = *form->responseAdditions->answerReader();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reader.reading(); }, 10000));
    EXPECT_EQ(foundInside("sz-0"), std::vector<int>{1});
    // The last check goes through the window's own path: the text box, the filter and the arranged
    // list.
    search(form->DBGrid1, *form->listTools1->findBar(), QStringLiteral("sz-9"));
    EXPECT_EQ(shownKods(form->DBGrid1), std::vector<int>{3});
}

// Only StatusMarks is on, so the window reads what the marks need, but must not start the reader
// of the error texts.
TEST_F(InvoicesTest, WithoutExtrasNeitherTheButtonNorTheTextsReader)
{
    sql("INSERT INTO tovra_2007_nav_hiba (kod, hiba) VALUES (1, 'Első');");
    ViewSettings view;
    view.StatusMarks = true;
    // Taken before the form is made, so that the sessions opened while it loads are counted too.
    const auto m = mark();
    auto form = loadedForm(view);
    // There is no event to wait for when something must not happen. This gives an unwanted reader
    // the time to connect and show up in the server's log.
    QTest::qWait(200);
    EXPECT_TRUE(sentByApplication(m, "verolita-errors").empty());
    // A single session since the mark means that no second connection was opened under any name.
    EXPECT_EQ(sessionsOf(cluster().log().since(m), cluster().loginUser()).size(), 1u);
}

TEST_F(InvoicesTest, TheStatusButtonsKeepTheirPlacesWhateverTheirCounts)
{
    // The bar stands alone, without a form or a server, so its counts are only what showCounts()
    // gives it.
    FindBar bar(nullptr, true, true, [] { return QDate(2024, 3, 5); });
    bar.resize(1400, 60);
    bar.show();
    const auto places = [&] {
        std::vector<QRect> rects;
        // findChildren() lists the buttons in the same order at each call, so the places can be
        // compared one by one.
        for (const QToolButton* b : bar.findChildren<QToolButton*>())
            rects.push_back(b->geometry());
        return rects;
    };
    // The first counts are short, mostly of one digit, and the later ones have up to four. A
    // button sized by its present text would move those after it.
    bar.showCounts(1000, 1000, {1000, 6, 1, 1, 0});
    // The layout does its work from the event loop; before that the buttons would still have their
    // earlier places.
    QApplication::processEvents();
    const std::vector<QRect> before = places();
    for (const StatusCounts& counts : {StatusCounts{1000, 240, 760, 0, 999}, StatusCounts{1000, 1000, 0, 0, 0}}) {
        bar.showCounts(1000, 1000, counts);
        QApplication::processEvents();
        EXPECT_EQ(places(), before);
    }
}
