// What the journeys type and click reaches the program as a user's keyboard and mouse give it.

#include <gtest/gtest.h>

#include <string>

#include "kavel_test/Journey.h"

namespace {

using kavel_test::Control;
using kavel_test::Journey;

// Text typed into the library's search box arrives as typed: letters of both cases, digits,
// shifted signs and characters the keyboard map has no key for; Ctrl+A and Backspace clear it.
TEST(InputJourney, TypedTextReachesTheSearchBoxAsTyped) {
    Journey journey;
    journey.passFirstStart();
    const Control search = journey.waitControl(
        [](const Control& c) { return c.is("QLineEdit") && c.placeholder == "Search"; },
        "the library's search box");
    journey.click(search);
    journey.waitControl([&](const Control& c) { return c.id == search.id && c.focus; },
                        "the search box focused");
    const std::string text = "Note_2026 (A+b) #7 Größe ✓";
    journey.type(text);
    journey.waitControl([&](const Control& c) { return c.id == search.id && c.text == text; },
                        "the search box holding \"" + text + "\"");
    journey.key("ctrl+a");
    journey.key("BackSpace");
    journey.waitControl([&](const Control& c) { return c.id == search.id && c.text.empty(); },
                        "the search box emptied");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace
