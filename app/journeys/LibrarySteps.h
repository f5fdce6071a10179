#pragma once

// Steps through the library pane shared by the library's journeys: its grid shown, a folder
// entered, a search typed, the tiles of one of its lists read.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/Journey.h"

namespace library_steps {

using kavel_test::Control;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Rect;
using kavel_test::Tree;

// The object names of the library's two tile lists' views.
inline constexpr const char* kFolderList = "KVXFileListView59668";
inline constexpr const char* kSearchResults = "FileSearchedListView";

// Shows the library folder's grid: "Library" in the folder tree, then the thumbnail view. With
// a count, the tree must first show "Library (count)": the start's refresh has been taken in.
inline void ShowGrid(Journey& journey, int notes = -1) {
    const std::string root = notes < 0 ? "Library (" : "Library (" + std::to_string(notes) + ")";
    const Control tree = journey.waitFolderTree({root}, notes < 0);
    journey.click(*tree.shownItem(root, notes < 0), tree);
    journey.clickButton("Change to thumbnail view");
}

// Whether the control lies inside a widget of that object name.
inline bool Inside(const Tree& t, const Control& c, const std::string& name) {
    for (const Control* p = t.byId(c.parent); p != nullptr; p = t.byId(p->parent))
        if (p->name == name) return true;
    return false;
}

// The tile list inside the view of that name (nullptr when it does not show).
inline const Control* ListIn(const Tree& t, const std::string& owner) {
    for (const Control& c : t.widgets)
        if (c.className == "CKVXListCtrl" && c.visible && !c.rect.empty() && Inside(t, c, owner))
            return &c;
    return nullptr;
}

// The tiles (visible, placed) of the list inside the view of that name.
inline std::vector<Item> Tiles(const Tree& t, const std::string& owner) {
    std::vector<Item> tiles;
    if (const Control* list = ListIn(t, owner))
        for (const Item& i : list->items)
            if (i.visible && !i.rect.empty()) tiles.push_back(i);
    return tiles;
}

// The labels of those tiles, sorted.
inline std::vector<std::string> TileNames(const Tree& t, const std::string& owner) {
    std::vector<std::string> names;
    for (const Item& i : Tiles(t, owner)) names.push_back(i.label());
    std::sort(names.begin(), names.end());
    return names;
}

// The folder list once it shows the tile of that name at one place two looks in a row.
inline Control SettledTile(Journey& journey, const std::string& name) {
    std::optional<Rect> before;
    return journey.waitControl(
        [&](const Control& c) {
            const Item* tile = c.className == "CKVXListCtrl" ? c.item(name) : nullptr;
            if (!tile || !tile->visible || tile->rect.empty()) return false;
            const Rect r = tile->rect;
            const bool same = before && before->x == r.x && before->y == r.y && before->w == r.w &&
                              before->h == r.h;
            before = r;
            return same;
        },
        "\"" + name + "\" settled in the grid");
}

// Enters the folder of the grid by a double click on its tile, until the grid lists the names
// (a double click the list took while it was still filling in only selects: given again, as a
// user would).
inline void EnterFolder(Journey& journey, const std::string& folder,
                        const std::vector<std::string>& names) {
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    const auto entered = [&](const Tree& t) { return TileNames(t, kFolderList) == sorted; };
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Control grid = SettledTile(journey, folder);
        journey.doubleClick(grid.item(folder)->rect.center());
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(4000 * Journey::slow());
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() < end) {
            const std::optional<Tree> now = journey.tree(false, 2000);
            shown = now && entered(*now);
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (shown) return;
        journey.save("enter-" + folder + "-" + std::to_string(attempt));
    }
    journey.waitFor(entered, "the notes of " + folder + " in the grid");
}

// Types the word into the library's search box and presses Return.
inline void Search(Journey& journey, const std::string& word) {
    const Control box = journey.waitControl(
        [](const Control& c) { return c.name == "SearchEdit1366" && c.enabled; },
        "the library's search box");
    journey.click(box);
    journey.waitControl([&](const Control& c) { return c.id == box.id && c.focus; },
                        "the search box with the focus");
    journey.type(word);
    journey.waitControl([&](const Control& c) { return c.id == box.id && c.text == word; },
                        "the word in the search box");
    journey.key("Return");
}

}  // namespace library_steps
