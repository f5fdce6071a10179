// The Toolbox's text form in the real program: the fonts it offers, and text styles applied to
// selected text shown on the page at once.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace text_form_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Rect;
using kavel_test::Tree;

// Whether a pixel shows the palette's orange chosen for the text (its swatch 1313), plain or
// under the selection's blue: far more red than blue.
bool IsOrange(uint32_t rgb) {
    return int((rgb >> 16) & 0xFF) - int(rgb & 0xFF) > 60;
}

int Orange(const Image& image) {
    return image.count(IsOrange);
}

// The rows of the picture that hold orange: how tall the text's letters show.
int OrangeRows(const Image& image) {
    int rows = 0;
    for (int y = 0; y < image.height; ++y) {
        bool any = false;
        for (int x = 0; x < image.width && !any; ++x) any = IsOrange(image.at(x, y));
        rows += any ? 1 : 0;
    }
    return rows;
}

// The families fontconfig lists of the outline formats text is drawn with (TrueType and
// OpenType), as the system's own fc-list tells them: each face's first family name.
std::set<std::string> SystemFamilies() {
    std::set<std::string> families;
    for (const char* format : {"TrueType", "CFF"}) {
        const std::string command =
            std::string("fc-list --format='%{family[0]}\\n' ':fontformat=") + format + "'";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        if (!pipe) continue;
        char line[1024];
        while (fgets(line, sizeof line, pipe.get())) {
            std::string name(line);
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
            if (!name.empty()) families.insert(name);
        }
    }
    return families;
}

// The text form's combo box with that tool tip ("Font", "Font size").
Control ComboBox(Journey& journey, const std::string& tip) {
    return journey.waitControl(
        [&](const Control& c) { return c.className == "CSkinCombo" && c.toolTip == tip; },
        "the text form's \"" + tip + "\" box");
}

// Whether a combo box's list shows.
bool ListShows(const Tree& tree) {
    return tree.first([](const Control& c) { return c.name == "ComboPopup" && c.visible; }) !=
           nullptr;
}

// The shown list of a combo box, opened by a click on the box's arrow.
Control OpenList(Journey& journey, const Control& box) {
    journey.click(box.rect.at(0.9, 0.5));
    return journey.waitControl(
        [](const Control& c) { return c.className == "CComboBoxList" && !c.items.empty(); },
        "the box's list");
}

// Waits until the part of the screen differs from the picture; its still picture.
Image WaitChange(Journey& journey, const Rect& rect, const Image& before, const std::string& what) {
    journey.waitFor(
        [&](const Tree&) { return journey.screenshot(rect).countDifferent(before) > 30; }, what);
    return journey.waitStill(rect);
}

TEST(TextFormJourney, FontsAreTheSystemsAndStylesShowOnTheSelectedTextAtOnce) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    // The keyboard focus in the pen form when the text form takes its place.
    journey.clickButton("Eraser mode");
    journey.click(journey.waitControl(
        [](const Control& c) { return c.className == "CNoteToolFormEraser" && c.visible; },
        "the eraser form"));
    journey.waitStill();
    journey.clickButton("Text mode");
    const Control font = ComboBox(journey, "Font");
    journey.waitStill();
    journey.save("shown");
    EXPECT_FALSE(ListShows(journey.look())) << "a list dropped open by itself";

    // The box's edit part, where the chosen family's name is drawn.
    const Tree formShown = journey.look();
    const Control* fontEdit = formShown.first([&](const Control& c) {
        return c.className == "CComboBoxEdit" && c.visible && font.rect.contains(c.rect.center());
    });
    ASSERT_NE(fontEdit, nullptr);
    const Rect fontName = fontEdit->rect;
    const Image nameBefore = journey.waitStill(fontName);

    const Control list = OpenList(journey, font);
    std::set<std::string> offered;
    for (const Item& item : list.items) {
        EXPECT_TRUE(offered.insert(item.text).second) << item.text << " offered twice";
    }
    for (const std::string& family : SystemFamilies())
        EXPECT_TRUE(offered.count(family)) << family << " is not offered";
    journey.save("fonts");
    // A family picked from the list: the box names it (another than the sans-serif one shown).
    const Item* picked = nullptr;
    for (const Item& item : list.items)
        if (!picked && item.visible && !item.rect.empty() && item.text.rfind("DejaVu Sans", 0) != 0)
            picked = &item;
    ASSERT_NE(picked, nullptr) << "no other family in view";
    journey.click(*picked, list);
    journey.waitNone([](const Control& c) { return c.name == "ComboPopup" && c.visible; },
                     "the list closed");
    WaitChange(journey, fontName, nameBefore, "the picked family's name in the box");

    // Text typed in a new box, then selected whole.
    const Rect band{canvas.rect.x + canvas.rect.w / 8, canvas.rect.y + canvas.rect.h / 8,
                    canvas.rect.w * 3 / 4, canvas.rect.h / 4};
    journey.click(band.at(0.1, 0.2));
    const Image boxed = journey.waitStill(band);
    journey.type("Styles at once");
    Image shown = WaitChange(journey, band, boxed, "the typed text");
    // The font box names a family: the new box's font, or the family it is drawn with where that
    // font is not installed (its name drawn in the box's edit part).
    const Control fontShown = ComboBox(journey, "Font");
    const Tree typedShown = journey.look();
    const Control* edit = typedShown.first([&](const Control& c) {
        return c.className == "CComboBoxEdit" && c.visible &&
               fontShown.rect.contains(c.rect.center());
    });
    ASSERT_NE(edit, nullptr);
    const int written = journey.screenshot(edit->rect).count([](uint32_t rgb) {
        return ((rgb >> 16) & 0xFF) < 110 && ((rgb >> 8) & 0xFF) < 110 && (rgb & 0xFF) < 110;
    });
    EXPECT_GT(written, 40) << "the font box names no font";
    journey.key("ctrl+a");
    shown = WaitChange(journey, band, shown, "the text selected");
    journey.save("selected");

    // A size from the list.
    const Control sizes = OpenList(journey, ComboBox(journey, "Font size"));
    const Item* fourteen = nullptr;
    for (const Item& item : sizes.items)
        if (item.text == "14") fourteen = &item;
    ASSERT_NE(fourteen, nullptr);
    journey.click(*fourteen, sizes);
    shown = WaitChange(journey, band, shown, "the selected text at size 14");
    journey.save("size14");
    // Bold.
    journey.clickButton("Bold");
    shown = WaitChange(journey, band, shown, "the selected text in bold");
    journey.save("bold");
    // A colour of the palette.
    journey.clickButton("Text color");
    journey.click(journey.waitControl(
        [](const Control& c) { return c.className == "CPaletteColorButton" && c.command == 1313; },
        "a colour of the palette"));
    shown = WaitChange(journey, band, shown, "the selected text in the colour");
    journey.key("Escape");
    journey.waitNone([](const Control& c) { return c.className == "CNoteColorPaletteDlg"; },
                     "the palette closed");
    journey.save("colour");
    // Centred.
    journey.clickButton("Center");
    shown = WaitChange(journey, band, shown, "the selected text centred");
    journey.save("centred");
    // Line spacing 0.7: the lines come closer, the first keeps its letters whole.
    ASSERT_GT(Orange(shown), 30) << "the text in the chosen colour";
    const int tall = OrangeRows(shown);
    journey.clickButton("Line spacing");
    journey.waitControl([](const Control& c) { return c.name == "NoteLineSpaceDlg" && c.visible; },
                        "the line spacing pop-up");
    // Its "Magnification" has room for its whole label, and the pointer on it opens its list
    // as a menu opens a submenu.
    const Control magnification = journey.waitControl(
        [&](const Control& c) {
            return c.className == "CLineSpaceButton" && c.text == "Magnification";
        },
        "the Magnification choice");
    ASSERT_TRUE(magnification.fits.has_value());
    EXPECT_TRUE(*magnification.fits) << "\"Magnification\" is cut";
    journey.move(magnification.rect.center());
    const Control factors = journey.waitControl(
        [](const Control& c) { return c.name == "LineSpaceList" && c.visible && !c.items.empty(); },
        "the factors");
    const Item* factor = nullptr;
    for (const Item& item : factors.items)
        if (item.label().find("0.7") != std::string::npos) factor = &item;
    ASSERT_NE(factor, nullptr);
    journey.click(*factor, factors);
    journey.waitNone([](const Control& c) { return c.name == "NoteLineSpaceDlg"; },
                     "the line spacing pop-up closed");
    shown = journey.waitStill(band);
    journey.save("spacing");
    EXPECT_GE(OrangeRows(shown), tall - 1) << "the first line is cut at the box's top";
    // The keys go to the text box again.
    journey.type("Z");
    shown = WaitChange(journey, band, shown, "the typed letter in the box");
    journey.save("typed again");
    journey.key("Escape");
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace text_form_journey
