/*
 * Checks that splitting text on a separator character gives one piece more than there are
 * separators, and that the pieces are added to what the vector already holds.
 */
#include "orvi/Split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

TEST(Split, KeepsEmptyPieces) {
    struct {
        std::string text;
        char separator;
        Pieces expected;
    } cases[] = {
        {"a;b;c", ';', {"a", "b", "c"}},
        {"a;;b;", ';', {"a", "", "b", ""}},
        {"", ';', {""}},
        {";", ';', {"", ""}},
        {";;", ';', {"", "", ""}},
        {"no separator", ';', {"no separator"}},
        {"Ink Pen;libOrviInkPen.so;1", ';', {"Ink Pen", "libOrviInkPen.so", "1"}},
        {"x,y;z", ',', {"x", "y;z"}},
        {std::string("a\0b", 3), '\0', {"a", "b"}},
    };
    for (const auto& c : cases) {
        // A fresh vector for each case: Split appends, so pieces left from one case would spoil
        // the next comparison.
        Pieces out;
        Split(out, c.text, c.separator);
        EXPECT_EQ(out, c.expected) << "text: " << c.text;
    }
}

TEST(Split, AppendsWithoutClearing) {
    Pieces out{"kept"};
    Split(out, "a;b", ';');
    EXPECT_EQ(out, (Pieces{"kept", "a", "b"}));
}

}  // namespace
