// Owning handles for libpq objects: every PGconn and PGresult is released exactly once.
#pragma once

#include <libpq-fe.h>
#include <memory>

namespace pg {

struct ConnDeleter {
    void operator()(PGconn* c) const noexcept { PQfinish(c); }
};
struct ResultDeleter {
    void operator()(PGresult* r) const noexcept { PQclear(r); }
};

// PQfinish is needed even after a failed connect, so a bad handle is owned too.
using Conn = std::unique_ptr<PGconn, ConnDeleter>;
using Result = std::unique_ptr<PGresult, ResultDeleter>;

} // namespace pg
