// The cache file gives back every part of an answer and its row as written, and only under the
// key it was written with.
#include "cache/AnswerCache.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nav;

namespace {

// Fills each part of a message, with accented letters in the text, so that a part lost or wrongly
// encoded on the way shows. The two kinds also get different result codes.
ValidationMessage message(bool technical, const QString& code)
{
    ValidationMessage m;
    m.technical = technical;
    m.resultCode = technical ? QStringLiteral("CRITICAL") : QStringLiteral("WARN");
    m.errorCode = code;
    m.message = QString::fromUtf8("Üzenet ") + code;
    // Four different values, so that parts swapped between writing and reading would not compare
    // equal.
    m.pointer = {QStringLiteral("InvoiceData/invoiceNumber"), QStringLiteral("SZ-7"), QStringLiteral("3"), QStringLiteral("SZ-1")};
    return m;
}

} // namespace

TEST(AnswerCacheFile, GivesBackWhatWasWrittenUnderItsKey)
{
    SubmissionFacts facts;
    facts.kod = 42;
    facts.adoszam = QStringLiteral("11111111-2-41");
    facts.bizonylatszam = QStringLiteral("SZ-7");
    facts.date = QDate(2024, 3, 1);
    facts.time = QTime(10, 5, 7);
    facts.invoiceStatus = QStringLiteral("DONE");
    StatusAnswer answer;
    // The answer is filled for coverage, not as a likely one: an error, messages, results and a
    // reader error stand together so that each has something to lose.
    answer.kind = StatusAnswer::Kind::GeneralError;
    answer.funcCode = QStringLiteral("ERROR");
    answer.errorCode = QStringLiteral("OPERATION_FAILED");
    answer.message = QString::fromUtf8("Hibás kérés");
    answer.messages = {message(true, QStringLiteral("SCHEMA_VIOLATION"))};
    ProcessingResult first;
    first.index = QStringLiteral("1");
    first.batchIndex = QStringLiteral("2");
    first.invoiceStatus = QStringLiteral("ABORTED");
    first.messages = {message(false, QStringLiteral("INVOICE_NUMBER_NOT_UNIQUE")), message(false, QStringLiteral("X"))};
    // Larger than 32 bits can hold (4294967295 at most), so a size narrowed on writing or reading
    // would come back different.
    first.originalRequestBytes = 123456789012;
    // Leaves the batch index, the messages and the request size unset. These must come back empty
    // or absent, and must not take over what the first result had.
    ProcessingResult second;
    second.index = QStringLiteral("2");
    second.invoiceStatus = QStringLiteral("DONE");
    answer.results = {first, second};
    answer.readerError = QStringLiteral("hiba");
    answer.line = 3;
    answer.column = 17;
    SubmissionFacts nulls; // a row of NULLs, with a missing answer
    nulls.kod = -7;

    QTemporaryDir folder;
    // The folder "sub" does not exist yet, so the writer has to create it for the commit to
    // succeed.
    const QString path = folder.filePath(QStringLiteral("sub/answers.cache"));
    cache::AnswerCacheWriter writer(path);
    writer.add("k1", facts, answer);
    writer.add("k2", nulls, missingStatusAnswer());
    QString error;
    // The file is read only after a successful commit; the error text is printed if there was
    // none.
    ASSERT_TRUE(writer.commit(error)) << error.toStdString();
    const cache::StoredAnswers stored = cache::readAnswerCache(path);
    ASSERT_EQ(stored.size(), 2);

    // Both halves must match. Row 42 exists but was written under k1, and k1 exists but not for
    // row 43, so neither lookup may find anything.
    EXPECT_FALSE(stored.find(42, "k2"));
    EXPECT_FALSE(stored.find(43, "k1"));
    const std::optional<cache::CachedAnswer> read = stored.find(42, "k1");
    // Stops the test here if nothing was found, since the lines below dereference the optional.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->facts.kod, 42);
    EXPECT_EQ(read->facts.adoszam, facts.adoszam);
    EXPECT_EQ(read->facts.bizonylatszam, facts.bizonylatszam);
    EXPECT_EQ(read->facts.date, facts.date);
    EXPECT_EQ(read->facts.time, facts.time);
    EXPECT_EQ(read->facts.invoiceStatus, facts.invoiceStatus);
    const StatusAnswer& back = read->answer;
    EXPECT_EQ(back.kind, answer.kind);
    EXPECT_EQ(back.funcCode, answer.funcCode);
    EXPECT_EQ(back.errorCode, answer.errorCode);
    EXPECT_EQ(back.message, answer.message);
    EXPECT_EQ(back.messages, answer.messages);
    // Checked before the loop, which indexes both results.
    ASSERT_EQ(back.results.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.results[i].index, answer.results[i].index);
        EXPECT_EQ(back.results[i].batchIndex, answer.results[i].batchIndex);
        EXPECT_EQ(back.results[i].invoiceStatus, answer.results[i].invoiceStatus);
        EXPECT_EQ(back.results[i].messages, answer.results[i].messages);
        EXPECT_EQ(back.results[i].originalRequestBytes, answer.results[i].originalRequestBytes);
    }
    EXPECT_EQ(back.readerError, answer.readerError);
    EXPECT_EQ(back.line, answer.line);
    EXPECT_EQ(back.column, answer.column);

    // The NULL row is found by its negative kod. Its missing date and time must read back as
    // invalid ones, not as some default day or midnight.
    const std::optional<cache::CachedAnswer> empty = stored.find(-7, "k2");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->facts.date.isValid());
    EXPECT_FALSE(empty->facts.time.isValid());
    EXPECT_TRUE(empty->facts.adoszam.isEmpty());
    EXPECT_EQ(empty->answer.kind, StatusAnswer::Kind::NotAnAnswer);
    EXPECT_TRUE(empty->answer.results.empty());
}

TEST(AnswerCacheFile, IsNamedByItsServerWithoutSayingWhich)
{
    // The name must hide the host and the database yet still depend on them. Changing only the
    // port or only the database gives another file, while the same three values give the same name
    // again, so a later run finds its cache.
    const QString name = cache::answerCacheFileName("db.example.hu", 5432, "Varholm_Data");
    EXPECT_TRUE(name.startsWith(QStringLiteral("answers-")));
    EXPECT_FALSE(name.contains(QStringLiteral("example")));
    EXPECT_FALSE(name.contains(QStringLiteral("Varholm")));
    EXPECT_NE(name, cache::answerCacheFileName("db.example.hu", 5433, "Varholm_Data"));
    EXPECT_NE(name, cache::answerCacheFileName("db.example.hu", 5432, "Other"));
    EXPECT_EQ(name, cache::answerCacheFileName("db.example.hu", 5432, "Varholm_Data"));
}
