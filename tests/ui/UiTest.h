// The main window against a real server, with boxes that record instead of blocking.
#pragma once

#include "app/AppSeams.h"
#include "app/Unit1.h"
#include "ClusterTest.h"
#include "FakeClock.h"

#include <QStringList>
#include <QTest>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// Keeps what would have been shown. `whileOpen` runs as if during the box's own loop.
class RecordingErrorBoxes : public ErrorBoxes {
public:
    void showError(const QString& message) override
    {
        errors << message;
        if (whileOpen)
            whileOpen();
    }
    void showFatal(const QString& kind, const QString& message) override { fatals << kind + ": " + message; }

    QStringList errors;
    QStringList fatals;
    std::function<void()> whileOpen;
};

// Seams of a test run: recording boxes, a fake clock, the check's log in a temp folder.
struct TestSeams {
    QTemporaryDir temp;
    FakeClock clock;
    RecordingErrorBoxes boxes;
    ConnectionCheck check{clock, ConnectionLog(temp.filePath("verolita.TMP"), "ZConnection1_debug.txt")};
    AppSeams seams{boxes, check, defaultMemoCapacity, &clock};
};

// Waits until a filter or a sort asked for has been applied to the list.
inline void waitForArranged(TDBGrid& grid)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return !grid.tableModel().arranging(); }));
}

class UiTest : public ClusterTest {
protected:
    std::unique_ptr<TForm1> makeForm() { return makeForm(clusterSettings()); }
    std::unique_ptr<TForm1> makeForm(const ConnectionSettings& settings)
    {
        return std::make_unique<TForm1>(settings, seams.seams);
    }

    // A shown, active window with both lists loaded, as after the first tick.
    std::unique_ptr<TForm1> activeLoadedForm(const ViewSettings& view = ViewSettings())
    {
        auto form = std::make_unique<TForm1>(clusterSettings(), seams.seams, view);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->onTick();
        // With extras the answers are read in the background: the rows' outcomes are final
        // once that read has ended.
        if (answers::AnswerReader* reader = form->responseAdditions ? form->responseAdditions->answerReader() : nullptr) {
            EXPECT_TRUE(QTest::qWaitFor([reader] { return !reader->reading(); }, 10000));
        }
        if (form->errorLogSearch) {
            answers::ErrorTextReader& reader = form->errorLogSearch->reader();
            EXPECT_TRUE(QTest::qWaitFor([&reader] { return !reader.reading(); }, 10000));
        }
        return form;
    }

    // The same with the focus in the submissions list, where the additions' keys are tried.
    std::unique_ptr<TForm1> loadedForm(const ViewSettings& view)
    {
        auto form = activeLoadedForm(view);
        form->DBGrid1.setFocus();
        return form;
    }

    // A few submissions, clients and error-log entries with texts.
    void seedRows()
    {
        sql("INSERT INTO tovra_2007_kliens_info (adoszam, nev) VALUES ('12345678-2-41', 'Kovács és Társa Kft.');"
            "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, letrejott_datum, letrejott_ido, query_timestamp,"
            " bizonylatszam, fej_kod, invoice_status, inv_stat_response) VALUES"
            " (1, '12345678-2-41', '2024-03-05', '14:07:09', '2024-03-05 00:00:00', 'SZ-2024/001', 12345, 'DONE',"
            "  E'<a>\\n<b/>\\n</a>'),"
            " (2, NULL, NULL, NULL, '2024-03-05 00:00:01', NULL, -5, NULL, NULL);"
            "INSERT INTO tovra_2007_nav_hiba (kod, adoszam, esemeny_timestamp, nev, hiba) VALUES"
            " (7, '12345678-2-41', '2024-03-06 08:30:00', 'Kovács és Társa Kft.', E'Első sor\\r\\nMásodik sor'),"
            " (8, NULL, NULL, NULL, NULL);");
    }

    TestSeams seams;
};

// What the program ran, in order, as short names: "bytea", "errorlog", "errortext 7",
// "submissions", "response 1", "DEALLOCATE ...". Pings and the version query are left out.
std::vector<std::string> steps(const std::vector<Sent>& sent);
