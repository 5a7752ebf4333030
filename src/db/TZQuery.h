// A named SQL statement with its parameters, declared fields and the rows of its last run.
#pragma once

#include "db/PgHandles.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TZConnection;
class TField;
class TZQuery;

// A statement parameter: NULL until a value is set.
class TParam {
public:
    explicit TParam(std::string name) : m_name(std::move(name)) {}
    const std::string& Name() const { return m_name; }
    void setAsInteger(int value);
    // An array of integers, for "= ANY(CAST(:name AS integer[]))".
    void setAsIntegers(const std::vector<int>& values);
    bool isNull() const { return !m_text; }
    // The value as sent beside a prepared statement: decimal digits with "-" before a
    // negative value, an array as "{1,-2}".
    const std::string& text() const { return *m_text; }
    // The value as written into a statement's text: the same, an array quoted.
    std::string literal() const;

private:
    std::string m_name;
    std::optional<std::string> m_text;
    bool m_array = false;
};

// Views follow a query through this; the calls come after the state has changed.
class QueryListener {
public:
    virtual ~QueryListener() = default;
    virtual void queryOpenedOrClosed(TZQuery& query) = 0;
    virtual void queryRowChanged(TZQuery& query) = 0;
};

class TZQuery {
public:
    TZQuery(TZConnection& connection, std::string name, std::vector<std::string> sqlLines);
    ~TZQuery();
    TZQuery(const TZQuery&) = delete;
    TZQuery& operator=(const TZQuery&) = delete;

    const std::string& Name() const { return m_name; }
    TZConnection& Connection() const { return m_connection; }
    const std::vector<std::string>& SQL() const { return m_sql; }
    // The lines, each followed by CR LF.
    std::string statementText() const;

    // Settings of the connection check that runs before every open.
    bool PingServerBeforeOpen = true;
    int PingServerTimeout = 30; // seconds

    std::function<void(TZQuery&)> AfterScroll;

    void Open();
    void Close();
    bool Active() const { return m_result != nullptr; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    int RecNo() const { return m_row; } // 0-based; -1 when there is no current row

    void First();
    void Next();
    void Prior();
    void Last();
    void MoveBy(int distance);
    void MoveTo(int row);

    TField& FieldByName(std::string_view name) const;
    TParam& ParamByName(std::string_view name);
    const std::vector<TField*>& Fields() const { return m_fields; }
    const std::vector<TParam>& Params() const { return m_params; }

    void addListener(QueryListener* listener);
    void removeListener(QueryListener* listener);

    // The rows of the open query (nullptr when closed).
    const PGresult* result() const { return m_result.get(); }

    // --- for fields and the connection -------------------------------------
    void addField(TField* field) { m_fields.push_back(field); }
    void removeField(TField* field);
    // Forgets the prepared statement; the connection deallocates its name.
    void releasePrepared() { m_prepared.reset(); }

private:
    struct Prepared {
        std::string name;        // the one-line text instead when asText
        std::uint64_t session;   // the server session it was prepared on
        bool asText;             // the server could not take it prepared: values go into the text
    };
    pg::Result execute();
    void setRow(int row);
    void notifyOpenedOrClosed();

    TZConnection& m_connection;
    std::string m_name;
    std::vector<std::string> m_sql;
    std::vector<TParam> m_params;
    std::vector<TField*> m_fields;
    std::vector<QueryListener*> m_listeners;
    std::optional<Prepared> m_prepared;
    pg::Result m_result;
    int m_row = -1;
};
