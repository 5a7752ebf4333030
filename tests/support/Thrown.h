// Expecting a throw with a text.
#pragma once

#include <gtest/gtest.h>
#include <string>

// The text of the E that `f` raises; when it raises none, the test fails and the text is empty.
template <class E, class F>
std::string thrownText(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    ADD_FAILURE() << "nothing was raised";
    return {};
}
