// The answers kept from one start to the next: reused while their rows stay as they were, read
// again when they change, rebuilt when the file is damaged, in a file of the user's own.
#include "UiTest.h"

#include "cache/AnswerCache.h"
#include "db/PgHandles.h"
#include "lists/FindBar.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <atomic>
#include <thread>
#include <sys/stat.h>

namespace {

// A status answer about one invoice; a rejection's blocking message carries `code`.
std::string statusAnswer(const char* status, const char* code = nullptr)
{
    const std::string message = code ? std::string("<businessValidationMessages><validationResultCode>ERROR")
                                           + "</validationResultCode><validationErrorCode>" + code
                                           + "</validationErrorCode><message>Hiba.</message></businessValidationMessages>"
                                     : "";
    return R"('<?xml version="1.0" encoding="UTF-8"?><QueryTransactionStatusResponse )"
           R"(xmlns="http://schemas.nav.gov.hu/OSA/3.0/api" xmlns:ns2="http://schemas.nav.gov.hu/NTCA/1.0/common">)"
           R"(<ns2:result><ns2:funcCode>OK</ns2:funcCode></ns2:result><processingResults><processingResult>)"
           "<index>1</index><invoiceStatus>" + std::string(status) + "</invoiceStatus>" + message
        + "</processingResult></processingResults></QueryTransactionStatusResponse>'";
}

int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

} // namespace

class AnswerCacheTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        seams.seams.answerCacheFolder = seams.temp.filePath(QStringLiteral("cache/verolita"));
        // Six kods, one of them on two rows, and a row without one; NULL in either key column.
        sql("ALTER TABLE tovra_2007_nav_szamla_kuldes DROP CONSTRAINT tovra_2007_nav_szamla_kuldes_pkey;"
            "ALTER TABLE tovra_2007_nav_szamla_kuldes ALTER kod DROP NOT NULL;"
            "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, bizonylatszam, invoice_status, query_timestamp,"
            " inv_stat_response) VALUES"
            " (1, '11111111-2-41', 'SZ-1', 'DONE', '2024-03-01 10:00:00', " + statusAnswer("DONE") + "),"
            " (2, '11111111-2-41', 'SZ-2', 'DONE', '2024-03-01 10:00:00', " + statusAnswer("ABORTED", "INCORRECT_COUNTY_CODE") + "),"
            " (3, '11111111-2-41', 'SZ-3', 'RECEIVED', '2024-03-01 10:00:00', " + statusAnswer("PROCESSING") + "),"
            " (4, '11111111-2-41', 'SZ-4', 'DONE', NULL, " + statusAnswer("DONE") + "),"
            " (5, '11111111-2-41', 'SZ-5', NULL, '2024-03-01 10:00:00', NULL),"
            " (6, '11111111-2-41', 'SZ-6a', 'ABORTED', '2024-03-01 10:00:00', " + statusAnswer("DONE") + "),"
            " (6, '11111111-2-41', 'SZ-6b', 'ABORTED', '2024-03-01 10:00:00', " + statusAnswer("ABORTED") + "),"
            " (NULL, '11111111-2-41', 'SZ-N', 'DONE', '2024-03-01 10:00:00', " + statusAnswer("DONE") + ");");
    }

    // Opens the window with extras, its reader keeping its file as `keeping` says.
    void open(answers::AnswerReader::Keeping keeping)
    {
        form.reset();
        ViewSettings view;
        view.Extras = true;
        view.StatusMarks = true;
        form = std::make_unique<TForm1>(clusterSettings(), seams.seams, view);
        form->responseAdditions->answerReader()->setKeeping(std::move(keeping));
        form->show();
        form->onTick();
    }
    QByteArray fileBytes(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Opens the window with extras and waits for its read of the answers.
    answers::AnswerReader::Tally start()
    {
        form.reset();
        ViewSettings view;
        view.Extras = true;
        view.StatusMarks = true;
        form = loadedForm(view);
        return readerTally();
    }
    answers::AnswerReader::Tally readerTally()
    {
        answers::AnswerReader& reader = *form->responseAdditions->answerReader();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !reader.reading(); }, 10000));
        EXPECT_NE(reader.digest(), nullptr);
        EXPECT_TRUE(form->listTools1->findBar()->note().isEmpty()) << form->listTools1->findBar()->note().toStdString();
        return reader.tally();
    }
    // Each row's outcome, in the list's order.
    QStringList outcomes() const
    {
        QStringList shown;
        for (int row = 0; row < form->ZQuery1.RecordCount(); ++row)
            shown << form->responseAdditions->marks().outcomeText(row);
        return shown;
    }
    QString cacheFile() const { return form->responseAdditions->answerReader()->cacheFile(); }
    // The kods the reader asked the server for by their list, one statement each.
    std::vector<std::string> kodLists(StatementLog::Mark since)
    {
        std::vector<std::string> lists;
        for (const Sent& s : readerSentSince(since)) {
            if (s.kind == Sent::Execute && s.text.find("ANY(") != std::string::npos)
                lists.push_back(s.parameters);
        }
        return lists;
    }

    std::unique_ptr<TForm1> form;
};

TEST_F(AnswerCacheTest, AnswersAreReusedUntilTheirRowsChange)
{
    // The first start reads every answer and keeps them, in a file of the user's own.
    answers::AnswerReader::Tally tally = start();
    EXPECT_EQ(tally.fromServer, 6);
    EXPECT_EQ(tally.fromCache, 0);
    const QStringList first = outcomes();
    EXPECT_EQ(first.count(QStringLiteral("Sikeres")), 4) << first.join('|').toStdString();
    const QString file = cacheFile();
    EXPECT_TRUE(file.startsWith(seams.seams.answerCacheFolder + '/')) << file.toStdString();
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(seams.seams.answerCacheFolder), 0700);

    // The next start takes them from there: only the kod that two rows share is read again.
    auto m = mark();
    tally = start();
    EXPECT_EQ(tally.fromCache, 5);
    EXPECT_EQ(tally.fromServer, 1);
    EXPECT_EQ(outcomes(), first);
    EXPECT_EQ(kodLists(m), std::vector<std::string>{"$1 = '{6}'"});

    // A new query_timestamp, a new invoice_status: those rows are read again, on F5 too.
    sql("UPDATE tovra_2007_nav_szamla_kuldes SET query_timestamp = '2024-03-02 10:00:00', inv_stat_response = "
        + statusAnswer("DONE") + " WHERE kod = 2;"
        "UPDATE tovra_2007_nav_szamla_kuldes SET invoice_status = 'DONE', inv_stat_response = "
        + statusAnswer("DONE") + " WHERE kod = 3;");
    m = mark();
    form->listTools1->refresh();
    tally = readerTally();
    EXPECT_EQ(tally.fromCache, 3);
    EXPECT_EQ(tally.fromServer, 3);
    EXPECT_EQ(kodLists(m), std::vector<std::string>{"$1 = '{2,3,6}'"});
    EXPECT_EQ(outcomes().count(QStringLiteral("Sikeres")), 6) << outcomes().join('|').toStdString();
    // The answers' bytes received: the rows of those kods, and the shared kod's once more through
    // the pane's statement.
    const pg::Conn admin = cluster().superuserSession();
    const pg::Result bytes(PQexec(admin.get(), "SELECT (SELECT sum(octet_length(inv_stat_response))"
                                               " FROM tovra_2007_nav_szamla_kuldes WHERE kod IN (2, 3, 6))"
                                               " + (SELECT octet_length(inv_stat_response)"
                                               " FROM tovra_2007_nav_szamla_kuldes WHERE bizonylatszam = 'SZ-6a')"));
    EXPECT_EQ(std::to_string(tally.answerBytes), PQgetvalue(bytes.get(), 0, 0));
}

TEST_F(AnswerCacheTest, ADamagedOrOtherFormatFileIsBuiltAgain)
{
    start();
    const QStringList expected = outcomes();
    const QString file = cacheFile();
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray whole = kept.readAll();
    kept.close();

    const struct {
        const char* name;
        std::function<void(QByteArray&)> damage;
    } cases[] = {
        {"cut short", [](QByteArray& bytes) { bytes.chop(bytes.size() / 2); }},
        {"a byte changed inside", [](QByteArray& bytes) { bytes[bytes.size() - 40] = char(bytes[bytes.size() - 40] ^ 1); }},
        {"garbage", [](QByteArray& bytes) { bytes.fill('x'); }},
        {"empty", [](QByteArray& bytes) { bytes.clear(); }},
        {"another format", [](QByteArray& bytes) {
             qToLittleEndian<quint32>(cache::answerCacheVersion + 1, bytes.data() + bytes.indexOf('\n') + 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = whole;
        c.damage(bytes);
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(bytes);
        damaged.close();
        // Read as none: every answer from the server, and nothing to tell the user.
        answers::AnswerReader::Tally tally = start();
        EXPECT_EQ(tally.fromCache, 0);
        EXPECT_EQ(tally.fromServer, 6);
        EXPECT_EQ(outcomes(), expected);
        EXPECT_TRUE(seams.boxes.errors.isEmpty());
        // Written anew: the next start takes it.
        EXPECT_EQ(modeOf(file), 0600);
        tally = start();
        EXPECT_EQ(tally.fromCache, 5);
        EXPECT_EQ(outcomes(), expected);
    }
}

TEST_F(AnswerCacheTest, TheWindowHasTheAnswersBeforeTheFileIsWritten)
{
    // The file's writing held until the test lets it go, or for ten seconds at most.
    std::atomic<bool> go{false};
    open({1000, [&](const std::function<bool()>&) {
              QElapsedTimer held;
              held.start();
              while (!go && held.elapsed() < 10000)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }});
    answers::AnswerReader& reader = *form->responseAdditions->answerReader();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->responseAdditions->marks().digest() != nullptr; }, 5000));
    EXPECT_EQ(outcomes().count(QStringLiteral("Sikeres")), 4) << outcomes().join('|').toStdString();
    EXPECT_TRUE(reader.reading());
    EXPECT_FALSE(QFileInfo::exists(cacheFile()));
    go = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reader.reading(); }, 10000));
    EXPECT_EQ(start().fromCache, 5);
}

TEST_F(AnswerCacheTest, AWindowClosedWhileTheFileIsWrittenLeavesTheOldOne)
{
    start();
    const QString file = cacheFile();
    const QByteArray old = fileBytes(file);
    ASSERT_FALSE(old.isEmpty());
    sql("UPDATE tovra_2007_nav_szamla_kuldes SET query_timestamp = '2024-03-02 10:00:00' WHERE kod = 2;");
    // The writing gives up as soon as the window closes, and is held until then.
    open({0, [](const std::function<bool()>& stopped) {
              while (!stopped())
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }});
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->responseAdditions->marks().digest() != nullptr; }, 5000));
    form.reset();
    EXPECT_EQ(fileBytes(file), old);
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
}

TEST_F(AnswerCacheTest, WithoutExtrasNothingIsKept)
{
    ViewSettings view;
    view.StatusMarks = true;
    view.DecodedResponse = true;
    form = loadedForm(view);
    QTest::qWait(200);
    form.reset();
    EXPECT_FALSE(QFileInfo::exists(seams.seams.answerCacheFolder));
}

TEST_F(AnswerCacheTest, ChangedRowsAreReadAThousandKodsAStatement)
{
    sql("INSERT INTO tovra_2007_nav_szamla_kuldes (kod, invoice_status, query_timestamp, inv_stat_response)"
        " SELECT n, 'DONE', '2024-03-01 10:00:00', CASE WHEN n % 2 = 0 THEN " + statusAnswer("ABORTED") + " ELSE "
        + statusAnswer("DONE") + " END FROM generate_series(7, 2506) n;");
    start();
    sql("UPDATE tovra_2007_nav_szamla_kuldes SET query_timestamp = '2024-03-02 10:00:00';");
    const auto m = mark();
    const answers::AnswerReader::Tally tally = start();
    EXPECT_EQ(tally.fromServer, 2506);
    EXPECT_EQ(tally.fromCache, 0);
    std::vector<size_t> sizes;
    for (const std::string& list : kodLists(m))
        sizes.push_back(size_t(std::count(list.begin(), list.end(), ',')) + 1);
    EXPECT_EQ(sizes, (std::vector<size_t>{1000, 1000, 506}));
    const QStringList shown = outcomes();
    EXPECT_EQ(shown.count(QStringLiteral("Elutasítva")), 1251) << shown.join('|').toStdString().substr(0, 400);
}
