// Sorting a list's rows by one field's typed values; only row numbers move.
#pragma once

#include <QString>
#include <Qt>
#include <functional>
#include <vector>

class TField;

// Sorts `rows` (query rows) stably by `field`: integers as numbers, dates and times as
// such, text by the user's collation; NULLs come last in either direction.
void sortRows(std::vector<int>& rows, const TField& field, Qt::SortOrder order);

// The same by a text worked out per row, by the user's collation; empty texts come last.
void sortRowsByText(std::vector<int>& rows, const std::function<QString(int row)>& textOf, Qt::SortOrder order);
