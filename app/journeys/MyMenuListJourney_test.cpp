// Tools > My menu on a fresh profile: the list of available entries holds more than it shows,
// and every entry, the last one included, can be brought fully into view by the mouse wheel, by
// the scroll bar's arrow buttons and by the keys (Down, Page Down, End).

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace my_menu_list_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Point;
using kavel_test::Rect;
using kavel_test::Tree;

constexpr size_t kEntries = 15;
constexpr const char* kLast = "Delete";

// The list as the user sees it: its entries, the part of it they scroll in, its scroll bar.
struct ListLook {
    Control list;
    Rect viewport;
    Control bar;
    Rect window;  // the dialog's
};

bool Inside(const Rect& inner, const Rect& outer) {
    return !inner.empty() && inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;
}

// Waits until the probe's list satisfies the condition (any list when there is none), then
// until it is still on screen; the list as it is then.
ListLook Look(Journey& journey, const std::function<bool(const Control&)>& until = {},
              const std::string& what = "the list of available entries") {
    ListLook look;
    journey.waitFor(
        [&](const Tree& t) {
            const Control* list = t.first([](const Control& c) {
                return c.name == "LeftList" && c.visible && c.items.size() == kEntries;
            });
            if (list == nullptr || (until && !until(*list))) return false;
            const Control* viewport = t.first([&](const Control& c) {
                return c.parent == list->id && c.name == "qt_scrollarea_viewport" && c.visible;
            });
            const Control* bar = t.first([&](const Control& c) {
                return c.is("QScrollBar") && c.visible && list->rect.contains(c.rect.center());
            });
            const Control* window = t.windowOf(*list);
            if (viewport == nullptr || bar == nullptr || window == nullptr) return false;
            look = {*list, viewport->rect, *bar, window->rect};
            return true;
        },
        what + ", with its scroll bar");
    journey.waitStill(look.list.rect);
    return look;
}

// A condition: the list scrolled from where it was (its first entry elsewhere).
std::function<bool(const Control&)> Scrolled(const ListLook& before) {
    const int top = before.list.items.front().rect.y;
    return [top](const Control& list) { return list.items.front().rect.y != top; };
}

// A condition: the entry of that row selected.
std::function<bool(const Control&)> SelectedRow(size_t row) {
    return [row](const Control& list) { return list.items.at(row).selected; };
}

// Whether the entry is shown whole: its row inside the scrolled part and inside the dialog, its
// icon and text drawn there (pixels other than the row's background).
bool FullyShown(Journey& journey, const ListLook& look, const Item& item) {
    if (!Inside(item.rect, look.viewport) || !Inside(item.rect, look.window)) return false;
    const Image row = journey.screenshot(item.rect);
    const uint32_t background = row.at(row.width - 2, row.height / 2);
    return row.count([&](uint32_t rgb) { return !kavel_test::SameColour(rgb, background, 40); }) >
           40;
}

// Whether the list is scrolled to its end: its last entry's row lies within the scrolled part.
bool AtEnd(const ListLook& look) {
    return Inside(look.list.items.back().rect, look.viewport);
}

// The entries shown whole now, added to the set; whether the last one is.
bool Collect(Journey& journey, const ListLook& look, std::set<std::string>& seen) {
    bool last = false;
    for (const Item& item : look.list.items) {
        if (!FullyShown(journey, look, item)) continue;
        seen.insert(item.text);
        last = last || item.text == kLast;
    }
    return last;
}

const Item* Selected(const ListLook& look) {
    for (const Item& item : look.list.items)
        if (item.selected) return &item;
    return nullptr;
}

std::string Missing(const ListLook& look, const std::set<std::string>& seen) {
    std::string missing;
    for (const Item& item : look.list.items)
        if (!seen.count(item.text)) missing += " \"" + item.text + "\"";
    return missing;
}

// Clicks the scroll bar's up arrow until the list shows its first entry at the top.
void BackToTop(Journey& journey, ListLook& look) {
    for (int i = 0; i < 20 && !Inside(look.list.items.front().rect, look.viewport); ++i) {
        journey.click({look.bar.rect.x + look.bar.rect.w / 2, look.bar.rect.y + 4});
        look = Look(journey, Scrolled(look), "the list scrolled by the up arrow");
    }
    ASSERT_TRUE(Inside(look.list.items.front().rect, look.viewport)) << "the list at its top";
}

TEST(MyMenuListJourney, EveryAvailableEntryComesFullyIntoViewByTheWheelTheArrowsAndTheKeys) {
    Journey journey;
    journey.passFirstStart();
    journey.menu({"Tools", "My menu"});
    journey.waitWindow("Customize My Menu");
    ListLook look = Look(journey);
    ASSERT_EQ(look.list.items.size(), kEntries);
    ASSERT_EQ(look.list.items.back().text, kLast);
    std::set<std::string> seen;
    ASSERT_FALSE(Collect(journey, look, seen)) << "the last entry is out of view at first";
    ASSERT_LT(seen.size(), kEntries);

    // The wheel, one click at a time over the list.
    bool last = false;
    for (int click = 0; click < 10 && !AtEnd(look); ++click) {
        journey.wheel(look.list.rect.center(), 1);
        look = Look(journey, Scrolled(look), "the list scrolled by a wheel click");
        last = Collect(journey, look, seen);
    }
    journey.save("wheel");
    EXPECT_TRUE(last) << "the wheel shows \"" << kLast << "\" whole";
    EXPECT_EQ(seen.size(), kEntries) << "not shown whole by the wheel:" << Missing(look, seen);

    // The scroll bar's down arrow, one click at a time from the top.
    BackToTop(journey, look);
    seen.clear();
    Collect(journey, look, seen);
    last = false;
    for (int click = 0; click < 20 && !AtEnd(look); ++click) {
        journey.click(
            {look.bar.rect.x + look.bar.rect.w / 2, look.bar.rect.y + look.bar.rect.h - 4});
        look = Look(journey, Scrolled(look), "the list scrolled by the down arrow");
        last = Collect(journey, look, seen);
    }
    journey.save("arrows");
    EXPECT_TRUE(last) << "the down arrow shows \"" << kLast << "\" whole";
    EXPECT_EQ(seen.size(), kEntries) << "not shown whole by the arrows:" << Missing(look, seen);
    // And the up arrow brings the first back.
    BackToTop(journey, look);

    // Down from the first entry: each entry selected in turn is shown whole.
    journey.click(look.list.items.front(), look.list);
    for (size_t row = 0; row < kEntries; ++row) {
        look = Look(journey, SelectedRow(row));
        const Item* selected = Selected(look);
        ASSERT_NE(selected, nullptr) << row;
        EXPECT_EQ(selected->text, look.list.items[row].text);
        EXPECT_TRUE(FullyShown(journey, look, *selected)) << selected->text << " after Down";
        if (row + 1 < kEntries) journey.key("Down");
    }
    journey.save("down");

    // Page Down from the top reaches the last entry, each page's selection shown whole.
    journey.key("Home");
    look = Look(journey, SelectedRow(0));
    for (int page = 0; page < 5 && Selected(look)->text != kLast; ++page) {
        const std::string before = Selected(look)->text;
        journey.key("Next");
        look = Look(journey, [&](const Control& list) {
            for (const Item& item : list.items)
                if (item.selected) return item.text != before;
            return false;
        });
        ASSERT_NE(Selected(look), nullptr);
        EXPECT_TRUE(FullyShown(journey, look, *Selected(look)))
            << Selected(look)->text << " after Page Down";
    }
    EXPECT_EQ(Selected(look)->text, kLast) << "Page Down reaches the last entry";
    EXPECT_TRUE(FullyShown(journey, look, look.list.items.back()));

    // End from the top: the last entry, whole.
    journey.key("Home");
    look = Look(journey, SelectedRow(0));
    EXPECT_TRUE(Inside(look.list.items.front().rect, look.viewport));
    journey.key("End");
    look = Look(journey, SelectedRow(kEntries - 1));
    journey.save("end");
    ASSERT_NE(Selected(look), nullptr);
    EXPECT_EQ(Selected(look)->text, kLast);
    EXPECT_TRUE(FullyShown(journey, look, look.list.items.back())) << "after End";

    journey.clickButton("Cancel");
    journey.waitWindowGone("Customize My Menu");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace my_menu_list_journey
