#pragma once

// Journey tests: the real program (build/bin/kavel, as scripts/run.sh starts it) on a virtual X
// display, driven only through what a user touches and judged by what a user sees.
//
// How to write a journey (a test in app/journeys/, one program start per journey):
//
//     TEST(NewNoteJourney, StrokeIsSavedAndReopens) {
//         kavel_test::Journey journey;               // a fresh private profile
//         journey.passFirstStart();                  // first start, clicked through as a user
//         const kavel_test::Control canvas = journey.newNote();  // File > New > Note
//         const kavel_test::Image before = journey.waitStill(canvas.rect);
//         journey.drag(canvas.rect.at(0.5, 0.2), canvas.rect.at(0.7, 0.3));
//         EXPECT_GT(journey.waitStill(canvas.rect).countDifferent(before), 200);
//         journey.key("ctrl+s");
//         journey.waitControl([](const kavel_test::Control& c) { return c.text == "Saved"; },
//                             "\"Saved\" in the status bar");
//         EXPECT_EQ(journey.exitProgram(), 0);       // File > Exit, then the exit code
//         EXPECT_EQ(journey.query("SELECT count(*) FROM Files WHERE IsFolder = 0")[0][0], "1");
//         journey.startReturning();                  // the same profile again
//         journey.openNote("Note_291226");           // a double click on it in the library
//         ...
//     }
//
// - Every Journey has a profile of its own (HOME and the XDG folders in a scratch folder); start()
//   starts the program on it, and start() after the program ended is a returning start. A
//   fresh profile is a true first start: nothing is written before it. passFirstStart() walks
//   through what a first start shows (the sync chooser, the welcome) by clicking as a user;
//   startReturning() starts and answers what a returning start shows.
// - Where controls are comes from the program's probe (tree(): every visible window's widgets,
//   their classes, texts, tool tips, state and global rectangles, the items of menus, tool bars,
//   tab bars and item views). Find a control there, then act on it with the X input a user's
//   devices give (click(control), menu(path), clickButton(text), answer(text), key, type,
//   drag, wheel). Never call into the program otherwise.
// - Judge by what is on screen (screenshot(): the root window's pixels; windows(): the
//   top-level windows the window manager manages with title, place and mapped state;
//   focusedWindow()), by what the probe shows (texts, enabled state, whether a text fits), and
//   after the program ended by its exit code (waitExit()), its output (output()), its files
//   (profile()) and its library database (query()).
// - Wait for a condition with waitFor/waitWindow/waitControl/waitStill: never sleep. Time-outs
//   are generous (scaled further under the sanitizers); a wait that runs out fails the test.
// - When a test fails, the Journey saves what was on screen (screen.png), the probe's last
//   answer (tree.json) and the program's output (output.txt) in
//   build/journeys/<Suite>.<Test>/; save(name) saves a screenshot there at any time.
// - Each test program shares one X server (Xvfb, on a display number it picks itself) and one
//   window manager (openbox with a private configuration), started with the first Journey and
//   ended when the test program ends; journeys of one program run one after another. A loaded
//   machine draws and answers late: wait for what the step needs, never for a time.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/Program.h"

namespace kavel_test {

struct Point {
    int x = 0;
    int y = 0;
};

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    Point center() const { return {x + w / 2, y + h / 2}; }
    // The point at the fractions of the width and height (0..1) from the top left.
    Point at(double fx, double fy) const {
        return {x + static_cast<int>(w * fx), y + static_cast<int>(h * fy)};
    }
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    bool empty() const { return w <= 0 || h <= 0; }
    Rect intersected(const Rect& other) const;
};

// One entry of a menu, menu bar, tool bar, tab bar, combo box or item view.
struct Item {
    std::string text;  // as the program has it (menus: with '&' and a tab before the key)
    std::string toolTip;
    std::string shortcut;
    bool enabled = false;
    bool visible = false;
    bool checkable = false;
    bool checked = false;
    bool separator = false;
    bool submenu = false;
    bool current = false;
    bool selected = false;
    bool fits = true;  // list and tree rows: whether the icon and whole text have room
    Rect rect;         // global; empty where it has none
    // The text as the user reads it: no '&' marks, nothing from a tab on.
    std::string label() const;
};

// One widget as the probe saw it.
struct Control {
    std::string id;      // stable while the widget lives
    std::string parent;  // "" for a window
    std::string window;  // the id of its window
    std::string className;
    std::vector<std::string> classes;  // its class and its bases up to QWidget
    std::string name;                  // objectName
    std::string title;                 // windows only
    std::string kind;                  // windows only: window, dialog, popup, tool, tooltip
    std::string text;                  // button, label, edit, group box, combo box text
    std::string toolTip;
    std::string accessibleName;
    std::string placeholder;
    bool visible = false;
    bool enabled = false;
    bool focus = false;
    bool modal = false;   // windows only
    bool active = false;  // windows only
    bool checkable = false;
    bool checked = false;
    std::optional<bool> fits;  // buttons and labels with text: whether the text has room
    int needW = 0;
    int needH = 0;
    int value = 0;            // sliders, progress bars
    int command = 0;          // the program's picture buttons: their command id
    unsigned long winId = 0;  // windows only: the X window
    Rect rect;                // global
    std::vector<Item> items;

    bool isWindow() const { return parent.empty(); }
    // Whether its class or one of its bases is the name.
    bool is(const std::string& className) const;
    // The text as the user reads it (no '&' marks).
    std::string label() const;
    // The item whose label is the text; nullptr when none.
    const Item* item(const std::string& label) const;
    // The first item with room on screen whose label is the text, or begins with it when
    // prefix is true; nullptr when none.
    const Item* shownItem(const std::string& label, bool prefix = false) const;
};

// One answer of the probe: every visible window with its visible widgets (all widgets of those
// windows with tree(true)).
struct Tree {
    std::vector<Control> widgets;
    std::string active, modal, popup, focus;  // ids; "" when none
    std::string json;                         // the answer as it came

    const Control* byId(const std::string& id) const;
    std::vector<const Control*> windows() const;
    // The window the control lies in (itself for a window); nullptr when not in this view.
    const Control* windowOf(const Control& control) const { return byId(control.window); }
    // The widgets (windows included) the predicate accepts, in tree order.
    std::vector<const Control*> all(const std::function<bool(const Control&)>& accept) const;
    const Control* first(const std::function<bool(const Control&)>& accept) const;
    // Whether the control lies inside the window with that id.
    bool inWindow(const Control& control, const std::string& windowId) const {
        return control.window == windowId;
    }
};

// Pixels of the screen, 0xRRGGBB.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    Rect origin;  // where on the screen it was taken

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // The pixel at a screen position inside the image.
    uint32_t atScreen(Point p) const { return at(p.x - origin.x, p.y - origin.y); }
    // Pixels that differ from the other image's (same size) by more than the tolerance in a
    // channel.
    int countDifferent(const Image& other, int tolerance = 8) const;
    // Pixels within the tolerance of the colour.
    int countColour(uint32_t rgb, int tolerance = 8) const;
    // Pixels for which the predicate holds.
    int count(const std::function<bool(uint32_t)>& accept) const;
    Image crop(const Rect& screenRect) const;
    bool savePng(const std::string& path) const;
    bool operator==(const Image& other) const {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
};

// Whether two colours are within the tolerance in each channel.
bool SameColour(uint32_t a, uint32_t b, int tolerance = 8);

// A top-level window as the X server and the window manager have it.
struct XWindow {
    unsigned long id = 0;  // the client window
    std::string title;     // _NET_WM_NAME, else WM_NAME
    Rect rect;             // the client area, in screen coordinates
    bool mapped = false;
    pid_t pid = 0;  // _NET_WM_PID, 0 when not given
};

// The X server and window manager of the test program (made by the first Journey).
class XSession {
public:
    static XSession& shared();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    const std::string& display() const { return m_display; }
    bool ok() const { return m_dpy != nullptr; }

    // Pointer and keys, as the X server's input devices give them.
    void move(Point p);
    void press(int button = 1);
    void release(int button = 1);
    void click(Point p, int button = 1);
    void doubleClick(Point p);
    // Press at from, move in steps (at a real mouse's report rate) to to, release.
    void drag(Point from, Point to, int steps = 40, int button = 1);
    // Press, move through the points, release.
    void stroke(const std::vector<Point>& points, int button = 1);
    // Wheel clicks: negative up (away from the user), positive down.
    void wheel(Point p, int clicks);
    // Drops the addresses (a text/uri-list, each as a file manager writes it, percent-encoded)
    // at the point, as a file manager's drag does (the XDND protocol, version 5): true once the
    // window there accepted the drag and asked for the addresses. The addresses are served on
    // until the window says the drop has finished (its handling may show a modal box first).
    bool dropUris(Point p, const std::vector<std::string>& uris, int timeoutMs);
    // "ctrl+s", "Return", "shift+Tab", "alt+F4", "ctrl+shift+equal", "a", "+".
    void key(const std::string& chord);
    // Types the text a character at a time (any Unicode character).
    void type(const std::string& text);
    void keyDown(const std::string& name);
    void keyUp(const std::string& name);

    Image screenshot() const;
    Image screenshot(const Rect& rect) const;
    std::vector<XWindow> windows() const;  // the window manager's clients, in stacking order
    // Any X window (a client, a pop-up menu) by its id; none when it no longer exists.
    std::optional<XWindow> window(unsigned long id) const;
    unsigned long focusedWindow() const;  // the client holding the input focus, 0 for none
    Point pointer() const;
    // Whether the point of the screen shows the X window (or a window inside it): no other
    // window lies over it there.
    bool shows(unsigned long window, Point p) const;
    // The title of the top-level window the point shows ("" when none has one).
    std::string titleAt(Point p) const;
    // Waits until all input sent so far has reached the server.
    void sync() const;
    // Releases every modifier key and leaves the window manager showing the windows (not the
    // desktop): what a journey may leave behind for the next.
    void resetInput();

private:
    XSession();
    unsigned int keycodeFor(unsigned long keysym, bool& shift);
    void pressKeysym(unsigned long keysym, bool down);

    std::string m_display;
    void* m_dpy = nullptr;
    pid_t m_xvfb = -1;
    pid_t m_wm = -1;
    std::unique_ptr<TempDir> m_home;
    std::vector<unsigned int> m_spareKeycodes;         // keycodes without symbols of their own
    std::map<unsigned long, unsigned int> m_spareFor;  // symbol to the spare keycode it was given
    size_t m_nextSpare = 0;                            // the spare keycode given a symbol next
    std::thread m_dropServer;  // serves the last drop's addresses until the drop has finished
};

// One journey: a private profile, the program on the shared display, and the user's view.
class Journey {
public:
    // Time-outs are in milliseconds, multiplied by slow() (more under the sanitizers).
    static constexpr int kStartTimeoutMs = 60000;
    static constexpr int kWaitTimeoutMs = 20000;
    static int slow();

    Journey();
    ~Journey();
    Journey(const Journey&) = delete;
    Journey& operator=(const Journey&) = delete;

    Program& program() { return m_program; }
    XSession& x() { return m_x; }

    // Starts the program on the profile (a fresh one at first, returning after an end) and waits
    // until its probe answers and it shows a window. False (and a failure) when it does not.
    bool start(const std::vector<std::string>& arguments = {});
    // Starts a fresh profile and walks what a first start shows, as a user: "Use local drive
    // only" and OK in the sync chooser, Start in the welcome, the first cover and Next, the
    // template ("Blank" unless named) and Done. Returns with the library shown and no dialog.
    void passFirstStart(const std::string& templateName = "Blank");
    // Waits until the library shows (its folder tree) with no dialog over it.
    void waitLibrary(int timeoutMs = kStartTimeoutMs);
    // Starts a returning profile and waits until the library shows.
    void startReturning(const std::vector<std::string>& arguments = {});
    // File > New > Note: the new note's canvas, once its zoom toast has gone.
    Control newNote();
    // Opens the note by a double click on its entry in the library; its canvas.
    Control openNote(const std::string& name);
    // The page menu of the canvas: a right click low on the page, where a new page shows no
    // object; the menu once it shows its entries.
    Control openPageMenu(const Control& canvas);
    // File > Exit, then the exit code.
    int exitProgram();
    // Saves the active note with Ctrl+S (or File > Save with menuSave) and waits until no tab
    // marks a note as changed.
    void saveNote(bool menuSave = false);
    // The program's exit code after it ended (-1 on time-out, 128+N for signal N).
    int waitExit(int timeoutMs = kStartTimeoutMs);
    bool running() { return m_program.isRunning(); }
    std::string output() const { return m_program.output(); }

    // The probe's view now (std::nullopt when the program does not answer).
    std::optional<Tree> tree(bool all = false, int timeoutMs = kWaitTimeoutMs);
    // The probe's view now, waited for while the program is busy; fails the journey when the
    // program does not answer.
    Tree look(int timeoutMs = kWaitTimeoutMs);
    // Waits until the predicate holds for the probe's view; the last view. Fails the test on
    // time-out (what says what was waited for).
    Tree waitFor(const std::function<bool(const Tree&)>& done, const std::string& what,
                 int timeoutMs = kWaitTimeoutMs);
    // Waits for a visible control the predicate accepts; a copy of it.
    Control waitControl(const std::function<bool(const Control&)>& accept, const std::string& what,
                        int timeoutMs = kWaitTimeoutMs);
    // How often a label of the program has come to show the text (painted with it after showing
    // another or none) since the program started; -1 when the program does not answer.
    long long textShowings(const std::string& text);
    // Waits until a label has come to show the text more often than the count before (taken with
    // textShowings before the action that shows it): a text shown only for a moment (the status
    // bar's "Saved") is seen even when no look falls in that moment.
    void waitTextShown(const std::string& text, long long before, const std::string& what,
                       int timeoutMs = kWaitTimeoutMs);
    // Waits until no visible control the predicate accepts is shown (a toast gone, a busy veil
    // lifted).
    void waitNone(const std::function<bool(const Control&)>& accept, const std::string& what,
                  int timeoutMs = kWaitTimeoutMs);
    // Whether the window (a Control that is a window) is on screen as the probe has it: mapped,
    // and placed and sized where the probe says (the window manager has placed it).
    bool isShown(const Control& window) const;
    // Waits for a visible window with that title (exactly), shown, and returns it.
    Control waitWindow(const std::string& title, int timeoutMs = kWaitTimeoutMs);
    // Waits until no visible window has that title.
    void waitWindowGone(const std::string& title, int timeoutMs = kWaitTimeoutMs);
    // The active modal window (a dialog or message box), waited for until it is shown.
    Control waitModal(int timeoutMs = kWaitTimeoutMs);
    // The main frame (the program's window with a menu bar), waited for until it is shown.
    Control waitMainWindow(int timeoutMs = kStartTimeoutMs);
    // The editor's canvas (the page the pen writes on) of the active note, waited for.
    Control waitCanvas(int timeoutMs = kWaitTimeoutMs);
    // The library's folder tree once it shows every one of the labels (Control::shownItem).
    Control waitFolderTree(const std::vector<std::string>& labels, bool prefixes = false);

    // Input at a control or an item: the centre of its rectangle. A point another window
    // covers fails the test, as a user could not click there.
    void click(const Control& control, int button = 1);
    void click(const Item& item, int button = 1);
    void click(const Item& item, const Control& owner, int button = 1);
    // Keys wait until the program has had the clicks sent before them, as a user's keys come
    // after the click they see land.
    void click(Point p, int button = 1);
    void doubleClick(Point p);
    // A move waits until the program has had the clicks sent before it: a pointer moved away at
    // once may reach a button before the release of its click does, and the button then takes
    // the release as one off it.
    void move(Point p);
    void drag(Point from, Point to, int steps = 40);
    void stroke(const std::vector<Point>& points);
    void wheel(Point p, int clicks) { m_x.wheel(p, clicks); }
    // Drops the files (absolute paths as bytes, any bytes) at the point as a file manager's drag
    // does; fails the test when the window there does not take the drop.
    void dropFiles(Point p, const std::vector<std::string>& paths);
    void key(const std::string& chord);
    void type(const std::string& text);

    // Clicks the menu bar entry, then each item in turn (labels as the user reads them), waiting
    // for each menu to open. The last item must be enabled.
    void menu(std::initializer_list<std::string> path);
    // Clicks a visible, enabled button (any button class, tool bar entries included) whose label,
    // tool tip or accessible name is the text, in the window with windowId ("" for any, the
    // modal window first when there is one); waits for it, once the program has had the clicks
    // before, at the same place at two looks in a row.
    void clickButton(const std::string& text, const std::string& windowId = "");
    // Clicks the visible, enabled control whose label is the text (a button, a label, a check
    // box), the modal window's first; waits for it.
    void clickText(const std::string& text);
    // The visible control of the class on the row of the label with that text (the radio button
    // or check box a label names, the edit a label introduces), the nearest one; waited for.
    Control besideLabel(const std::string& labelText, const std::string& className);
    // Answers the active modal window (a message box or dialog) with the button of that label
    // and waits until that window has gone; the window's texts (title and labels, one a line).
    // The window answered is the first modal one shown with an enabled button of that label: a
    // dialog on its way out (the file dialog whose Return asks the question) is not it.
    std::string answer(const std::string& buttonLabel);

    // The screen, all of it or a part (a control's rectangle).
    Image screenshot() const { return m_x.screenshot(); }
    Image screenshot(const Rect& rect) const { return m_x.screenshot(rect); }
    // Waits until the part of the screen stays the same over a few looks; its last picture.
    Image waitStill(const Rect& rect = {}, int timeoutMs = kWaitTimeoutMs);
    // Waits until the part of the screen differs from the picture before by more than the pixels
    // given, then until it is still; its last picture. After an action, waitStill alone may
    // take the old picture of a program that has not drawn yet (a busy machine).
    Image waitChanged(const Rect& rect, const Image& before, int pixels, const std::string& what,
                      int timeoutMs = kWaitTimeoutMs);
    std::vector<XWindow> windows() const { return m_x.windows(); }
    // The program's client windows with their titles.
    std::vector<XWindow> programWindows() const;
    unsigned long focusedWindow() const { return m_x.focusedWindow(); }

    // The library database after (or while) the program runs: each row's columns as text
    // ("" for NULL); a failure when the database cannot be read.
    std::vector<std::vector<std::string>> query(const std::string& sql) const;
    std::string databasePath() const { return m_program.dataFolder() + "/Kavel.db"; }
    // The library folder the notes are written in.
    std::string libraryFolder() const { return m_program.dataFolder() + "/Kavel_Data"; }
    const Program& profile() const { return m_program; }

    // The test's output folder (build/journeys/<Suite>.<Test>), made on first use.
    std::string outputFolder() const;
    // Saves the screen as <name>.png in the output folder; its path.
    std::string save(const std::string& name) const;

private:
    std::string probePath() const;
    void clickInside(const std::string& windowId, Point p, const std::string& what, int button);
    // The button releases the program's windows have had (-1 when it does not answer).
    long long releasesSeen() const;
    // Before a pointer action of `releases` button releases: what the program must see after it.
    void expectReleases(int releases);
    // Waits (a short while, without failing: a click on the window manager's frame never
    // reaches the program) until the program has had the releases expected.
    void settleInput();
    // Shown (isShown) and at the place it had at the look before.
    bool settled(const Control& window);
    // Fails the journey when another window covers the point of the control's window.
    void checkShown(const std::string& windowId, Point p, const std::string& what);

    XSession& m_x;
    Program m_program;
    mutable std::optional<Tree> m_last;
    std::map<unsigned long, Rect> m_placed;  // windows seen shown, where
    long long m_releasesExpected = -1;       // releases the program must have had, -1 for none
};

}  // namespace kavel_test
