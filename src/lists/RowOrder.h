// Sorting a list's rows by one field's typed values; only row numbers move.
#pragma once

#include <Qt>
#include <vector>

class TField;

// Sorts `rows` (query rows) stably by `field`: integers as numbers, dates and times as
// such, text by the user's collation; NULLs come last in either direction.
void sortRows(std::vector<int>& rows, const TField& field, Qt::SortOrder order);
