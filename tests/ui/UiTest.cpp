/*
 * Turns the statements sent into short step names, so that tests can compare whole sequences
 * without quoting SQL. Kinds other than statements and executions, empty texts and the version
 * query are dropped; a text that matches no pattern is kept whole, so an unexpected statement
 * shows up in a failed comparison.
 */
#include "UiTest.h"

namespace {

bool has(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// "$1 = '7'" gives "7".
std::string firstValue(const std::string& parameters)
{
    const size_t open = parameters.find('\'');
    const size_t close = parameters.rfind('\'');
    // Without two separate quotes the parameters come back unchanged.
    return open == std::string::npos || close <= open ? parameters : parameters.substr(open + 1, close - open - 1);
}

} // namespace

std::vector<std::string> steps(const std::vector<Sent>& sent)
{
    std::vector<std::string> result;
    for (const Sent& s : sent) {
        if (s.kind != Sent::Statement && s.kind != Sent::Execute)
            continue;
        const std::string& t = s.text;
        if (t.empty() || t == "SELECT version()")
            continue;
        // The first match wins, so the order of these tests decides the name of a statement that
        // contains several of the patterns.
        if (has(t, "bytea_output"))
            result.push_back("bytea");
        else if (has(t, "nav.hiba"))
            result.push_back("errortext " + firstValue(s.parameters));
        else if (has(t, "tovra_2007_nav_hiba"))
            result.push_back("errorlog");
        else if (has(t, "inv_stat_response"))
            result.push_back("response " + firstValue(s.parameters));
        else if (has(t, "tovra_2007_nav_szamla_kuldes"))
            result.push_back("submissions");
        else
            result.push_back(t);
    }
    return result;
}
