/*
 * Runs a query's SQL over the shared connection and keeps its rows, the current row and the
 * parties that follow them. Open lets the connection check run, executes the statement, binds the
 * fields to the result and only then takes the result over, so Active() turns true once binding
 * has succeeded. Row moves all pass through setRow, which limits the row and tells listeners
 * before AfterScroll. Statements with parameters are prepared once per server session and reused
 * until the session id changes.
 */
#include "db/TZQuery.h"

#include "db/ConnectionCheck.h"
#include "db/DbError.h"
#include "db/Fields.h"
#include "db/SqlText.h"
#include "db/TZConnection.h"

#include <QByteArray>
#include <algorithm>

void TParam::setAsInteger(int value)
{
    m_text = std::to_string(value);
    m_array = false;
}

void TParam::setAsIntegers(const std::vector<int>& values)
{
    // The size test puts a comma before every number but the first: {1, -2} gives "{1,-2}". An
    // empty list gives "{}", an array without elements, and not NULL.
    std::string text = "{";
    for (const int value : values)
        text += (text.size() > 1 ? "," : "") + std::to_string(value);
    m_text = text + "}";
    m_array = true;
}

// Needs a value: text() dereferences the optional, so execute asks isNull() first.
std::string TParam::literal() const { return m_array ? "'" + text() + "'" : text(); }

TZQuery::TZQuery(TZConnection& connection, std::string name, std::vector<std::string> sqlLines)
    : m_connection(connection), m_name(std::move(name)), m_sql(std::move(sqlLines))
{
    for (const std::string& p : sqltext::parameterNames(statementText()))
        m_params.emplace_back(p);
    m_connection.attach(this);
}

TZQuery::~TZQuery()
{
    // Closing comes first, so listeners hear of it while the query is still whole and attached.
    Close();
    m_connection.detach(this);
}

std::string TZQuery::statementText() const
{
    std::string text;
    for (const std::string& line : m_sql)
        text += line + "\r\n";
    return text;
}

int TZQuery::RecordCount() const { return m_result ? PQntuples(m_result.get()) : 0; }

void TZQuery::Open()
{
    // An open query is not run again; fresh rows need Close first.
    if (Active())
        return;
    if (ConnectionCheck* check = m_connection.connectionCheck())
        check->PingServerAndReconnect(*this);
    // Held locally until every field is bound. If a bind throws, all fields are unbound and
    // m_result stays null, so the query remains closed and no listener is told.
    pg::Result result = execute();
    try {
        for (TField* field : m_fields)
            field->bind(result.get());
    } catch (...) {
        for (TField* field : m_fields)
            field->unbind();
        throw;
    }
    m_result = std::move(result);
    m_row = RecordCount() > 0 ? 0 : -1;
    notifyOpenedOrClosed();
    if (m_row >= 0 && AfterScroll)
        AfterScroll(*this);
}

pg::Result TZQuery::execute()
{
    pg::Result result;
    if (m_params.empty()) {
        result = m_connection.exec(statementText());
    } else {
        // Connecting comes before the comparison because sessionId() has to be that of the session
        // the statement will run on. Something prepared under session 3 is prepared anew once the
        // id is 4.
        m_connection.Connect();
        if (!m_prepared || m_prepared->session != m_connection.sessionId()) {
            std::string text = sqltext::oneLine(statementText());
            std::string name;
            bool asText = m_connection.serverMajorVersion() < 8;
            if (!asText) {
                name = m_connection.newStatementName(m_name);
                asText = !m_connection.prepare(name, text, int(m_params.size()));
            }
            // A refusal is remembered as well: with asText set, later opens in this session write
            // the values into the text without trying to prepare again.
            m_prepared = Prepared{asText ? text : name, m_connection.sessionId(), asText};
        }
        std::vector<std::optional<std::string>> values;
        for (const TParam& p : m_params) {
            if (!p.isNull())
                values.push_back(m_prepared->asText ? p.literal() : p.text());
            else
                values.push_back(std::nullopt);
        }
        result = m_prepared->asText ? m_connection.exec(sqltext::withValues(m_prepared->name, values))
                                    : m_connection.execPrepared(m_prepared->name, values);
    }
    // A failure libpq gave no message for raises nothing: the fields then find no column.
    if (!result)
        result.reset(PQmakeEmptyPGresult(nullptr, PGRES_EMPTY_QUERY));
    return result;
}

void TZQuery::Close()
{
    if (!Active())
        return;
    // The fields were bound to the raw result pointer, so they let go of it before the result is
    // freed.
    for (TField* field : m_fields)
        field->unbind();
    m_result.reset();
    m_row = -1;
    notifyOpenedOrClosed();
}

void TZQuery::setRow(int row)
{
    // Also guards the clamp below, whose upper bound would be -1 without rows.
    if (!Active() || RecordCount() == 0)
        return;
    // With 10 rows and row 8 current, MoveBy(5) asks for 13 and lands on 9. Next on the last row
    // therefore changes nothing and tells no one.
    row = std::clamp(row, 0, RecordCount() - 1);
    if (row == m_row)
        return;
    m_row = row;
    // Goes through a copy, so a listener may add or remove listeners during its call without
    // upsetting the loop.
    for (QueryListener* l : std::vector<QueryListener*>(m_listeners))
        l->queryRowChanged(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void TZQuery::First() { setRow(0); }
void TZQuery::Next() { setRow(m_row + 1); }
void TZQuery::Prior() { setRow(m_row - 1); }
void TZQuery::Last() { setRow(RecordCount() - 1); }
void TZQuery::MoveBy(int distance) { setRow(m_row + distance); }
void TZQuery::MoveTo(int row) { setRow(row); }

TField& TZQuery::FieldByName(std::string_view name) const
{
    for (TField* field : m_fields) {
        if (sameName(field->FieldName(), name))
            return *field;
    }
    throw DbError(m_name + ": Field '" + std::string(name) + "' not found");
}

TParam& TZQuery::ParamByName(std::string_view name)
{
    for (TParam& param : m_params) {
        if (sameName(param.Name(), name))
            return param;
    }
    throw DbError(m_name + ": Parameter '" + std::string(name) + "' not found");
}

void TZQuery::addListener(QueryListener* listener) { m_listeners.push_back(listener); }

void TZQuery::removeListener(QueryListener* listener)
{
    // Removes every entry for this listener, even if it was added more than once.
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void TZQuery::removeField(TField* field) { m_fields.erase(std::remove(m_fields.begin(), m_fields.end(), field), m_fields.end()); }

void TZQuery::notifyOpenedOrClosed()
{
    for (QueryListener* l : std::vector<QueryListener*>(m_listeners))
        l->queryOpenedOrClosed(*this);
}
