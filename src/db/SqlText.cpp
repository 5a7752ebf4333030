/*
 * Rewrites SQL text in a single pass, without parsing it. One scanner recognises quotes, comments,
 * casts and parameters; its callers differ only in what they put in a parameter's place. Names are
 * numbered by first appearance, so position n in parameterNames() matches "$n" in oneLine() and
 * values[n-1] in withValues().
 */
#include "db/SqlText.h"

#include <algorithm>
#include <cctype>

namespace sqltext {
namespace {

// The cast matters: a negative char, such as a byte of UTF-8 text, is undefined behaviour in these
// calls.
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Walks the statement once; `onParam` gets each ":name", and the rest is copied to `out`
// with comments dropped and whitespace runs collapsed.
template <class OnParam>
std::string scan(const std::string& sql, OnParam onParam)
{
    std::string out;
    bool pendingSpace = false;
    // A gap is only noted when met and written before the next piece, so leading and trailing
    // blanks vanish.
    auto put = [&](const std::string& piece) {
        if (pendingSpace && !out.empty())
            out += ' ';
        pendingSpace = false;
        out += piece;
    };
    size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        if (space(c)) {
            pendingSpace = true;
            ++i;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            i = sql.find('\n', i);
            i = i == std::string::npos ? sql.size() : i;
            pendingSpace = true;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            size_t end = sql.find("*/", i + 2);
            i = end == std::string::npos ? sql.size() : end + 2;
            pendingSpace = true;
        } else if (c == '\'' || c == '"') {
            // A doubled quote needs no special case: 'it''s' is copied as two adjacent literals.
            // Without a closing quote, the rest is copied.
            size_t end = i + 1;
            while (end < sql.size() && sql[end] != c)
                ++end;
            put(sql.substr(i, end + 1 - i));
            i = end + 1;
        } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
            // Both colons are consumed together; otherwise the second one in "::int" would start a
            // parameter named int.
            put("::");
            i += 2;
        } else if (c == ':' && i + 1 < sql.size() && identChar(sql[i + 1])) {
            size_t end = i + 1;
            while (end < sql.size() && identChar(sql[end]))
                ++end;
            put(onParam(sql.substr(i + 1, end - i - 1)));
            i = end;
        } else {
            put(std::string(1, c));
            ++i;
        }
    }
    return out;
}

size_t indexOf(std::vector<std::string>& names, const std::string& name)
{
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end())
        return size_t(it - names.begin());
    names.push_back(name);
    return names.size() - 1;
}

} // namespace

std::vector<std::string> parameterNames(const std::string& sql)
{
    std::vector<std::string> names;
    scan(sql, [&](const std::string& name) { indexOf(names, name); return std::string(); });
    return names;
}

std::string oneLine(const std::string& sql)
{
    std::vector<std::string> names;
    // A repeated name keeps its number: "a = :x OR b = :y OR c = :x" gives $1, $2, $1.
    return scan(sql, [&](const std::string& name) { return "$" + std::to_string(indexOf(names, name) + 1); });
}

// Comments are not recognised here, so an apostrophe inside one would count as an opening quote;
// oneLine() has to run first.
std::string withValues(const std::string& sql, const std::vector<std::optional<std::string>>& values)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string out;
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') { // quoted text is left alone, as oneLine() leaves it
            const size_t end = std::min(sql.find(c, i + 1), sql.size());
            out.append(sql, i, end + 1 - i);
            i = end + 1;
        } else if (c == '$' && i + 1 < sql.size() && digit(sql[i + 1])) {
            size_t n = 0;
            // All digits are read before the lookup, so $12 is never taken as $1. The cap prevents
            // overflow: with two values, $12 goes 1, then min(12, 3) = 3, which is out of range.
            for (++i; i < sql.size() && digit(sql[i]); ++i)
                n = std::min(n * 10 + size_t(sql[i] - '0'), values.size() + 1); // any larger n is NULL too
            out += n >= 1 && n <= values.size() && values[n - 1] ? *values[n - 1] : "NULL";
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace sqltext
