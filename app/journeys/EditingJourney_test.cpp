// Editing in the real program: what the page and the saved note hold right after the user's
// edits.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "kavel_test/Journey.h"
#include "kavel_test/SavedNote.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

// A namespace of its own: the journeys are compiled together.
namespace editing_journey {

using kavel_test::Control;
using kavel_test::Journey;

// The one note file of the library folder.
std::string NoteFileOf(const Journey& journey) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(journey.libraryFolder(), ec))
        if (entry.path().extension() == ".kvx") found.push_back(entry.path().string());
    EXPECT_EQ(found.size(), 1u) << "note files in " << journey.libraryFolder();
    return found.empty() ? std::string() : found.front();
}

// A text box of a saved note: its text and its hypertext marks (start, end, kind).
struct SavedTextBox {
    std::string text;
    std::vector<std::vector<int>> links;
};

std::vector<SavedTextBox> SavedTextBoxesOf(const std::string& file) {
    std::vector<SavedTextBox> boxes;
    kavel_test::VisitSavedObjects(file, [&](int, Orvi::ObjectBase& object) {
        if (object.GetType() != Orvi::ObjectBase::TYPE_TEXT_BOX) return;
        auto& box = static_cast<Orvi::ObjectTextBox&>(object);
        SavedTextBox saved;
        saved.text = kavel_test::Utf8(box.GetText());
        const Orvi::List* spans = box.GetSpans();
        for (int s = 0; spans && s < spans->GetCount(); ++s) {
            const auto* span = static_cast<const Orvi::ObjectTextBox::TextSpanInfo*>(spans->Get(s));
            if (span->type == Orvi::ObjectTextBox::SPAN_TYPE_HYPER_TEXT)
                saved.links.push_back(
                    {span->start, span->end, static_cast<int>(span->value.number)});
        }
        boxes.push_back(saved);
    });
    return boxes;
}

// Waits until the note's tab marks it changed: what a save then takes away.
void WaitTabMarkedChanged(Journey& journey) {
    journey.waitControl(
        [](const Control& c) {
            return c.is("QTabBar") && c.items.size() == 1 &&
                   c.items[0].label().find('*') != std::string::npos;
        },
        "the tab marked changed");
}

TEST(LinkJourney, AWebAddressTypedInATextBoxIsLinkedWhole) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    journey.clickButton("Text mode");
    const kavel_test::Image empty = journey.waitStill(canvas.rect);
    journey.click(canvas.rect.at(0.3, 0.3));
    // The new text box shows its frame before it takes keys.
    const kavel_test::Image boxed = journey.waitChanged(canvas.rect, empty, 20, "a text box");
    ASSERT_GT(boxed.countDifferent(empty), 20) << "a text box shows";
    const std::string text = "see https://example.org/kavel?x=1#y";
    journey.type(text);
    ASSERT_GT(journey.waitChanged(canvas.rect, boxed, 100, "the typed text").countDifferent(boxed),
              100)
        << "the text shows";
    // Leaving the box marks its hypertexts.
    journey.key("Escape");
    journey.waitStill(canvas.rect);
    // The keys go to the page again (Ctrl+S below among them), not to the library.
    journey.waitFor(
        [](const kavel_test::Tree& t) {
            const Control* focus = t.byId(t.focus);
            return focus != nullptr && focus->is("Orvi::OrviView");
        },
        "the keyboard focus back on the page");
    // Saved: the tab's changed mark goes (the status bar's "Saved" shows for a second only,
    // which a look on a busy machine may miss).
    WaitTabMarkedChanged(journey);
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const std::vector<SavedTextBox> boxes = SavedTextBoxesOf(NoteFileOf(journey));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, text);
    const int start = static_cast<int>(text.find("https"));
    EXPECT_EQ(boxes[0].links,
              (std::vector<std::vector<int>>{
                  {start, static_cast<int>(text.size()), Orvi::ObjectTextBox::HYPER_TEXT_URL}}));
}

// The zoom percentage of the status bar, once it shows.
Control ZoomLabel(Journey& journey, const std::function<bool(const std::string&)>& accept,
                  const std::string& what) {
    return journey.waitControl(
        [&](const Control& c) { return c.name == "ZoomPercent" && c.visible && accept(c.text); },
        what);
}

TEST(ZoomJourney, ANoteOpenedFromTheLibraryTakesTheZoomKeysAtOnce) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    journey.drag(canvas.rect.at(0.4, 0.3), canvas.rect.at(0.6, 0.3));
    WaitTabMarkedChanged(journey);
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();

    journey.startReturning();
    journey.openNote(std::filesystem::path(NoteFileOf(journey)).stem().string());
    // Away from 100 % first, by the keys alone, then back.
    journey.key("ctrl+minus");
    const Control smaller = ZoomLabel(
        journey, [](const std::string& text) { return !text.empty() && text != "100%"; },
        "the zoom percentage away from 100%");
    journey.key("ctrl+0");
    const Control label = ZoomLabel(
        journey, [](const std::string& text) { return text == "100%"; }, "\"100%\" as the zoom");
    ASSERT_TRUE(label.fits.has_value());
    EXPECT_TRUE(*label.fits) << "the zoom percentage is cut: " << label.text;
    EXPECT_NE(smaller.text, label.text);
    // Within the zoom bar, which would cut what lies outside it.
    const auto tree = journey.tree();
    ASSERT_TRUE(tree.has_value());
    const Control* bar = tree->byId(label.parent);
    ASSERT_NE(bar, nullptr);
    EXPECT_GE(label.rect.x, bar->rect.x);
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace editing_journey
