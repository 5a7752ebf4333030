// The CSV lines of any cell values: valid UTF-8, one line per row with a field per column, each
// reading back as the text the list shows (line breaks kept, where the list shows blanks).
#include "db/Fields.h"
#include "db/PgHandles.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "FuzzCheck.h"
#include "rows/CellText.h"
#include "rows/CsvExport.h"

#include <QByteArrayView>
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The fields of one CSV line up to its CR LF, unquoted; `at` moves past the line. Checks that
// a field is quoted exactly when it has to be.
std::vector<std::string> readLine(const std::string& text, size_t& at)
{
    std::vector<std::string> fields(1);
    for (;;) {
        FUZZ_CHECK(at < text.size());
        std::string& field = fields.back();
        if (text[at] == '"') {
            for (++at;; ++at) {
                FUZZ_CHECK(at < text.size());
                if (text[at] == '"') {
                    if (at + 1 < text.size() && text[at + 1] == '"')
                        ++at;
                    else
                        break;
                }
                field += text[at];
            }
            ++at;
            const bool needed = !field.empty() && (field.front() == ' ' || field.back() == ' ' || field.front() == '\t'
                || field.back() == '\t' || field.find_first_of(";\"\r\n") != std::string::npos);
            FUZZ_CHECK(needed);
        } else {
            while (at < text.size() && text[at] != ';' && text[at] != '\r' && text[at] != '"')
                field += text[at++];
            FUZZ_CHECK(field.find('\n') == std::string::npos);
        }
        FUZZ_CHECK(at < text.size());
        if (text[at] == ';') {
            ++at;
            fields.emplace_back();
            continue;
        }
        FUZZ_CHECK(text.compare(at, 2, "\r\n") == 0);
        at += 2;
        return fields;
    }
}

// What a cell shows on one line, from the CSV's text of it.
QString asShown(const std::string& field)
{
    QString text = QString::fromUtf8(field);
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    TZConnection connection;
    TZQuery query(connection, "Q", {"SELECT 1"});
    TIntegerField integer(query, "kod");
    TStringField string(query, "nev", {input.ConsumeIntegralInRange(1, 40)});
    TBlobField memo(query, "hiba");
    TBlobField bytea(query, "nyers");
    TDateField date(query, "datum");
    TTimeField time(query, "ido");
    TDateTimeField stamp(query, "idopont");
    const std::vector<const TField*> fields{&integer, &string, &memo, &bytea, &date, &time, &stamp};
    // int4, varchar(100), text, bytea, date, time, timestamp
    const Oid types[] = {23, 1043, 25, 17, 1082, 1083, 1114};
    const int typmods[] = {-1, 4 + 100, -1, -1, -1, -1, -1};

    std::vector<std::string> names;
    for (const TField* field : fields)
        names.push_back(field->FieldName());
    std::vector<PGresAttDesc> columns(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        columns[i] = {const_cast<char*>(names[i].c_str()), 0, 0, 0, types[i], -1, typmods[i]};
    const pg::Result result(PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK));
    FUZZ_CHECK(PQsetResultAttrs(result.get(), int(columns.size()), columns.data()));
    const int rows = input.ConsumeIntegralInRange(0, 4);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < int(fields.size()); ++column) {
            std::string value = column == 0 ? std::to_string(input.ConsumeIntegral<std::int32_t>())
                                            : input.ConsumeRandomLengthString(200);
            value.erase(std::remove(value.begin(), value.end(), '\0'), value.end()); // no text holds one
            const bool null = column > 0 && input.ConsumeBool();
            FUZZ_CHECK(PQsetvalue(result.get(), row, column, null ? nullptr : value.data(), null ? -1 : int(value.size())));
        }
    }
    for (TField* field : query.Fields())
        field->bind(result.get());

    const CsvLines lines(fields);
    std::string text;
    lines.appendTitles(text);
    for (int row = 0; row < rows; ++row)
        lines.appendRow(text, row);
    FUZZ_CHECK(QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8());

    size_t at = 0;
    FUZZ_CHECK(readLine(text, at) == names);
    const DisplayFormats formats{QStringLiteral("yyyy.MM.dd."), QStringLiteral("H:mm:ss")};
    for (int row = 0; row < rows; ++row) {
        const std::vector<std::string> written = readLine(text, at);
        FUZZ_CHECK(written.size() == fields.size());
        for (size_t i = 0; i < 4; ++i) { // dates and times are written in ISO form, not as shown
            if (fields[i]->kind() == FieldKind::String)
                FUZZ_CHECK(asShown(written[i]) == cellText(*fields[i], row, formats));
            else
                FUZZ_CHECK(QString::fromUtf8(written[i]) == cellText(*fields[i], row, formats));
        }
    }
    FUZZ_CHECK(at == text.size());
    for (TField* field : query.Fields())
        field->unbind();
    return 0;
}
