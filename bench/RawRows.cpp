/*
 * Sorts and filters a PGresult without touching it: both functions return row numbers, in the form
 * that ResultModel::setOrder takes.
 */
#include "RawRows.h"

#include <algorithm>
#include <cstring>
#include <string>

std::vector<int> sortedRows(const PGresult* result, int column, bool ascending)
{
    struct Keyed {
        // An offset into `keys`, not a pointer, because the string may move as it grows.
        size_t key;
        int row;
    };
    const int rows = PQntuples(result);
    std::string keys;
    std::vector<Keyed> keyed(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        const char* value = PQgetvalue(result, row, column);
        const size_t at = keys.size();
        // A first guess: a value of 10 bytes gets 56. If the key is longer, strxfrm returns the
        // length needed and a second call writes it.
        size_t room = 4 * size_t(PQgetlength(result, row, column)) + 16;
        keys.resize(at + room);
        size_t length = std::strxfrm(&keys[at], value, room);
        if (length >= room) {
            keys.resize(at + length + 1);
            std::strxfrm(&keys[at], value, length + 1);
        }
        keys.resize(at + length + 1);
        keyed[size_t(row)] = {at, row};
    }
    // Descending order swaps the comparison instead of reversing the result, so equal keys keep
    // the server's order both ways.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        const int c = std::strcmp(keys.data() + a.key, keys.data() + b.key);
        return ascending ? c < 0 : c > 0;
    });
    std::vector<int> order;
    order.reserve(keyed.size());
    for (const Keyed& k : keyed)
        order.push_back(k.row);
    return order;
}

std::vector<int> rowsHolding(const PGresult* result, const std::vector<int>& columns, const char* text)
{
    std::vector<int> found;
    for (int row = 0, rows = PQntuples(result); row < rows; ++row) {
        for (int column : columns) {
            // Nulls are tested apart, as libpq gives them as empty strings, which an empty search
            // text would match.
            if (!PQgetisnull(result, row, column) && strcasestr(PQgetvalue(result, row, column), text)) {
                found.push_back(row);
                break;
            }
        }
    }
    return found;
}
