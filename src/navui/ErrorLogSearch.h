// The error log's find bar finds an entry by a word of its whole text too, which the list
// does not show: the texts are read in the background, the progress shown in the bar.
#pragma once

#include "answers/ErrorTextReader.h"

class FindBar;
class TDBGrid;
class TZQuery;

namespace nav {

class ErrorLogSearch {
public:
    // `list` shows `errorLog`; `bar` is its find bar.
    ErrorLogSearch(TZQuery& errorLog, TDBGrid& list, FindBar& bar);

    answers::ErrorTextReader& reader() { return m_reader; }

private:
    answers::ErrorTextReader m_reader;
};

} // namespace nav
