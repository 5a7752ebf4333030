// Every row's outcome from its stored answer, read in the background on a session of its own,
// against a real server.
#include "UiTest.h"

#include "AnswerXml.h"
#include "lists/FindBar.h"
#include "TableLock.h"
#include "TcpRelay.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>

namespace {

// The first two tests give each row they insert this same adoszam, so those rows are told apart by
// kod, number and time and not by this column.
const char* const adoszam = "11111111-2-41";

// Builds one message of ERROR level. The code goes in twice, as the error code and inside the
// text, so an expected tooltip reads "CODE: Szöveg CODE.". Nothing is escaped, and callers paste
// the result into a quoted SQL literal: keep quotes, & and < out of the arguments.
std::string blocking(const char* code, const char* tag, const std::string& value)
{
    return std::string("<businessValidationMessages><validationResultCode>ERROR</validationResultCode>"
                       "<validationErrorCode>") + code + "</validationErrorCode><message>Szöveg " + code
        + ".</message><pointer><tag>" + tag + "</tag><value>" + value + "</value></pointer></businessValidationMessages>";
}

// The pointer's value has to be the number of the rejected invoice itself, since a row can be
// matched through it: kod 5 has the number SZ-5, but its pointer says SZ-1 and so leads to the
// success of kod 1.
std::string notUnique(const std::string& number)
{
    return blocking("INVOICE_NUMBER_NOT_UNIQUE", "InvoiceData/invoiceNumber", number);
}

// A rejection that an earlier success does not excuse. Its pointer names the referenced invoice,
// not the rejected one, which is why the expected text of kod 2 counts two rejected invoices but
// lists only SZ-2b.
std::string badReference(const std::string& number)
{
    return blocking("INVALID_INVOICE_REFERENCE", "InvoiceData/invoiceMain/invoice/invoiceReference/originalInvoiceNumber",
                    number);
}

// Leaves all but Extras at its default. Extras is what brings the answer reader into being; tests
// that look at other parts of the window switch those on themselves.
ViewSettings extras()
{
    ViewSettings view;
    view.Extras = true;
    return view;
}

// The query row of the first row with `kod`.
int rowOf(TForm1& form, int kod)
{
    // Ask only for a kod that the test has inserted: the callers use the result as a row without
    // looking for -1. A NULL kod reads as 0 here and cannot be told from a real 0.
    for (int row = 0; row < form.ZQuery1.RecordCount(); ++row) {
        if (form.submissions.ZQuery1kod.integerAt(row) == kod)
            return row;
    }
    return -1;
}

} // namespace

// The window is up before its answers are read, so a test has to call waitForAnswers after opening
// the form, and once more after a refresh, before it compares marks or counts.
class AnswerOutcomesTest : public UiTest {
protected:
    // Waits for the background read to end.
    void waitForAnswers(TForm1& form)
    {
        // Needs a form opened with Extras; without it answerReader() is null.
        answers::AnswerReader& reader = *form.responseAdditions->answerReader();
        // qWaitFor keeps the event loop turning while it polls, so what the reader posts to this
        // thread can still arrive; a plain sleep would hold it up.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !reader.reading(); }, 10000));
        // The end of reading alone does not mean success, as a failed read ends too. A test that
        // expects a failure therefore waits for reading() itself.
        EXPECT_NE(reader.digest(), nullptr);
    }
};

// The table below is both the data inserted and the result expected. Its entries depend on each
// other: kod 4 (SZ-1, 2 March) counts as already reported because kod 1 succeeded with SZ-1 on 1
// March, while kod 6 stays rejected because the success of SZ-6, kod 7, came a day later. Changing
// a number or a date can change the outcome of another entry.
TEST_F(AnswerOutcomesTest, EachRowTakesItsOutcomeFromItsAnswerAndItsSiblings)
{
    using nav::RowMark;
    // The pair of kod and number must be unique among the entries, since the loop finds the
    // expected entry by it.
    const struct Row {
        const char* name;
        int kod; // -1: NULL
        const char* number;
        const char* created; // letrejott_datum and letrejott_ido
        // The stored status, which may contradict the answer: kod 8 has DONE here and an answer
        // that rejects everything, and is expected as rejected.
        const char* status;
        const char* queried;
        // Pasted into the INSERT as it stands, so it brings its own quotes, or is the bare word
        // NULL.
        std::string answer; // SQL
        const char* outcome;
        // With an unusable answer the mark falls back on the stored status: ABORTED gives Aborted
        // for kod 10, DONE gives Done for kod 11, RECEIVED gives Pending for kod 12.
        RowMark mark;
        // Not simply the mark again: an AlreadyReported row belongs under Done, although its
        // stored status is ABORTED.
        StatusGroup button;
        const char* firstLines; // of the decoded view, or nullptr
    } rows[] = {
        {"success", 1, "SZ-1", "2024-03-01 10:00:00", "DONE", "2024-03-01 10:05:00", "'" + answer(invoice(1, "DONE")) + "'",
         "Sikeres", RowMark::Done, StatusGroup::Done, nullptr},
        {"batch mixed", 2, "SZ-2", "2024-03-02 10:00:00", "DONE", "2024-03-02 10:05:00",
         "'" + answer(invoice(1, "DONE") + invoice(2, "ABORTED", notUnique("SZ-2b")) + invoice(3, "ABORTED", badReference("SZ-0")))
             + "'",
         "Részben elutasítva", RowMark::Aborted, StatusGroup::Aborted,
         "Részben elutasítva\n2 / 3 számla elutasítva: SZ-2b\nA küldő program szerint: DONE\n1. számla: Kész – Sikeres"},
        {"batch all rejected", 3, "SZ-3", "2024-03-02 11:00:00", "ABORTED", "2024-03-02 11:05:00",
         "'" + answer(invoice(1, "ABORTED", badReference("SZ-0")) + invoice(2, "ABORTED")) + "'", "Elutasítva",
         RowMark::Aborted, StatusGroup::Aborted, "Elutasítva\n1. számla: Kihagyva – Elutasítva"},
        {"not unique after an earlier success", 4, "SZ-1", "2024-03-02 09:00:00", "ABORTED", "2024-03-02 09:05:00",
         "'" + answer(invoice(1, "ABORTED", notUnique("SZ-1"))) + "'", "Már bejelentve", RowMark::AlreadyReported,
         StatusGroup::Done,
         "Már bejelentve\nA NAV-nál már bejelentve a korábbi sikeres küldéssel: kód 1, 2024.03.01.\n"
         "A küldő program szerint: ABORTED"},
        {"not unique in a batch, matched by its pointer", 5, "SZ-5", "2024-03-03 09:00:00", "ABORTED",
         "2024-03-03 09:05:00", "'" + answer(invoice(1, "DONE") + invoice(2, "ABORTED", notUnique("SZ-1"))) + "'",
         "Már bejelentve", RowMark::AlreadyReported, StatusGroup::Done, nullptr},
        {"not unique with only a later success", 6, "SZ-6", "2024-03-03 10:00:00", "ABORTED", "2024-03-03 10:05:00",
         "'" + answer(invoice(1, "ABORTED", notUnique("SZ-6"))) + "'", "Elutasítva", RowMark::Aborted,
         StatusGroup::Aborted, nullptr},
        {"the later success", 7, "SZ-6", "2024-03-04 10:00:00", "DONE", "2024-03-04 10:05:00",
         "'" + answer(invoice(1, "DONE")) + "'", "Sikeres", RowMark::Done, StatusGroup::Done, nullptr},
        {"done against an all-rejected answer", 8, "SZ-8", "2024-03-04 11:00:00", "DONE", "2024-03-04 11:05:00",
         "'" + answer(invoice(1, "ABORTED", badReference("SZ-0"))) + "'", "Elutasítva", RowMark::Aborted,
         StatusGroup::Aborted, "Elutasítva\nA küldő program szerint: DONE\n1. számla"},
        {"pending too long", 9, "SZ-9", "2024-03-05 12:00:00", "DONE", "2024-03-05 13:00:00",
         "'" + answer(invoice(1, "PROCESSING")) + "'", "Feldolgozás alatt", RowMark::PendingTooLong,
         StatusGroup::Pending, nullptr},
        {"null answer", 10, "SZ-10", "2024-03-05 12:00:00", "ABORTED", "2024-03-05 12:05:00", "NULL",
         "Nincs értelmezhető válasz", RowMark::Aborted, StatusGroup::Aborted,
         "Nincs értelmezhető válasz\nEhhez a küldéshez nincs tárolt válasz."},
        {"general error, sent as done", 11, "SZ-11", "2024-03-01 08:00:00", "DONE", "2024-03-01 08:05:00",
         "'<GeneralErrorResponse xmlns=\"http://schemas.nav.gov.hu/OSA/3.0/api\" xmlns:c=\"http://schemas.nav.gov.hu/NTCA/1.0/"
         "common\"><c:result><c:funcCode>ERROR</c:funcCode><c:errorCode>OPERATION_FAILED</c:errorCode></c:result>"
         "</GeneralErrorResponse>'",
         "Hibás lekérdezés", RowMark::Done, StatusGroup::Done, nullptr},
        {"not xml", 12, "SZ-12", "2024-03-05 14:00:00", "RECEIVED", "2024-03-05 14:00:00", "'nem XML'",
         "Nincs értelmezhető válasz", RowMark::Pending, StatusGroup::Pending, nullptr},
        {"not unique after a success whose answer is unusable", 13, "SZ-11", "2024-03-02 08:00:00", "ABORTED",
         "2024-03-02 08:05:00", "'" + answer(invoice(1, "ABORTED", notUnique("SZ-11"))) + "'", "Már bejelentve",
         RowMark::AlreadyReported, StatusGroup::Done, nullptr},
        // A kod that two rows share: both show the first row the pane's statement returns.
        {"a shared kod, first", 14, "SZ-14", "2024-03-05 09:00:00", "ABORTED", "2024-03-05 09:05:00",
         "'" + answer(invoice(1, "DONE")) + "'", "Sikeres", RowMark::Done, StatusGroup::Done, nullptr},
        {"a shared kod, second", 14, "SZ-14b", "2024-03-05 09:10:00", "ABORTED", "2024-03-05 09:15:00",
         "'" + answer(invoice(1, "ABORTED")) + "'", "Sikeres", RowMark::Done, StatusGroup::Done, nullptr},
        // A NULL kod reads as 0, in the pane as here.
        {"kod 0", 0, "SZ-0", "2024-03-05 09:00:00", "DONE", "2024-03-05 09:05:00",
         "'" + answer(invoice(1, "ABORTED")) + "'", "Elutasítva", RowMark::Aborted, StatusGroup::Aborted, nullptr},
        {"a NULL kod", -1, "SZ-N", "2024-03-05 09:00:00", "DONE", "2024-03-05 09:05:00",
         "'" + answer(invoice(1, "DONE")) + "'", "Elutasítva", RowMark::Aborted, StatusGroup::Aborted, nullptr},
    };
    // The key and the NOT NULL must go before the inserts, or the second row of kod 14 and the row
    // with a NULL kod would be refused.
    std::string insert = "ALTER TABLE tovra_2007_nav_szamla_kuldes DROP CONSTRAINT tovra_2007_nav_szamla_kuldes_pkey;"
                         "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER kod DROP NOT NULL;";
    for (const Row& row : rows) {
        // Split by position, so it must keep the form "2024-03-01 10:00:00": the first 10
        // characters are the date, and the time starts at 11, after the space.
        const std::string created = row.created;
        insert += "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, bizonylatszam, letrejott_datum, letrejott_ido,"
                  " invoice_status, query_timestamp, inv_stat_response) VALUES ("
            + (row.kod < 0 ? std::string("NULL") : std::to_string(row.kod)) + ", '" + adoszam + "', '" + row.number
            + "', '" + created.substr(0, 10) + "', '" + created.substr(11) + "', '" + row.status + "', '" + row.queried
            + "', " + row.answer + ");";
    }
    sql(insert);

    // The marks and the decoded view are both compared below, so both are switched on beside the
    // reader.
    ViewSettings view = extras();
    view.StatusMarks = true;
    view.DecodedResponse = true;
    // Taken before the form opens, so that the check of the reader's statements at the end sees
    // them from the first one.
    const auto m = mark();
    auto form = loadedForm(view);
    nav::ResponseAdditions& additions = *form->responseAdditions;
    waitForAnswers(*form);
    const nav::StatusMarks& marks = additions.marks();
    const FilterFields filter = form->DBGrid1.tableModel().rowView().filterFields();
    // Called for each row in the loop, so the test cannot go on without it.
    ASSERT_TRUE(filter.groupOf);

    // Tallied from the expected buttons, not from the window, to have something independent to
    // compare the find bar with: 8 done, 7 aborted and 2 pending for the 17 entries.
    StatusCounts counts;
    for (int row = 0; row < form->ZQuery1.RecordCount(); ++row) {
        // NULL has to be asked for first: integerAt would give 0 and match the entry of kod 0
        // instead.
        const int kod = form->submissions.ZQuery1kod.isNullAt(row) ? -1 : form->submissions.ZQuery1kod.integerAt(row);
        const QString number = QString::fromUtf8(std::string(form->submissions.ZQuery1bizonylatszam.textAt(row)).c_str());
        const auto expected = std::find_if(std::begin(rows), std::end(rows), [&](const Row& r) {
            return r.kod == kod && number == QString::fromUtf8(r.number);
        });
        // An assertion, because the lines after it dereference the entry found.
        ASSERT_NE(expected, std::end(rows));
        SCOPED_TRACE(expected->name);
        EXPECT_EQ(marks.outcomeText(row), QString::fromUtf8(expected->outcome));
        EXPECT_EQ(marks.markOf(row), expected->mark);
        EXPECT_EQ(filter.groupOf(row), expected->button);
        // No entry expects All or Unreported; they stand here only to complete the switch.
        switch (expected->button) {
        case StatusGroup::Done: ++counts.done; break;
        case StatusGroup::Aborted: ++counts.aborted; break;
        case StatusGroup::Pending: ++counts.pending; break;
        case StatusGroup::All:
        case StatusGroup::Unreported: break;
        }
        if (expected->firstLines) {
            // The decoded view shows the current record, so the query has to stand on this row
            // before the text is read.
            form->ZQuery1.MoveTo(row);
            EXPECT_TRUE(additions.decodedView().shownText().startsWith(QString::fromUtf8(expected->firstLines)))
                << additions.decodedView().shownText().toStdString();
        }
    }
    // The find bar's buttons count by the same outcomes.
    const StatusCounts& shown = form->DBGrid1.tableModel().rowView().counts();
    EXPECT_EQ(shown.done, counts.done);
    EXPECT_EQ(shown.aborted, counts.aborted);
    EXPECT_EQ(shown.pending, counts.pending);

    // The mark's tooltip: the outcome and the first blocking message.
    EXPECT_EQ(marks.toolTip(rowOf(*form, 4)),
              QString::fromUtf8("Már bejelentve\nINVOICE_NUMBER_NOT_UNIQUE: Szöveg INVOICE_NUMBER_NOT_UNIQUE."));
    // Kod 9 was created at 12:00 and queried at 13:00, an hour later and so past the 15 minutes.
    // It has no blocking message, and the tooltip gives the delay instead.
    EXPECT_EQ(marks.toolTip(rowOf(*form, 9)), QString::fromUtf8("Feldolgozás alatt (15 percnél régebben lekérdezve)"));

    // The reader's own session: SELECTs only, each page one statement with its key as a parameter.
    const std::vector<Sent> read = readerSentSince(m);
    // With nothing logged, both checks below would pass without having looked at a statement.
    ASSERT_FALSE(read.empty());
    EXPECT_TRUE(transactionStatements(read).empty());
    for (const Sent& s : read) {
        // rfind with position 0 tests only the start of the text. Besides SELECT in either case,
        // an empty text and the DEALLOCATE of a prepared statement are let through.
        EXPECT_TRUE(s.text.empty() || s.text.rfind("SELECT", 0) == 0 || s.text.rfind("select", 0) == 0
                    || s.text.rfind("DEALLOCATE", 0) == 0)
            << s.text;
    }
    EXPECT_TRUE(seams.boxes.errors.isEmpty()) << seams.boxes.errors.join('\n').toStdString();
}

TEST_F(AnswerOutcomesTest, PagesOfAThousandKeepTheirPlaceByKod)
{
    // 2,500 answers: three pages, the later two after the last kod of the one before.
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, bizonylatszam, invoice_status, inv_stat_response)"
        " SELECT n, '" + std::string(adoszam) + "', 'SZ-' || n, 'DONE', CASE WHEN n % 2 = 0 THEN '"
        + answer(invoice(1, "ABORTED")) + "' ELSE '" + answer(invoice(1, "DONE")) + "' END"
        " FROM generate_series(1, 2500) n;");
    const auto m = mark();
    auto form = loadedForm(extras());
    waitForAnswers(*form);
    const nav::StatusMarks& marks = form->responseAdditions->marks();
    // Kods on both sides of each page's edge: 1000 ends the first page and 1001 begins the second,
    // 2000 and 2001 do the same for the next. A row skipped or shifted there would show the wrong
    // parity. All rows have the status DONE, so Aborted can only come from an answer.
    for (const int kod : {1, 2, 999, 1000, 1001, 1002, 2000, 2001, 2500}) {
        SCOPED_TRACE(kod);
        EXPECT_EQ(marks.markOf(rowOf(*form, kod)), kod % 2 == 0 ? nav::RowMark::Aborted : nav::RowMark::Done);
    }
    std::vector<std::string> keys;
    for (const Sent& s : readerSentSince(m)) {
        if (s.kind == Sent::Execute && s.text.find("LIMIT 1000") != std::string::npos)
            keys.push_back(s.parameters);
    }
    // Two keys for three pages: the first page has no kod to start after and is not among these.
    // The third brings only 500 rows, which ends the read, so no statement with 2500 follows.
    EXPECT_EQ(keys, (std::vector<std::string>{"$1 = '1000'", "$1 = '2000'"}));
    EXPECT_EQ(form->DBGrid1.tableModel().rowView().counts().aborted, 1250);
}

TEST_F(AnswerOutcomesTest, WithoutExtrasNoReaderRuns)
{
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, invoice_status, inv_stat_response) VALUES (1, 'DONE', NULL);");
    // The two other settings that deal with answers are on, to show that they do not start a
    // reader by themselves.
    ViewSettings view;
    view.StatusMarks = true;
    view.DecodedResponse = true;
    const auto m = mark();
    auto form = loadedForm(view);
    EXPECT_EQ(form->responseAdditions->answerReader(), nullptr);
    // There is no event to wait for; the pause gives a reader, if one had been started, time to
    // reach the server's log.
    QTest::qWait(200);
    EXPECT_TRUE(readerSentSince(m).empty());
    // The one session is the window's own; a reader would have added a second.
    EXPECT_EQ(sessionsOf(cluster().log().since(m), cluster().loginUser()).size(), 1u);
}

TEST_F(AnswerOutcomesTest, RefreshReadsAgainAndAFailureCostsOnlyTheDigest)
{
    // Status and answer disagree on purpose: Aborted below can only have come from the answer.
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, invoice_status, inv_stat_response) VALUES"
        " (1, 'DONE', '" + answer(invoice(1, "ABORTED")) + "');");
    auto form = loadedForm(extras());
    waitForAnswers(*form);
    const nav::StatusMarks& marks = form->responseAdditions->marks();
    EXPECT_EQ(marks.markOf(0), nav::RowMark::Aborted);
    FindBar& bar = *form->listTools1->findBar();
    EXPECT_TRUE(bar.note().isEmpty());

    // The authority's later answer, then F5: read again.
    sql("UPDATE tovra_2007_nav_szamla_kuldes SET inv_stat_response = '" + answer(invoice(1, "DONE")) + "';");
    form->listTools1->refresh();
    // Checked before any wait, so the progress note must already stand when refresh() returns.
    EXPECT_TRUE(bar.note().startsWith(QString::fromUtf8("Válaszok olvasása: ")));
    waitForAnswers(*form);
    EXPECT_EQ(marks.markOf(0), nav::RowMark::Done);
    const StatusCounts& counts = form->DBGrid1.tableModel().rowView().counts();
    EXPECT_EQ(counts.done, 1);
    EXPECT_EQ(counts.aborted, 0);

    // A table the reader cannot read: the list keeps its rows, the rows their own status.
    sql("UPDATE tovra_2007_nav_szamla_kuldes SET invoice_status = 'ABORTED';"
        "REVOKE SELECT ON tovra_2007_nav_szamla_kuldes FROM \"" + cluster().loginUser() + "\";");
    // Has to follow the REVOKE, which in PostgreSQL takes column privileges away as well. The list
    // leaves out inv_stat_response: the window's list can still be queried, while the reader's
    // statement is refused.
    sql("GRANT SELECT (kod, adoszam, letrejott_datum, letrejott_ido, query_timestamp, bizonylatszam, fej_kod,"
        " invoice_status) ON tovra_2007_nav_szamla_kuldes TO \"" + cluster().loginUser() + "\";");
    form->listTools1->refresh();
    // waitForAnswers would not do here, because it expects a digest.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->responseAdditions->answerReader()->reading(); }, 10000));
    EXPECT_TRUE(bar.note().startsWith(QString::fromUtf8("A válaszok olvasása nem sikerült: SQL Error: ")))
        << bar.note().toStdString();
    // The last answer read said DONE and the row now says ABORTED, so this mark shows that the old
    // digest is gone and the row's own status is used.
    EXPECT_EQ(marks.markOf(0), nav::RowMark::Aborted);
    EXPECT_TRUE(form->ZQuery1.Active());
}

TEST_F(AnswerOutcomesTest, StoppingEndsTheReadWithinTwoSeconds)
{
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, invoice_status, inv_stat_response) VALUES (1, 'DONE', NULL);");
    const struct {
        const char* name;
        bool silentServer; // else a table that another session holds locked
    } cases[] = {{"connecting to a server that never answers", true}, {"waiting for a locked table", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TZConnection connection;
        clusterSettings().applyTo(connection);
        SubmissionsQuery submissions(connection);
        // Opened while the connection still has the right port and the table is free; only the
        // reader is to run into the obstacle.
        submissions.ZQuery1.Open();
        SilentServer silent;
        std::unique_ptr<TableLock> lock;
        if (c.silentServer)
            connection.Port = silent.port();
        else
            lock = std::make_unique<TableLock>(cluster(), "tovra_2007_nav_szamla_kuldes", std::chrono::seconds(6));
        auto reader = std::make_unique<answers::AnswerReader>(submissions.ZQuery1);
        // Time for the reader to get as far as the silent server or the lock. It must still be
        // reading after that, or the time measured below would prove nothing.
        QTest::qWait(300);
        ASSERT_TRUE(reader->reading());
        QElapsedTimer stopping;
        stopping.start();
        // Destroying the reader is the way to stop it, so the time measured is how long the
        // destructor keeps its caller.
        reader.reset();
        EXPECT_LT(stopping.elapsed(), 2000);
    }
}

TEST_F(AnswerOutcomesTest, AnswerColumnsAreShownCopiedExportedAndSorted)
{
    // One answer with a blocking message, one without and one missing, so that each kind of cell
    // in the two columns occurs.
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, invoice_status, inv_stat_response) VALUES"
        " (1, 'DONE', '" + answer(invoice(1, "ABORTED", badReference("SZ-0"))) + "'),"
        " (2, 'DONE', '" + answer(invoice(1, "DONE")) + "'),"
        " (3, 'DONE', NULL);");
    const QString path = seams.temp.filePath(QStringLiteral("lista.csv"));
    // Answers the question for a file name in place of a dialog. It refers to path, which has to
    // outlive the export below.
    seams.seams.askSavePath = [&](QWidget*, const QString&) { return path; };
    ViewSettings view = extras();
    view.AnswerColumns = true;
    auto form = loadedForm(view);
    nav::ResponseAdditions& additions = *form->responseAdditions;
    QueryTableModel& model = form->DBGrid1.tableModel();
    // The answer columns come after the query's own fields, so the number of fields is the index
    // of the first of them.
    const int first = int(form->ZQuery1.Fields().size());
    ASSERT_EQ(model.columnCount(), first + 2);
    EXPECT_EQ(model.headerData(first, Qt::Horizontal).toString(), QString::fromUtf8("Eredmény"));
    EXPECT_EQ(model.headerData(first + 1, Qt::Horizontal).toString(), QString::fromUtf8("NAV üzenet"));
    // Reads through the model at each call, so it gives the rows in the order shown at that
    // moment.
    const auto column = [&](int col) {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.index(row, col).data().toString();
        return texts;
    };
    EXPECT_EQ(column(first), (QStringList{QString::fromUtf8("Elutasítva"), "Sikeres",
                                          QString::fromUtf8("Nincs értelmezhető válasz")}));
    EXPECT_EQ(column(first + 1), (QStringList{QString::fromUtf8("INVALID_INVOICE_REFERENCE: Szöveg INVALID_INVOICE_REFERENCE."),
                                              "", ""}));

    // Sorted by the outcome's words.
    form->listTools1->sortBy(first, Qt::DescendingOrder);
    // The new order is not yet in place when sortBy returns.
    waitForArranged(form->DBGrid1);
    // Descending by text: "Sikeres" (kod 2), "Nincs értelmezhető válasz" (kod 3), "Elutasítva"
    // (kod 1).
    EXPECT_EQ(column(0), (QStringList{"2", "3", "1"}));

    // Copied and exported with the rest, in the order shown.
    form->listTools1->copyVisibleRows();
    const QStringList copied = QApplication::clipboard()->text().split('\n');
    EXPECT_TRUE(copied[0].endsWith(QString::fromUtf8("\tEredmény\tNAV üzenet"))) << copied[0].toStdString();
    // Index 0 is the header, so index 3 is the third row shown: kod 1, the one with a message.
    EXPECT_TRUE(copied[3].endsWith(QString::fromUtf8("\tElutasítva\tINVALID_INVOICE_REFERENCE: Szöveg INVALID_INVOICE_REFERENCE.")))
        << copied[3].toStdString();
    form->listTools1->exportCsv();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines[0].endsWith(QString::fromUtf8(";Eredmény;NAV üzenet"))) << lines[0].toStdString();
    // The first row shown is kod 2. It has no message, and its line ends with the separator before
    // the empty field.
    EXPECT_TRUE(lines[1].endsWith(";Sikeres;")) << lines[1].toStdString();

    // The list's context-menu entry takes them away, and the sort by them ends.
    ASSERT_TRUE(form->DBGrid1.actions().contains(additions.answerColumnsAction()));
    EXPECT_EQ(additions.answerColumnsAction()->text(), QString::fromUtf8("Válasz oszlopai"));
    additions.answerColumnsAction()->trigger();
    // Both columns go at once, and with them the column sorted by; the rows return to the order
    // they had before sorting.
    EXPECT_EQ(model.columnCount(), first);
    EXPECT_FALSE(model.rowView().sorting().has_value());
    EXPECT_EQ(column(0), (QStringList{"1", "2", "3"}));
}
