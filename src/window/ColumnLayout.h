// A list's column widths, order and sort, by the columns' names, so that they survive a
// reload and a new run even when the columns come in another order.
#pragma once

#include "state/WindowState.h"

class TDBGrid;

// The list must show its query's columns: open, or closed a moment ago and not yet reset.
ListLayout layoutOf(const TDBGrid& list);
// Widths and order; columns the layout does not name stay as they are.
void applyLayout(TDBGrid& list, const ListLayout& layout);
// The column the layout's sort names, or -1.
int sortColumnOf(const TDBGrid& list, const ListLayout& layout);
// Every column's width times `factor`.
void scaleWidths(TDBGrid& list, double factor);
