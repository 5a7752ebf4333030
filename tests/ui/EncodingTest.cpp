// Text from databases in other encodings than the desktop's, in the lists and the panes.
#include "UiTest.h"

#include "rows/CsvExport.h"

#include <QBuffer>

using EncodingTest = UiTest;

// A LATIN2 database, the usual legacy one of Hungarian data, is converted by the server; a
// SQL_ASCII one has no encoding of its own, so the bytes it was given arrive as they are.
TEST_F(EncodingTest, AccentedLettersShowInListsAndPanesWhateverTheDatabasesEncoding)
{
    const QString name = QString::fromUtf8("Árvíztűrő Tükörfúrógép Kft.");
    const QString response = QString::fromUtf8("<üzenet>Érvénytelen ő és ű</üzenet>");
    const QString error = QString::fromUtf8("Első sor\nMásodik sor: ÁÉÍÓÖŐÚÜŰ");
    for (const char* encoding : {"LATIN2", "SQL_ASCII"}) {
        SCOPED_TRACE(encoding);
        const std::string database = std::string("Varholm_") + encoding;
        cluster().createDatabase(database, encoding);
        cluster().superuserExec(
            "INSERT INTO tovra_2007_kliens_info (adoszam, nev) VALUES ('1', " + sqlLiteral(name.toStdString()) + ");"
            "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, inv_stat_response) VALUES (1, '1', "
                + sqlLiteral(response.toStdString()) + ");"
            "INSERT INTO tovra_2007_nav_hiba (kod, nev, hiba) VALUES (1, " + sqlLiteral(name.toStdString()) + ", "
                + sqlLiteral(error.toStdString()) + ");",
            database);
        ConnectionSettings settings = clusterSettings();
        settings.Database = database;
        auto form = makeForm(settings);
        form->onTick();

        EXPECT_EQ(form->DBGrid1.model()->index(0, 8).data().toString(), name);
        EXPECT_EQ(form->DBMemo1.toPlainText(), response);
        EXPECT_EQ(form->DBGrid2.model()->index(0, 3).data().toString(), name);
        EXPECT_EQ(form->DBMemo2.toPlainText(), error);
        EXPECT_TRUE(seams.boxes.errors.isEmpty()) << seams.boxes.errors.join('\n').toStdString();
    }
}

// Bytes that are not UTF-8, which only a SQL_ASCII database keeps, show as Qt decodes them:
// each bad byte a replacement character, and nothing around it lost.
TEST_F(EncodingTest, BytesThatAreNotUtf8ShowAsReplacementCharacters)
{
    const std::string database = "Varholm_bytes";
    cluster().createDatabase(database, "SQL_ASCII");
    cluster().superuserExec("INSERT INTO tovra_2007_kliens_info (adoszam, nev) VALUES ('1', E'Hib\\xe1s n\\xe9v');"
                            "INSERT INTO tovra_2007_nav_szamla_kuldes (kod, adoszam, inv_stat_response)"
                            " VALUES (1, '1', E'<a>\\xf5\\xff\\xc3</a>');",
                            database);
    ConnectionSettings settings = clusterSettings();
    settings.Database = database;
    auto form = makeForm(settings);
    form->onTick();

    EXPECT_EQ(form->DBGrid1.model()->index(0, 8).data().toString(), QString::fromUtf8("Hib\xe1s n\xe9v"));
    EXPECT_EQ(form->DBMemo1.toPlainText(), QString::fromUtf8("<a>\xf5\xff\xc3</a>"));
    EXPECT_TRUE(form->DBMemo1.toPlainText().contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(seams.boxes.errors.isEmpty()) << seams.boxes.errors.join('\n').toStdString();

    // The CSV holds what the list shows, as valid UTF-8.
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    ASSERT_EQ(writeCsv(csv, form->ZQuery1, form->DBGrid1.tableModel().rowView(), {0, 8}).outcome, ExportResult::Written);
    EXPECT_TRUE(QByteArrayView(csv.data()).isValidUtf8());
    const QString shown = form->DBGrid1.model()->index(0, 8).data().toString();
    EXPECT_EQ(csv.data(), "\xEF\xBB\xBFkod;nev\r\n1;" + shown.toUtf8() + "\r\n");
}
