// A plain program's work on a PGresult's rows, the baselines of the list's sort and filter.
#pragma once

#include <libpq-fe.h>

#include <vector>

// The rows ordered by `column` as a plain program sorts them: each value's collation key
// (strxfrm) made once, the keys sorted with std::stable_sort.
std::vector<int> sortedRows(const PGresult* result, int column, bool ascending);
// The rows with a value in `columns` that holds `text`, case ignored (strcasestr).
std::vector<int> rowsHolding(const PGresult* result, const std::vector<int>& columns, const char* text);
