#pragma once

// Steps through a note's editor shared by the note journeys: an entry of the Insert menu chosen,
// a file named in the file dialog that follows, a bookmark set from the page menu.

#include <algorithm>
#include <string>

#include "kavel_test/Journey.h"

namespace note_steps {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Rect;
using kavel_test::Tree;

// The Toolbox's Insert button, the entry, then the choice of the entry's menu (known by another
// entry of it, the sibling, once it shows).
inline void InsertMenu(Journey& journey, const std::string& entry, const std::string& choice,
                       const std::string& sibling) {
    journey.clickButton("Insert");
    const Control menu = journey.waitControl(
        [&](const Control& c) {
            const Item* i = c.is("QMenu") ? c.item(entry) : nullptr;
            return i && i->visible && !i->rect.empty() && c.name == "NoteViewInsert";
        },
        "the Insert menu");
    journey.click(*menu.item(entry), menu);
    const Control sub = journey.waitControl(
        [&](const Control& c) {
            const Item* i = c.is("QMenu") ? c.item(sibling) : nullptr;
            return i && i->visible && !i->rect.empty();
        },
        "the " + entry + " menu");
    journey.click(*sub.item(choice), sub);
}

// The file's path typed into the file dialog that shows, and Return.
inline void ChooseFile(Journey& journey, const std::string& path) {
    const Control files = journey.waitModal();
    journey.type(path);
    journey.key("Return");
    journey.waitWindowGone(files.title);
}

// Insert > Image > Image with the file.
inline void InsertPicture(Journey& journey, const std::string& path) {
    InsertMenu(journey, "Image", "Image", "Take picture");
    ChooseFile(journey, path);
}

// A visible control of the index window by its name.
inline Control IndexControl(Journey& journey, const std::string& name) {
    return journey.waitControl(
        [&](const Control& c) { return c.name == name && c.visible && !c.rect.empty(); },
        "the index window's " + name);
}

// Page menu > Index page on the page shown: a bookmark of that title in the first colour. The
// box its tab takes on the screen once it shows (where the page now differs from before).
inline Rect AddBookmark(Journey& journey, const Control& canvas, const std::string& title) {
    const Image plain = journey.waitStill(canvas.rect);
    const Control menu = journey.openPageMenu(canvas);
    journey.click(*menu.item("Index page"), menu);
    const Control window = journey.waitWindow("Index page");
    journey.click(IndexControl(journey, "1245"));  // "Index"
    journey.click(IndexControl(journey, "1262"));  // the title
    journey.type(title);
    journey.click(IndexControl(journey, "1250"));  // the first colour
    journey.click(IndexControl(journey, "1"));     // OK
    journey.waitWindowGone(window.title);
    journey.waitFor(
        [&](const Tree&) { return journey.screenshot(canvas.rect).countDifferent(plain) > 60; },
        "the bookmark tab on the page");
    const Image tabbed = journey.waitStill(canvas.rect);
    int left = tabbed.width, top = tabbed.height, right = -1, bottom = -1;
    for (int y = 0; y < tabbed.height; ++y)
        for (int x = 0; x < tabbed.width; ++x)
            if (tabbed.at(x, y) != plain.at(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return {};
    return {canvas.rect.x + left, canvas.rect.y + top, right - left + 1, bottom - top + 1};
}

}  // namespace note_steps
