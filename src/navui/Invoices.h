// The submissions list by invoice: its rows grouped by tax number and invoice number, each
// group in the order of (letrejott_datum, letrejott_ido, kod), for the "Bejelentetlen" button.
#pragma once

#include <functional>
#include <vector>

class TZQuery;

namespace nav {

// Per row of the open `submissions`: whether it is the latest row of an invoice none of whose
// rows `reported`. Of rows equal in that order the later in the list counts as the later one;
// NULLs come last, as the server sorts them. A row without an invoice number is an invoice of
// its own: nothing tells which others it repeats.
std::vector<bool> latestUnreported(const TZQuery& submissions, const std::function<bool(int row)>& reported);

} // namespace nav
