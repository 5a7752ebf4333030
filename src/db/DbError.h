// Errors of the database layer; their messages are the texts the user sees.
#pragma once

#include <stdexcept>
#include <string>

// Messages are bytes in the display's 8-bit encoding, like all text from the server.
class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& message) : std::runtime_error(message) {}
    // Shown in the fatal-error box as the error's kind.
    virtual const char* kindName() const noexcept { return "DbError"; }
};

// A failure reported by the server or libpq: "SQL Error: ..." with the SQLSTATE when known.
class SqlError : public DbError {
public:
    SqlError(const std::string& message, std::string sqlState)
        : DbError(message), m_sqlState(std::move(sqlState)) {}
    const std::string& sqlState() const noexcept { return m_sqlState; }
    const char* kindName() const noexcept override { return "SqlError"; }

private:
    std::string m_sqlState;
};

// The reconnect cycle ended without a connection.
class EPingServerError : public DbError {
public:
    EPingServerError() : DbError("PingServer error!") {}
    const char* kindName() const noexcept override { return "EPingServerError"; }
};

// The program was asked to stop while it waited for the server. Not an error: the edges let
// it pass without a box, and the event loop then ends the run.
class StopRequested : public std::runtime_error {
public:
    StopRequested() : std::runtime_error("Stop requested") {}
};
