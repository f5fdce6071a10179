// Message boxes over a note: the page keeps showing its strokes beside a box while it is open,
// under it once it is dragged away, and everywhere after it closes; a box dragged over the
// Toolbox and away again leaves the Toolbox as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "NoteSteps.h"
#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace message_box_journey {

using kavel_test::Control;
using kavel_test::Image;
using kavel_test::Item;
using kavel_test::Journey;
using kavel_test::Point;
using kavel_test::Rect;
using kavel_test::Tree;

// The rows (fractions of the canvas's height) of the horizontal strokes drawn, and the columns of
// the vertical ones: a grid over the page, so that any box over it covers ink.
constexpr double kRows[] = {0.2, 0.33, 0.46, 0.59, 0.72};
constexpr double kColumns[] = {0.3, 0.5, 0.7};
constexpr double kRowStart = 0.05;
constexpr double kRowEnd = 0.95;
// Well inside the page's width (the canvas shows the desk beside the page).
constexpr double kPageStart = 0.15;
constexpr double kPageEnd = 0.85;

bool Dark(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) < 100 && ((rgb >> 8) & 0xFF) < 100 && (rgb & 0xFF) < 100;
}

// Dark pixels of the image inside the screen rectangle (the part of it inside the image).
int InkIn(const Image& image, const Rect& screenRect) {
    const Rect part = screenRect.intersected(image.origin);
    return part.empty() ? 0 : image.crop(part).count(Dark);
}

// Dark pixels of the image outside the screen rectangle.
int InkOutside(const Image& image, const Rect& screenRect) {
    return image.count(Dark) - InkIn(image, screenRect);
}

// A box's client rectangle with the window manager's frame around it (its title above).
Rect Framed(const Rect& box) {
    return {box.x - 12, box.y - 36, box.w + 24, box.h + 48};
}

std::vector<Point> Line(const Rect& canvas, double x0, double y0, double x1, double y1) {
    std::vector<Point> points;
    for (int s = 0; s <= 20; ++s)
        points.push_back(canvas.at(x0 + (x1 - x0) * s / 20, y0 + (y1 - y0) * s / 20));
    return points;
}

// The share (0..1) of the columns between the canvas fractions x0 and x1 that hold ink within
// 4 pixels of the row at the canvas fraction y: how much of a horizontal stroke there shows.
double RowShown(const Image& image, const Rect& canvas, double y, double x0, double x1) {
    const Point from = canvas.at(x0, y);
    const Point to = canvas.at(x1, y);
    int inked = 0;
    for (int x = from.x; x <= to.x; ++x) {
        bool dark = false;
        for (int dy = -4; dy <= 4 && !dark; ++dy) dark = Dark(image.atScreen({x, from.y + dy}));
        inked += dark ? 1 : 0;
    }
    return static_cast<double>(inked) / (to.x - from.x + 1);
}

// Waits until the probe has the window at another place than before, placed there; its
// rectangle.
Rect WaitMoved(Journey& journey, const Control& window, const std::string& what) {
    Rect now;
    journey.waitFor(
        [&](const Tree& t) {
            const Control* w = t.byId(window.id);
            if (w == nullptr || (w->rect.x == window.rect.x && w->rect.y == window.rect.y))
                return false;
            now = w->rect;
            return journey.isShown(*w);
        },
        what);
    return now;
}

// Drags the window by its title bar by (dx, dy); its new rectangle.
Rect DragByTitle(Journey& journey, const Control& window, int dx, int dy, const std::string& what) {
    const Point title{window.rect.x + 40, window.rect.y - 10};
    journey.drag(title, {title.x + dx, title.y + dy}, 20);
    return WaitMoved(journey, window, what);
}

TEST(MessageBoxJourney, AnErrorBoxOverStrokesLeavesThemShownBesideItUnderItAndAfterIt) {
    Journey journey;
    // A file named as a picture that holds none.
    const std::string file = journey.profile().home() + "/holiday.png";
    std::ofstream(file, std::ios::binary) << std::string(5000, 'x');
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    const Image blank = journey.waitStill(canvas.rect);
    for (double y : kRows) journey.stroke(Line(canvas.rect, kRowStart, y, kRowEnd, y));
    for (double x : kColumns) journey.stroke(Line(canvas.rect, x, 0.1, x, 0.9));
    journey.waitChanged(canvas.rect, blank, 2000, "the strokes on the page");
    const Image drawn = journey.waitStill(canvas.rect);
    for (double y : kRows)
        ASSERT_GT(RowShown(drawn, canvas.rect, y, kPageStart, kPageEnd), 0.95) << y;

    // Insert > Image > Image with that file: the box saying it is no picture.
    note_steps::InsertPicture(journey, file);
    const Control box = journey.waitModal();
    const Rect covered = Framed(box.rect).intersected(canvas.rect);
    ASSERT_FALSE(covered.empty()) << "the box lies over the page";
    const int inkUnder = InkIn(drawn, covered);
    ASSERT_GT(inkUnder, 300) << "the box covers strokes";

    // While it is open, the page beside it shows the strokes as before.
    const Image withBox = journey.waitStill(canvas.rect);
    journey.save("box-open");
    const int inkBeside = InkOutside(drawn, covered);
    EXPECT_GE(InkOutside(withBox, covered), inkBeside * 9 / 10)
        << "the strokes beside the box: " << InkOutside(withBox, covered) << " dark pixels of "
        << inkBeside;

    // Dragged off the page by its title: where it was, the strokes show again.
    const int dx = canvas.rect.x - (box.rect.x + box.rect.w) - 40;
    const Rect moved = DragByTitle(journey, box, dx, 0, "the box dragged off the page");
    ASSERT_TRUE(Framed(moved).intersected(covered).empty()) << "the box left the page";
    const Image uncovered = journey.waitStill(canvas.rect);
    journey.save("box-dragged");
    const Tree after = journey.look();
    const Control* view = after.byId(canvas.id);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->rect.w, canvas.rect.w) << "the view kept its width";
    EXPECT_NE(
        after.first([](const Control& c) { return c.className == "CNoteToolDlg" && c.visible; }),
        nullptr)
        << "the Toolbox stays";
    EXPECT_GE(InkIn(uncovered, covered), inkUnder * 9 / 10)
        << "the strokes where the box was: " << InkIn(uncovered, covered) << " dark pixels of "
        << inkUnder;

    // Closed: the whole page shows every stroke.
    const std::string said = journey.answer("OK");
    EXPECT_NE(said.find("Unsupported image file"), std::string::npos) << said;
    const Image closed = journey.waitStill(canvas.rect);
    EXPECT_GE(closed.count(Dark), drawn.count(Dark) * 9 / 10);
    for (double y : kRows)
        EXPECT_GT(RowShown(closed, canvas.rect, y, kPageStart, kPageEnd), 0.95) << y;
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// The page at 100 % (wider than the view, drawn straight from its layers where the smaller zoom
// draws a scaled frame): File > Import of a note file that holds no note. Moving the box must not
// take the note's panes away and back (the Toolbox hidden and shown again widened the view and
// scrolled the page, so the strokes left the place the box had covered).
TEST(MessageBoxJourney, AnImportFailureBoxOverAPageAtFullSizeLeavesItsStrokesShown) {
    Journey journey;
    const std::string file = journey.profile().home() + "/Broken.kvx";
    std::ofstream(file, std::ios::binary) << std::string(3000, 'P');
    journey.passFirstStart();
    const Control first = journey.newNote();
    const Image smaller = journey.waitStill(first.rect);
    journey.key("ctrl+0");
    journey.waitChanged(first.rect, smaller, 1000, "the page at 100%");
    journey.waitFor(
        [](const Tree& t) {
            return t.first([](const Control& c) { return c.visible && c.text == "100%"; }) !=
                   nullptr;
        },
        "\"100%\" as the zoom");
    const Control canvas = journey.waitCanvas();
    const Image blank = journey.waitStill(canvas.rect);
    for (double y : kRows) journey.stroke(Line(canvas.rect, kRowStart, y, kRowEnd, y));
    for (double x : kColumns) journey.stroke(Line(canvas.rect, x, 0.1, x, 0.9));
    journey.waitChanged(canvas.rect, blank, 2000, "the strokes on the page");
    const Image drawn = journey.waitStill(canvas.rect);

    journey.menu({"File", "Import", "Kavel files"});
    journey.waitWindow("Import");
    journey.type(file);
    journey.key("Return");
    journey.waitWindowGone("Import");
    const Control box = journey.waitModal();
    const Rect covered = Framed(box.rect).intersected(canvas.rect);
    ASSERT_FALSE(covered.empty()) << "the box lies over the page";
    const int inkUnder = InkIn(drawn, covered);
    ASSERT_GT(inkUnder, 300) << "the box covers strokes";
    const Image withBox = journey.waitStill(canvas.rect);
    journey.save("box-open");
    EXPECT_GE(InkOutside(withBox, covered), InkOutside(drawn, covered) * 9 / 10);

    const int dx = canvas.rect.x - (box.rect.x + box.rect.w) - 40;
    const Rect moved = DragByTitle(journey, box, dx, 0, "the box dragged off the page");
    ASSERT_TRUE(Framed(moved).intersected(covered).empty()) << "the box left the page";
    const Image uncovered = journey.waitStill(canvas.rect);
    journey.save("box-dragged");
    const Tree after = journey.look();
    const Control* view = after.byId(canvas.id);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->rect.w, canvas.rect.w) << "the view kept its width";
    EXPECT_NE(
        after.first([](const Control& c) { return c.className == "CNoteToolDlg" && c.visible; }),
        nullptr)
        << "the Toolbox stays";
    EXPECT_GE(InkIn(uncovered, covered), inkUnder * 9 / 10) << "the strokes where the box was";

    const std::string said = journey.answer("OK");
    EXPECT_NE(said.find("Invalid file format."), std::string::npos) << said;
    const Image closed = journey.waitStill(canvas.rect);
    journey.save("box-closed");
    EXPECT_GE(closed.count(Dark), drawn.count(Dark) * 9 / 10);
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// Every file and folder of the library made read-only, or writable again.
void SetLibraryWritable(const std::string& folder, bool writable) {
    namespace fs = std::filesystem;
    const auto write = fs::perms::owner_write | fs::perms::group_write;
    const auto how = writable ? fs::perm_options::add : fs::perm_options::remove;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        fs::permissions(entry.path(), write, how, ec);
    fs::permissions(folder, write, how, ec);
}

// The library read-only while it lives (also when the journey stops early, so that the profile
// can be removed).
class ReadOnlyLibrary {
public:
    explicit ReadOnlyLibrary(std::string folder) : m_folder(std::move(folder)) {
        SetLibraryWritable(m_folder, false);
    }
    ~ReadOnlyLibrary() { end(); }
    ReadOnlyLibrary(const ReadOnlyLibrary&) = delete;
    ReadOnlyLibrary& operator=(const ReadOnlyLibrary&) = delete;
    void end() {
        if (!m_folder.empty()) SetLibraryWritable(m_folder, true);
        m_folder.clear();
    }

private:
    std::string m_folder;
};

TEST(MessageBoxJourney, ASaveFailureBoxShownWhileAStrokeIsDrawnLeavesThePageAndTheToolbox) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    journey.saveNote();
    const Control toolbox = journey.waitControl(
        [](const Control& c) { return c.className == "CNoteToolDlg"; }, "the Toolbox");
    // The note's folder cannot be written any more.
    ReadOnlyLibrary readOnly(journey.libraryFolder());

    // Four strokes drawn one after the other, the fifth still being drawn when Ctrl+S is
    // pressed: the box saying the save failed comes up at once.
    kavel_test::XSession& x = journey.x();
    for (int i = 0; i < 4; ++i) x.stroke(Line(canvas.rect, kRowStart, kRows[i], kRowEnd, kRows[i]));
    const double lastRow = kRows[4];
    x.move(canvas.rect.at(kRowStart, lastRow));
    x.press();
    for (int s = 1; s <= 10; ++s) {
        journey.waitStill(canvas.rect);
        x.move(canvas.rect.at(kRowStart + 0.05 * s, lastRow));
    }
    const Image midStroke = journey.waitStill(canvas.rect);
    x.key("ctrl+s");
    const Control box = journey.waitModal();
    x.release();
    readOnly.end();
    const Rect covered = Framed(box.rect).intersected(canvas.rect);
    ASSERT_FALSE(covered.empty()) << "the box lies over the page";

    // While it is open: the page beside the box shows the four strokes and the one begun.
    const Image withBox = journey.waitStill(canvas.rect);
    journey.save("box-open");
    EXPECT_GE(InkOutside(withBox, covered), InkOutside(midStroke, covered) * 9 / 10);
    // The rows of strokes above and below the box show whole.
    int rowsBeside = 0;
    for (int i = 0; i < 4; ++i) {
        const int y = canvas.rect.at(0, kRows[i]).y;
        const Rect framed = Framed(box.rect);
        if (y + 6 >= framed.y && y - 6 < framed.y + framed.h) continue;
        ++rowsBeside;
        EXPECT_GT(RowShown(withBox, canvas.rect, kRows[i], kPageStart, kPageEnd), 0.95) << kRows[i];
    }
    ASSERT_GE(rowsBeside, 1) << "a row of strokes lies beside the box";
    const Image toolboxAlone = journey.waitStill(toolbox.rect);

    // Dragged over the Toolbox, then off it again: the Toolbox shows as before.
    Rect moved = DragByTitle(journey, box, toolbox.rect.x + 20 - box.rect.x,
                             toolbox.rect.y + 60 - box.rect.y, "the box over the Toolbox");
    ASSERT_FALSE(Framed(moved).intersected(toolbox.rect).empty());
    journey.save("box-over-toolbox");
    Control atToolbox = box;
    atToolbox.rect = moved;
    moved = DragByTitle(journey, atToolbox, box.rect.x - moved.x, box.rect.y - moved.y,
                        "the box back over the page");
    ASSERT_TRUE(Framed(moved).intersected(toolbox.rect).empty());
    const Image toolboxAgain = journey.waitStill(toolbox.rect);
    EXPECT_LT(toolboxAgain.countDifferent(toolboxAlone), 40) << "the Toolbox after the box left";

    // Closed: every stroke shows, the one begun as far as it was drawn.
    const std::string said = journey.answer("OK");
    EXPECT_NE(said.find("The note could not be saved."), std::string::npos) << said;
    const Image closed = journey.waitStill(canvas.rect);
    journey.save("box-closed");
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(RowShown(closed, canvas.rect, kRows[i], kPageStart, kPageEnd), 0.95) << kRows[i];
    EXPECT_GT(RowShown(closed, canvas.rect, lastRow, kPageStart, kRowStart + 0.45), 0.95);
    EXPECT_GE(InkIn(closed, covered), InkIn(midStroke, covered) * 9 / 10)
        << "the strokes where the box was";
    EXPECT_LT(journey.screenshot(toolbox.rect).countDifferent(toolboxAlone), 40);

    // The folder writable again, the note saves with all five strokes.
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace message_box_journey
