// Turning a statement with named parameters into what the server takes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sqltext {

// The names of the ":name" parameters, in order of first appearance.
std::vector<std::string> parameterNames(const std::string& sql);

// One line: comments dropped, whitespace runs as one space, trimmed, the n-th distinct
// ":name" written as "$n". Quoted text and "::" casts are left alone.
std::string oneLine(const std::string& sql);

// `sql` from oneLine() with "$n" replaced by values[n-1] (NULL when unset), for servers that
// cannot take the statement prepared. The values are integers' digits or a quoted array of
// them, never outside text.
std::string withValues(const std::string& sql, const std::vector<std::optional<std::string>>& values);

} // namespace sqltext
