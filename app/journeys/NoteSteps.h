#pragma once

// Steps through a note's editor shared by the note journeys: an entry of the Insert menu chosen,
// a file named in the file dialog that follows.

#include <string>

#include "kavel_test/Journey.h"

namespace note_steps {

using kavel_test::Control;
using kavel_test::Item;
using kavel_test::Journey;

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

}  // namespace note_steps
