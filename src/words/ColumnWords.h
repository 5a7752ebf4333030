// The lists' column titles and stored codes in words, kept in one table.
#pragma once

class TZQuery;

// Gives the query's fields their titles in words, and the fields that store codes the
// words of their values.
void useColumnWords(TZQuery& query);
