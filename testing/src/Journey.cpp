/*
 * Drives a desktop program the way a user does: synthetic pointer and key events go through XTEST
 * to an Xvfb server with openbox, while a probe socket in the program answers with a JSON tree of
 * its widgets. One XSession per test program owns the server, the window manager and the display
 * connection; every Journey borrows it, resets it and runs its program there. A typical step reads
 * trees until a condition holds, checks with the X server that the window is on top at the point,
 * then sends the input. Positions come from the last tree read, so a step that changes the layout
 * must be followed by a new wait. A waitFor that runs out records a test failure and throws
 * JourneyStopped, which leaves the test body.
 */
#include "kavel_test/Journey.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

// X last: its macros (True, False, None, Bool, Status) would rename Qt's words.
// clang-format off
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace kavel_test {

namespace {

using Clock = std::chrono::steady_clock;

// A null stays null, so a caller may test the result instead of the field, as resetInput does.
Display* Dpy(void* dpy) {
    return static_cast<Display*>(dpy);
}

// How often a wait looks again at what it waits for.
constexpr auto kPollInterval = std::chrono::milliseconds(40);
// The time between two reports of a moving mouse (a usual mouse reports at 125 Hz): a drag's
// steps come at that rate, so that the program sees a motion, not a jump.
constexpr auto kMotionInterval = std::chrono::milliseconds(8);

// A journey's step that cannot go on: the failure is recorded and the test body left.
class JourneyStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Gives the full path of the first executable match in PATH order, or an empty string. SpawnHelper
// needs the full path because execve does no search of its own.
std::string FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::string();
}

// Starts a helper process (the X server, the window manager) that ends with the test program:
// its output goes to the log, keepFd stays open in it.
pid_t SpawnHelper(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, const std::string& log,
                  int keepFd = -1) {
    // The argument and environment arrays are built before the fork, so that the child makes
    // nothing but system calls until execve: a lock another thread held at the fork, such as the
    // heap's, would never be released in the child. argv and envp point into args and env, which
    // must therefore not change from here on.
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env = environment;
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Close-on-exec keeps the log's descriptor out of other children. The helper still writes to
    // it, since the copies dup2 makes for 1 and 2 do not carry the flag.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Taken before the fork, so that the child can tell whether its parent is still the same
    // process.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    // In the child, setsid further down gives the helper a session of its own, so an interrupt
    // typed at the test's terminal does not reach it.
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal is sent for a parent that ends after prctl. If the parent ended between
        // the fork and prctl, no signal would ever come; the changed parent id shows that case and
        // the child leaves.
        if (::getppid() != parent) ::_exit(127);
        // Standard input is empty, so a helper cannot take what is typed at the test's terminal.
        const int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0) ::dup2(in, 0);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        // Clears close-on-exec in this child alone: the helper inherits the descriptor, under the
        // same number, while the parent's copy stays closed to its other children.
        if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
        ::setsid();
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent's own copy goes; the child has its duplicates by then or makes them from its own
    // copy.
    if (out >= 0) ::close(out);
    // A failed fork gives -1, which EndHelper takes as no process. A failed execve is not seen
    // here: the child ends with 127, and the caller notices when what it waits for does not come.
    return pid;
}

// Asks the process to end, gives it 5 s and then kills it. It is reaped either way, so no zombie
// stays, and pid becomes -1, so that a second call does nothing.
void EndHelper(pid_t& pid) {
    // Must come before kill: for pid 0 the signal would go to the test's own process group, and
    // for -1 to every process it may signal.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const auto end = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    // waitpid gives 0 while the child still runs. Its pid (now reaped) and -1 (no such child) both
    // end the loop.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        // A short sleep between looks keeps the wait from using a whole processor; a helper that
        // ends quickly costs about 10 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid = -1;
}

// Xlib's default handler ends the process on any protocol error. A window can vanish between being
// listed and being asked about, so errors are dropped here and callers go by the return values of
// their requests.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// Reads a UTF8_STRING property of a window. The result is empty when the window is gone, or the
// property is absent or of another type, so the caller cannot tell these apart. The length is
// counted in 32-bit units: 4096 of them are at most 16384 bytes of text.
std::string Utf8Property(Display* dpy, Window window, const char* name) {
    const Atom atom = XInternAtom(dpy, name, False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(dpy, window, atom, 0, 4096, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && type == utf8 && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    // Xlib can hand out memory even for a property without content, so the buffer is freed
    // whenever there is one and not just when the text was taken.
    if (data) XFree(data);
    return text;
}

// Reads a property of 32-bit items, window ids by default; window() also reads the process id with
// it, as XA_CARDINAL. A property that is absent or of another type gives an empty list.
std::vector<unsigned long> WindowListProperty(Display* dpy, Window window, const char* name,
                                              Atom type = XA_WINDOW) {
    const Atom atom = XInternAtom(dpy, name, False);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> list;
    if (XGetWindowProperty(dpy, window, atom, 0, 65536, False, type, &actual, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib delivers items of format 32 as an array of C long, which is 8 bytes wide on 64-bit
        // Linux. Reading them as uint32_t would give every second value as padding.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        list.assign(values, values + count);
    }
    if (data) XFree(data);
    return list;
}

// The code points of UTF-8 text (a byte that starts no whole sequence stands for itself).
std::vector<uint32_t> CodePoints(const std::string& text) {
    std::vector<uint32_t> points;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow, and its low bits start the code point. For
        // the bytes e2 82 ac, extra is 2 and point starts as 2; the loop makes it 0x82 and then
        // 0x20ac, the euro sign.
        size_t extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
        uint32_t point = extra == 3 ? c & 0x07u : extra == 2 ? c & 0x0fu : c & 0x1fu;
        // Plain ASCII, a stray continuation byte and a sequence cut off by the end of the text all
        // take this way. For a cut-off sequence it also keeps the loop below from reading past the
        // end.
        if (extra == 0 || i + extra >= text.size()) {
            extra = 0;
            point = c;
        }
        for (size_t k = 1; k <= extra; ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3fu);
        points.push_back(point);
        // Steps over the lead byte and the bytes used with it, so every round moves on by at least
        // one and the loop ends.
        i += 1 + extra;
    }
    return points;
}

// X keysyms equal the character code for printable Latin-1; for other characters they are the code
// point plus 0x01000000, so U+20AC becomes 0x010020ac. The three control characters come first
// because they stand for keys and would otherwise fall into that last rule.
unsigned long KeysymOf(uint32_t point) {
    if (point == '\n') return XK_Return;
    if (point == '\t') return XK_Tab;
    if (point == '\b') return XK_BackSpace;
    if ((point >= 0x20 && point <= 0x7e) || (point >= 0xa0 && point <= 0xff)) return point;
    return 0x01000000ul | point;
}

// Turns a key's name into its keysym, or NoSymbol when nobody knows the name. The aliases are
// compared without regard to case; a name not among them goes to Xlib as written, where case
// counts: "F5" is found, "f5" is not.
unsigned long KeysymOfName(const std::string& name) {
    static const std::vector<std::pair<std::string, std::string>> aliases = {
        {"enter", "Return"},  {"return", "Return"}, {"esc", "Escape"},
        {"escape", "Escape"}, {"del", "Delete"},    {"delete", "Delete"},
        {"tab", "Tab"},       {"space", "space"},   {"backspace", "BackSpace"},
        {"pgup", "Prior"},    {"pgdown", "Next"},   {"up", "Up"},
        {"down", "Down"},     {"left", "Left"},     {"right", "Right"},
        {"home", "Home"},     {"end", "End"},       {"insert", "Insert"}};
    const std::vector<uint32_t> points = CodePoints(name);
    // A single character, ASCII or not, stands for itself. "S" therefore gives the capital's
    // keysym, for which keycodeFor asks for Shift, while "s" gives the plain key.
    if (points.size() == 1) return KeysymOf(points[0]);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    for (const auto& [alias, real] : aliases)
        if (lower == alias) return XStringToKeysym(real.c_str());
    return XStringToKeysym(name.c_str());
}

// The modifier key a chord's word names, or 0.
unsigned long ModifierKeysym(const std::string& word) {
    // Names the left-hand key of each pair. key() depends on that when it looks whether Shift is
    // already among a chord's modifiers.
    std::string lower = word;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    if (lower == "ctrl" || lower == "control") return XK_Control_L;
    if (lower == "shift") return XK_Shift_L;
    if (lower == "alt") return XK_Alt_L;
    if (lower == "super" || lower == "meta" || lower == "win") return XK_Super_L;
    return 0;
}

// Turns a Qt label into the text a user reads: a single '&' marks the shortcut letter and is
// dropped, "&&" is a real '&', and a tab starts the shortcut text. "Save && &Close\tCtrl+W"
// becomes "Save & Close".
std::string StripMnemonic(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\t') break;
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// A missing key, or a value of another type, gives the empty string; Flag and Int likewise give
// false and 0. ParseTree can therefore read all its fields without checking for them.
std::string Str(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString().toStdString();
}
bool Flag(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toBool();
}
int Int(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toInt();
}
Rect RectOf(const QJsonObject& object) {
    return {Int(object, "x"), Int(object, "y"), Int(object, "w"), Int(object, "h")};
}

// Turns the probe's answer into a Tree, or nullopt when the text is not one JSON object. An object
// without "widgets" is accepted and gives a tree without controls, so a caller that needs a window
// has to ask for one, as start() does.
std::optional<Tree> ParseTree(const std::string& json) {
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<int>(json.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject root = document.object();
    Tree tree;
    // The raw text is kept so that the destructor can write the last tree beside the screenshot
    // when a test fails.
    tree.json = json;
    tree.active = Str(root, "active");
    tree.modal = Str(root, "modal");
    tree.popup = Str(root, "popup");
    tree.focus = Str(root, "focus");
    for (const QJsonValue& value : root.value(QLatin1String("widgets")).toArray()) {
        const QJsonObject w = value.toObject();
        Control c;
        c.id = Str(w, "id");
        c.parent = Str(w, "parent");
        c.window = Str(w, "window");
        c.className = Str(w, "class");
        for (const QJsonValue& name : w.value(QLatin1String("classes")).toArray())
            c.classes.push_back(name.toString().toStdString());
        c.name = Str(w, "name");
        c.title = Str(w, "title");
        c.kind = Str(w, "kind");
        c.text = Str(w, "text");
        c.toolTip = Str(w, "toolTip");
        c.accessibleName = Str(w, "accessibleName");
        c.placeholder = Str(w, "placeholder");
        c.visible = Flag(w, "visible");
        c.enabled = Flag(w, "enabled");
        c.focus = Flag(w, "focus");
        c.modal = Flag(w, "modal");
        c.active = Flag(w, "active");
        c.checkable = Flag(w, "checkable");
        c.checked = Flag(w, "checked");
        // Set when the probe reports it; otherwise the field keeps the value it has from its
        // declaration.
        if (w.contains(QLatin1String("fits"))) c.fits = Flag(w, "fits");
        c.needW = Int(w, "needW");
        c.needH = Int(w, "needH");
        c.value = Int(w, "value");
        c.command = Int(w, "command");
        // The id travels as decimal text. An absent one gives 0, which isShown treats as not shown
        // and checkShown as nothing to check against.
        c.winId = std::strtoul(Str(w, "winId").c_str(), nullptr, 10);
        c.rect = RectOf(w);
        for (const QJsonValue& itemValue : w.value(QLatin1String("items")).toArray()) {
            const QJsonObject i = itemValue.toObject();
            Item item;
            item.text = Str(i, "text");
            item.toolTip = Str(i, "toolTip");
            item.shortcut = Str(i, "shortcut");
            item.enabled = Flag(i, "enabled");
            // An item counts as visible, and further down as fitting, unless the probe says
            // otherwise, whereas the plain flags around it count as false when absent.
            item.visible = i.contains(QLatin1String("visible")) ? Flag(i, "visible") : true;
            item.checkable = Flag(i, "checkable");
            item.checked = Flag(i, "checked");
            item.separator = Flag(i, "separator");
            item.submenu = Flag(i, "submenu");
            item.current = Flag(i, "current");
            item.selected = Flag(i, "selected");
            item.fits = i.contains(QLatin1String("fits")) ? Flag(i, "fits") : true;
            item.rect = RectOf(i);
            c.items.push_back(item);
        }
        tree.widgets.push_back(std::move(c));
    }
    return tree;
}

// One query of the program's probe: its answer, or "" when it does not answer in time.
std::string AskProbe(const std::string& path, const std::string& query, int timeoutMs) {
    // One connection serves one query: a line goes out, and everything that comes back until the
    // other side closes is the answer.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its closing NUL must fit into sun_path, 108 bytes on Linux. A longer path is
    // refused, as cutting it would name another socket.
    if (path.size() >= sizeof(address.sun_path)) {
        ::close(fd);
        return std::string();
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return std::string();
    }
    const std::string line = query + "\n";
    // MSG_NOSIGNAL matters when the program has just ended: without it, writing to the closed
    // socket would raise SIGPIPE and end the whole test program. With it, the query simply has no
    // answer.
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        ::close(fd);
        return std::string();
    }
    std::string answer;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    while (true) {
        // The time left is worked out anew in each round, so an answer that comes in many pieces
        // still has to be complete within timeoutMs.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            // What has come so far is dropped, so that a caller never takes the first half of an
            // answer for the whole.
            answer.clear();
            break;
        }
        pollfd p{fd, POLLIN, 0};
        // A timeout and an interruption by a signal both go back to the top, where the deadline
        // decides.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        // The answer carries no length: the probe's closing of the connection marks its end.
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
}

// Names the folder a journey's output goes to. Outside a running test there is no test info, hence
// the fixed name. A parameterised test has '/' in its name and so gets nested folders.
std::string CurrentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return "journey";
    return std::string(info->test_suite_name()) + "." + info->name();
}

// For failure messages: class, label, tool tip and place. The tool tip is what tells icon buttons
// without a text from one another.
std::string Describe(const Control& c) {
    std::ostringstream out;
    out << c.className << " \"" << c.label() << "\"";
    if (!c.toolTip.empty()) out << " tip \"" << c.toolTip << "\"";
    out << " at " << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x" << c.rect.h;
    return out.str();
}

}  // namespace

// Right and bottom edges are exclusive. Spans 0 to 10 and 8 to 18 share 8 to 10, a width of 2;
// spans that only touch share nothing. Without a common part both sizes are 0, even when the two
// overlap along one axis.
Rect Rect::intersected(const Rect& other) const {
    const int left = std::max(x, other.x), top = std::max(y, other.y);
    const int right = std::min(x + w, other.x + other.w),
              bottom = std::min(y + h, other.y + other.h);
    if (right <= left || bottom <= top) return {left, top, 0, 0};
    return {left, top, right - left, bottom - top};
}

std::string Item::label() const {
    return StripMnemonic(text);
}

// Matches the control's own class or any name listed with it, so one question covers several kinds
// of button. Code that needs the exact class compares className, as waitFolderTree does.
bool Control::is(const std::string& name) const {
    return className == name || std::find(classes.begin(), classes.end(), name) != classes.end();
}

std::string Control::label() const {
    return StripMnemonic(text);
}

// The first item whose label matches, shown or not: callers check visible and rect themselves. The
// pointer leads into this control's own items, so the control must outlive its use; menu() works
// on a copy for that reason.
const Item* Control::item(const std::string& wanted) const {
    for (const Item& i : items)
        if (i.label() == wanted) return &i;
    return nullptr;
}

// Unlike item(), passes over matches without room on screen and goes on to the next one. With
// prefix, "Notes" also finds a label such as "Notes (3)".
const Item* Control::shownItem(const std::string& wanted, bool prefix) const {
    for (const Item& i : items) {
        const std::string label = i.label();
        if ((prefix ? label.rfind(wanted, 0) == 0 : label == wanted) && !i.rect.empty()) return &i;
    }
    return nullptr;
}

// The pointers that this and the next three methods return lead into widgets and die with the
// tree. The waits below therefore copy the control they found before their look's tree goes.
const Control* Tree::byId(const std::string& id) const {
    for (const Control& c : widgets)
        if (c.id == id) return &c;
    return nullptr;
}

std::vector<const Control*> Tree::windows() const {
    std::vector<const Control*> out;
    for (const Control& c : widgets)
        if (c.isWindow()) out.push_back(&c);
    return out;
}

std::vector<const Control*> Tree::all(const std::function<bool(const Control&)>& accept) const {
    std::vector<const Control*> out;
    for (const Control& c : widgets)
        if (accept(c)) out.push_back(&c);
    return out;
}

// The first match in the order the probe listed the widgets. When several can match, accept has to
// be narrow enough to pick the right one, for instance by asking for the window.
const Control* Tree::first(const std::function<bool(const Control&)>& accept) const {
    for (const Control& c : widgets)
        if (accept(c)) return &c;
    return nullptr;
}

// Compares red, green and blue one by one and ignores the top byte. With a tolerance of 8,
// 0x102030 matches 0x182030 but not 0x192030: a single channel too far off is enough.
bool SameColour(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int ca = static_cast<int>((a >> shift) & 0xff);
        const int cb = static_cast<int>((b >> shift) & 0xff);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

// Counts the pixels that differ at the same place. Pictures of different sizes cannot be laid over
// each other and count as wholly different, with this image's own number of pixels.
int Image::countDifferent(const Image& other, int tolerance) const {
    if (width != other.width || height != other.height) return width * height;
    int n = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (!SameColour(pixels[i], other.pixels[i], tolerance)) ++n;
    return n;
}

int Image::countColour(uint32_t rgb, int tolerance) const {
    return count([&](uint32_t p) { return SameColour(p, rgb, tolerance); });
}

int Image::count(const std::function<bool(uint32_t)>& accept) const {
    int n = 0;
    for (uint32_t p : pixels)
        if (accept(p)) ++n;
    return n;
}

// The rectangle is given in screen coordinates, and origin says where on the screen this image was
// taken. The part outside the image is cut off, and the result's own origin tells what was left.
Image Image::crop(const Rect& screenRect) const {
    const Rect r = screenRect.intersected(origin);
    Image out;
    out.origin = r;
    out.width = r.w;
    out.height = r.h;
    out.pixels.resize(static_cast<size_t>(r.w) * r.h);
    // Screen places are turned into places in this image: with origin at 100,50 and a crop
    // starting at 110,60, the first pixel copied is at(10, 10).
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            out.pixels[static_cast<size_t>(y) * r.w + x] =
                at(r.x - origin.x + x, r.y - origin.y + y);
    return out;
}

// Writes nothing and returns false for an empty picture, such as a screenshot taken without a
// display.
bool Image::savePng(const std::string& path) const {
    if (width <= 0 || height <= 0) return false;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        // The pixels hold just 0xRRGGBB, while Format_RGB32 expects 0xff in the top byte.
        for (int x = 0; x < width; ++x) line[x] = 0xff000000u | at(x, y);
    }
    return image.save(QString::fromStdString(path), "PNG");
}

// ---- The X session

XSession& XSession::shared() {
    // Started by the first journey and ended at the test program's normal exit, so the journeys of
    // one run share a server, a window manager and a pointer.
    static XSession session;
    return session;
}

// Each step needs the one before: server, connection, window manager, spare keys, pointer. When
// the server or the display cannot be had, the failure is recorded and the set-up stops there; the
// public methods that use the display test m_dpy first for that case.
XSession::XSession() : m_home(std::make_unique<TempDir>()) {
    const std::string xvfb = FindInPath("Xvfb");
    const std::string wm = FindInPath("openbox");
    if (xvfb.empty() || wm.empty()) {
        ADD_FAILURE() << "Xvfb and openbox are needed (scripts/packages.txt)";
        return;
    }
    // The server picks a free display number and writes it to the pipe once it accepts clients.
    int fds[2];
    // Both ends are close-on-exec. SpawnHelper opens just the write end to Xvfb, whose number is
    // passed with -displayfd.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    std::vector<std::string> env{"PATH=/usr/bin:/bin"};
    // With -noreset the server keeps its state when its last client leaves; otherwise it would
    // start afresh between clients.
    m_xvfb = SpawnHelper(xvfb,
                         {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1000x24",
                          "-nolisten", "tcp", "-noreset"},
                         env, m_home->path() + "/xvfb.log", fds[1]);
    ::close(fds[1]);
    // The number may arrive in pieces, so it counts as complete when its newline has come.
    std::string number;
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < end && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        // A short wait at a time, so that the 60 s limit is looked at even when the server writes
        // nothing.
        if (::poll(&p, 1, 200) <= 0) continue;
        char c[16];
        const ssize_t n = ::read(fds[0], c, sizeof(c));
        // End of file without a number means the server has ended. It can be seen because the
        // parent closed its own write end above; with that still open, the pipe would never report
        // an end.
        if (n <= 0) break;
        number.append(c, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
        ADD_FAILURE() << "Xvfb did not start: " << ReadFile(m_home->path() + "/xvfb.log");
        return;
    }
    m_display = ":" + number;
    // The handler holds for the whole process and all its connections, so dropUris's own
    // connection is covered too.
    XSetErrorHandler(IgnoreXError);
    m_dpy = XOpenDisplay(m_display.c_str());
    if (!m_dpy) {
        ADD_FAILURE() << "cannot open the display " << m_display;
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    // Pointer and key events are all sent through this extension; without it no step of a journey
    // would have an effect.
    if (!XTestQueryExtension(Dpy(m_dpy), &event, &error, &major, &minor)) {
        ADD_FAILURE() << "the X server has no XTEST";
    }
    // The window manager with a home of its own: it reads the system's default configuration,
    // never the user's.
    const std::string home = m_home->path() + "/wm";
    std::filesystem::create_directories(home + "/config");
    m_wm = SpawnHelper(wm, {"--sm-disable"},
                       {"PATH=/usr/bin:/bin", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                        "XDG_CONFIG_DIRS=/etc/xdg", "XDG_DATA_HOME=" + home + "/data",
                        "XDG_CACHE_HOME=" + home + "/cache", "DISPLAY=" + m_display},
                       m_home->path() + "/wm.log");
    // Ready once its check window names itself on the root window.
    Display* dpy = Dpy(m_dpy);
    const Window root = DefaultRootWindow(dpy);
    const auto wmEnd = Clock::now() + std::chrono::seconds(60);
    bool ready = false;
    while (Clock::now() < wmEnd && !ready) {
        // By the window manager convention the root names a check window, and that window names
        // itself. Asking both shows that the window really exists and not just that the root's
        // property is there.
        const std::vector<unsigned long> check =
            WindowListProperty(dpy, root, "_NET_SUPPORTING_WM_CHECK");
        if (!check.empty()) {
            const std::vector<unsigned long> self =
                WindowListProperty(dpy, check[0], "_NET_SUPPORTING_WM_CHECK");
            ready = !self.empty() && self[0] == check[0];
        }
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ready)
        ADD_FAILURE() << "the window manager did not start: "
                      << ReadFile(m_home->path() + "/wm.log");
    // Keycodes without symbols, for characters the keyboard map has no key for.
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(dpy, &minCode, &maxCode);
    int perCode = 0;
    // The map is one flat array with perCode symbols for each code. With minCode 8 and perCode 7,
    // the symbols of code 10 start at index 14.
    KeySym* map =
        XGetKeyboardMapping(dpy, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    // A code is spare when none of its symbols is set. The search runs down from the highest code
    // and keeps at most 32, the ring that keycodeFor hands out from.
    for (int code = maxCode; code >= minCode && map; --code) {
        bool empty = true;
        for (int k = 0; k < perCode; ++k)
            if (map[(code - minCode) * perCode + k] != NoSymbol) empty = false;
        if (empty && m_spareKeycodes.size() < 32)
            m_spareKeycodes.push_back(static_cast<unsigned int>(code));
    }
    if (map) XFree(map);
    // The pointer starts away from every window.
    move({1599, 999});
}

// The order matters. The drop thread still talks to the server, and destroying a joinable
// std::thread would end the process. The connection is closed while the server lives, since Xlib
// ends the process when it uses a connection whose server has gone; the server therefore goes
// last.
XSession::~XSession() {
    if (m_dropServer.joinable()) m_dropServer.join();
    EndHelper(m_wm);
    if (m_dpy) XCloseDisplay(Dpy(m_dpy));
    m_dpy = nullptr;
    EndHelper(m_xvfb);
}

// Returns once the server has handled all that was sent. The program may still have to read its
// events; Journey::settleInput waits for that part.
void XSession::sync() const {
    if (m_dpy) XSync(Dpy(m_dpy), False);
}

void XSession::move(Point p) {
    if (!m_dpy) return;
    // Screen -1 means the one the pointer is on. The last argument of the XTEST calls is a delay
    // in milliseconds, and CurrentTime is 0: the event happens at once.
    XTestFakeMotionEvent(Dpy(m_dpy), -1, p.x, p.y, CurrentTime);
    sync();
}

// Buttons have their X numbers: 1 left, 2 middle, 3 right, 4 and 5 the wheel. The button stays
// down until release() is called.
void XSession::press(int button) {
    if (!m_dpy) return;
    XTestFakeButtonEvent(Dpy(m_dpy), static_cast<unsigned int>(button), True, CurrentTime);
    sync();
}

void XSession::release(int button) {
    if (!m_dpy) return;
    XTestFakeButtonEvent(Dpy(m_dpy), static_cast<unsigned int>(button), False, CurrentTime);
    sync();
}

// The pause between the move and the press lets the program see the pointer arrive, as it would
// with a hand on the mouse.
void XSession::click(Point p, int button) {
    move(p);
    std::this_thread::sleep_for(kMotionInterval);
    press(button);
    release(button);
}

void XSession::doubleClick(Point p) {
    move(p);
    std::this_thread::sleep_for(kMotionInterval);
    if (!m_dpy) return;
    // The four button events reach the server together, as a mouse's do: sent one by one, each
    // after the server took the last, a busy machine could hold this process between the two
    // clicks past the double-click time (the server stamps each event as it takes it), and the
    // program would see two single clicks.
    Display* dpy = Dpy(m_dpy);
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    }
    sync();
}

// Breaks a straight line into equal steps and draws it as a stroke. Multiplying before dividing
// makes the last point exactly `to`: from 0 to 10 in 4 steps gives 0, 2, 5, 7, 10. At least one
// step is made, which also avoids a division by zero.
void XSession::drag(Point from, Point to, int steps, int button) {
    std::vector<Point> points;
    steps = std::max(1, steps);
    for (int i = 0; i <= steps; ++i)
        points.push_back(
            {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    stroke(points, button);
}

// Presses at the first point, goes through the others and releases at the last. A single point
// becomes a press and a release in place; no points send nothing at all.
void XSession::stroke(const std::vector<Point>& points, int button) {
    if (points.empty()) return;
    move(points.front());
    std::this_thread::sleep_for(kMotionInterval);
    press(button);
    for (size_t i = 1; i < points.size(); ++i) {
        std::this_thread::sleep_for(kMotionInterval);
        move(points[i]);
    }
    std::this_thread::sleep_for(kMotionInterval);
    release(button);
}

// A negative number of clicks turns the wheel up, a positive one down. X reports each notch as a
// press and release of button 4 or 5, so the notches are sent as such, one motion interval apart.
void XSession::wheel(Point p, int clicks) {
    move(p);
    const int button = clicks < 0 ? 4 : 5;
    for (int i = 0; i < std::abs(clicks); ++i) {
        std::this_thread::sleep_for(kMotionInterval);
        press(button);
        release(button);
    }
}

// Plays the source side of an XDND drag without moving the pointer: enter, position, wait for the
// status, drop, then hand out the addresses. True means that the target fetched them after the
// drop. One deadline of timeoutMs covers everything up to the return; a thread goes on answering
// afterwards.
bool XSession::dropUris(Point p, const std::vector<std::string>& uris, int timeoutMs) {
    // An earlier drop's thread has to be finished: assigning a new thread over a joinable one
    // would end the process. This can wait for as long as that drop is still being served.
    if (m_dropServer.joinable()) m_dropServer.join();
    // A connection of its own: the drag's messages and the selection requests come to it alone.
    Display* dpy = XOpenDisplay(m_display.c_str());
    if (!dpy) return false;
    const auto atom = [dpy](const char* name) { return XInternAtom(dpy, name, False); };
    const Atom aware = atom("XdndAware"), enter = atom("XdndEnter");
    const Atom position = atom("XdndPosition"), status = atom("XdndStatus");
    const Atom drop = atom("XdndDrop"), finished = atom("XdndFinished");
    const Atom leave = atom("XdndLeave"), selection = atom("XdndSelection");
    const Atom copy = atom("XdndActionCopy"), uriList = atom("text/uri-list");
    const Atom targets = atom("TARGETS");
    const Window root = DefaultRootWindow(dpy);
    // The window under the point that takes drops: the first one marked so, from the top.
    Window target = 0;
    // Goes down from the root, each time to the child under the point, until a window carries
    // XdndAware. The window manager's frame is passed on the way to the program's window. A window
    // that goes meanwhile ends the search.
    for (Window at = root; at != 0 && target == 0;) {
        int x = 0, y = 0;
        Window child = 0;
        if (!XTranslateCoordinates(dpy, root, at, p.x, p.y, &x, &y, &child)) break;
        if (at != root) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* value = nullptr;
            // One unit is enough: what counts is whether the property exists, not the protocol
            // version in it.
            if (XGetWindowProperty(dpy, at, aware, 0, 1, False, XA_ATOM, &type, &format, &count,
                                   &after, &value) == Success &&
                type != None)
                target = at;
            if (value) XFree(value);
        }
        at = child;
    }
    if (target == 0) {
        XCloseDisplay(dpy);
        return false;
    }
    // Never mapped, so it is not seen. Its id stands for the drag in the messages, and it owns the
    // selection.
    const Window source = XCreateSimpleWindow(dpy, root, -10, -10, 1, 1, 0, 0, 0);
    // Must come before the first message, because the target may ask for the data as soon as it
    // hears of the drag.
    XSetSelectionOwner(dpy, selection, source, CurrentTime);
    std::string list;
    // In text/uri-list every address ends with CR LF, the last one too.
    for (const std::string& uri : uris) list += uri + "\r\n";
    const auto send = [=](Atom type, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.display = dpy;
        e.xclient.window = target;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        // In each XDND message the source sends, the first value is its window: that is where the
        // target sends its answers.
        e.xclient.data.l[0] = static_cast<long>(source);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(dpy, target, False, NoEventMask, &e);
        XFlush(dpy);
    };
    // Answers a request for the drag's data; true when it was the addresses.
    const auto serve = [=](const XSelectionRequestEvent& r) {
        // Everything is captured by copy, the address list included, because the thread at the end
        // still calls this after dropUris has returned.
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = dpy;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        // None tells the requestor that it gets nothing. It is replaced just where data was
        // written, so any other target asked for is refused properly instead of being left without
        // an answer.
        reply.xselection.property = None;
        // Old clients may name no property; the convention is then to use the target's name for
        // it.
        const Atom property = r.property != None ? r.property : r.target;
        if (r.target == uriList) {
            XChangeProperty(dpy, r.requestor, property, uriList, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()),
                            static_cast<int>(list.size()));
            reply.xselection.property = property;
        } else if (r.target == targets) {
            // The answer to TARGETS: the formats on offer. Many toolkits ask for it before they
            // ask for the data.
            const Atom offered[] = {targets, uriList};
            XChangeProperty(dpy, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 2);
            reply.xselection.property = property;
        }
        XSendEvent(dpy, r.requestor, False, NoEventMask, &reply);
        XFlush(dpy);
        // A TARGETS request does not count, since the target has not seen an address by then.
        return r.target == uriList;
    };
    // The next event for the drag, or none by the deadline.
    const auto next = [dpy](Clock::time_point end, XEvent& e) {
        while (true) {
            // Xlib may already hold events it read earlier, for which the socket would not become
            // readable. Its queue is therefore emptied first and poll is used when there is
            // nothing in it.
            if (XPending(dpy) > 0) {
                XNextEvent(dpy, &e);
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return false;
            pollfd wait{ConnectionNumber(dpy), POLLIN, 0};
            ::poll(&wait, 1, static_cast<int>(left));
        }
    };
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The top byte holds the protocol version, 5. The lowest bit stays 0: no more than three
    // types, which follow in the message itself, here just one.
    send(enter, 5L << 24, static_cast<long>(uriList), 0, 0);
    // The point is packed into one value, x in the upper 16 bits: 300,200 becomes 300 * 65536 +
    // 200 = 19661000.
    send(position, 0, static_cast<long>(p.x) << 16 | p.y, CurrentTime, static_cast<long>(copy));
    bool accepted = false, answered = false, served = false;
    XEvent e{};
    while (!answered && next(end, e)) {
        // The target may look at the data while deciding. Such an answer is not noted as served,
        // because the drop has not happened yet.
        if (e.type == SelectionRequest) {
            serve(e.xselectionrequest);
        } else if (e.type == ClientMessage && e.xclient.message_type == status) {
            answered = true;
            // The lowest bit of the status says whether the target would take a drop at this
            // point.
            accepted = (e.xclient.data.l[1] & 1) != 0;
        }
    }
    // Reached when the target refused and also when it gave no status in time. The leave message
    // lets it forget the drag before the source window goes.
    if (!accepted) {
        send(leave, 0, 0, 0, 0);
        XDestroyWindow(dpy, source);
        XCloseDisplay(dpy);
        return false;
    }
    send(drop, 0, CurrentTime, 0, 0);
    bool done = false;
    // Ends with the addresses served, the target finished or the deadline passed. A target that
    // finishes without asking for them makes the result false.
    while (!served && !done && next(end, e)) {
        if (e.type == SelectionRequest)
            served = serve(e.xselectionrequest) || served;
        else if (e.type == ClientMessage && e.xclient.message_type == finished)
            done = true;
    }
    // The window may ask again while it handles the drop: the addresses stay served until it
    // says it has finished, or for the time given.
    m_dropServer = std::thread([=]() mutable {
        // From here on the connection belongs to this thread, which also closes it. Each wait gets
        // the full time anew, so the thread ends timeoutMs after the last event at the latest, or
        // at once when the target had already finished.
        XEvent later{};
        bool over = done;
        while (!over && next(Clock::now() + std::chrono::milliseconds(timeoutMs), later)) {
            if (later.type == SelectionRequest)
                serve(later.xselectionrequest);
            else if (later.type == ClientMessage && later.xclient.message_type == finished)
                over = true;
        }
        XDestroyWindow(dpy, source);
        XCloseDisplay(dpy);
    });
    return served;
}

// Finds the key that gives a symbol and says in shift whether Shift is needed for it. A symbol
// missing from the keyboard map is put on a spare key. Returns 0 when there is no spare key
// either. The caller must have checked m_dpy.
unsigned int XSession::keycodeFor(unsigned long keysym, bool& shift) {
    Display* dpy = Dpy(m_dpy);
    shift = false;
    KeyCode code = XKeysymToKeycode(dpy, keysym);
    if (code != 0) {
        // Level 0 is the key alone and level 1 the key with Shift: on a usual layout 'a' and 'A'
        // share a code, and just the second sets shift.
        if (XkbKeycodeToKeysym(dpy, code, 0, 0) == keysym) return code;
        if (XkbKeycodeToKeysym(dpy, code, 0, 1) == keysym) {
            shift = true;
            return code;
        }
        return code;
    }
    if (m_spareKeycodes.empty()) return 0;
    // A spare key that has the symbol already is pressed again as it is.
    const auto given = m_spareFor.find(keysym);
    if (given != m_spareFor.end()) return given->second;
    // Else the spare key given a symbol longest ago gets this one; clients hear of the new map
    // before the key comes. A client reads the map when it takes the notice in, which on a busy
    // machine may be after later changes: the keys go round, so that a character typed a few
    // before still has its key.
    const unsigned int spare = m_spareKeycodes[m_nextSpare];
    // The ring: with 32 spare keys, the 33rd new symbol takes the key of the first.
    m_nextSpare = (m_nextSpare + 1) % m_spareKeycodes.size();
    // The key's former symbol must be forgotten, or a later look would return this key for a
    // character it no longer gives.
    for (auto it = m_spareFor.begin(); it != m_spareFor.end();)
        it = it->second == spare ? m_spareFor.erase(it) : std::next(it);
    m_spareFor[keysym] = spare;
    // The same symbol on both levels, so a Shift held at the time does not change what is typed.
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(dpy, static_cast<int>(spare), 2, syms, 1);
    XSync(dpy, False);
    // XSync proves that the server has the new map; the pause gives the clients time to read their
    // notice of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return spare;
}

// Presses or releases one key and leaves out the Shift it might need. key() and type() therefore
// deal with Shift themselves.
void XSession::pressKeysym(unsigned long keysym, bool down) {
    bool shift = false;
    const unsigned int code = keycodeFor(keysym, shift);
    if (code == 0) {
        ADD_FAILURE() << "no key for the keysym " << keysym;
        return;
    }
    XTestFakeKeyEvent(Dpy(m_dpy), code, down ? True : False, CurrentTime);
    sync();
}

// Leaves the key down until keyUp is called with the same name. A modifier goes by its X name
// here, such as "Shift_L"; words like "ctrl" are understood by key() alone.
void XSession::keyDown(const std::string& name) {
    if (m_dpy) pressKeysym(KeysymOfName(name), true);
}

void XSession::keyUp(const std::string& name) {
    if (m_dpy) pressKeysym(KeysymOfName(name), false);
}

void XSession::key(const std::string& chord) {
    if (!m_dpy) return;
    // Words between '+'; an empty word is the '+' key itself ("ctrl++").
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < chord.size(); ++i) {
        // In "ctrl++" the first '+' ends the word "ctrl"; the second meets an empty word and
        // becomes a word itself, giving "ctrl" and "+".
        if (chord[i] == '+' && !word.empty()) {
            words.push_back(word);
            word.clear();
        } else {
            word += chord[i];
        }
    }
    if (!word.empty()) words.push_back(word);
    if (words.empty()) return;
    std::vector<unsigned long> modifiers;
    // All words but the last must be modifiers. The whole chord is checked before the first key
    // goes down, so a mistake in it leaves no modifier held.
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        const unsigned long modifier = ModifierKeysym(words[i]);
        if (modifier == 0) {
            ADD_FAILURE() << "not a modifier: " << words[i] << " in " << chord;
            return;
        }
        modifiers.push_back(modifier);
    }
    const unsigned long keysym = KeysymOfName(words.back());
    if (keysym == NoSymbol) {
        ADD_FAILURE() << "no such key: " << words.back();
        return;
    }
    // The key is looked up before the modifiers are pressed, because this may change the keyboard
    // map and pause for the clients.
    bool shift = false;
    const unsigned int code = keycodeFor(keysym, shift);
    if (code == 0) {
        ADD_FAILURE() << "no key for " << chord;
        return;
    }
    // A character such as '?' needs Shift on many layouts. It is added unless the chord already
    // names it, so that Shift is not pressed twice.
    if (shift && std::find(modifiers.begin(), modifiers.end(), XK_Shift_L) == modifiers.end())
        modifiers.push_back(XK_Shift_L);
    for (unsigned long m : modifiers) pressKeysym(m, true);
    // Press and release go to the server together: a busy machine cannot hold this process between
    // them long enough for the key to start repeating.
    XTestFakeKeyEvent(Dpy(m_dpy), code, True, CurrentTime);
    XTestFakeKeyEvent(Dpy(m_dpy), code, False, CurrentTime);
    sync();
    // The modifiers are let go in reverse order, as fingers usually do.
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) pressKeysym(*m, false);
}

void XSession::type(const std::string& text) {
    if (!m_dpy) return;
    // Each character is sent and synced before the next one. One without a key is recorded as a
    // failure, and the rest is still typed.
    for (uint32_t point : CodePoints(text)) {
        bool shift = false;
        const unsigned int code = keycodeFor(KeysymOf(point), shift);
        if (code == 0) {
            ADD_FAILURE() << "no key for the character " << point;
            continue;
        }
        if (shift) pressKeysym(XK_Shift_L, true);
        XTestFakeKeyEvent(Dpy(m_dpy), code, True, CurrentTime);
        XTestFakeKeyEvent(Dpy(m_dpy), code, False, CurrentTime);
        sync();
        if (shift) pressKeysym(XK_Shift_L, false);
    }
}

Image XSession::screenshot() const {
    if (!m_dpy) return Image();
    Display* dpy = Dpy(m_dpy);
    return screenshot(
        {0, 0, DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy))});
}

// Takes a part of the screen with whatever windows lie there. An empty rectangle asks for the
// whole screen, while one that lies wholly outside gives an empty picture.
Image XSession::screenshot(const Rect& wanted) const {
    Image out;
    if (!m_dpy) return out;
    Display* dpy = Dpy(m_dpy);
    const Rect screen{0, 0, DisplayWidth(dpy, DefaultScreen(dpy)),
                      DisplayHeight(dpy, DefaultScreen(dpy))};
    // Cut to the screen because the server refuses a request that reaches beyond it, and there
    // would be no picture at all.
    const Rect r = wanted.empty() ? screen : wanted.intersected(screen);
    if (r.empty()) return out;
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), r.x, r.y, static_cast<unsigned>(r.w),
                              static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
    if (!image) return out;
    out.origin = r;
    out.width = r.w;
    out.height = r.h;
    out.pixels.resize(static_cast<size_t>(r.w) * r.h);
    // Stored row by row, so in a picture 5 wide the pixel at x 3, y 2 has index 13. The top byte
    // is masked off, so that two pictures compare by colour alone.
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            out.pixels[static_cast<size_t>(y) * r.w + x] =
                static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xffffffu;
    // Frees the picture's data along with the structure.
    XDestroyImage(image);
    return out;
}

// Describes a window as the X server sees it, apart from what the program says of itself. A window
// that has gone gives nullopt; the ignoring error handler is what turns that case into a plain
// return value.
std::optional<XWindow> XSession::window(unsigned long id) const {
    if (!m_dpy || id == 0) return std::nullopt;
    Display* dpy = Dpy(m_dpy);
    const Window root = DefaultRootWindow(dpy);
    XWindow w;
    w.id = id;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy, id, &attributes)) return std::nullopt;
    w.title = Utf8Property(dpy, id, "_NET_WM_NAME");
    // Without the UTF-8 name of the newer convention, the older WM_NAME is taken.
    if (w.title.empty()) {
        char* name = nullptr;
        if (XFetchName(dpy, id, &name) && name) w.title = name;
        if (name) XFree(name);
    }
    // Viewable means that the window and all its ancestors are mapped, so a window inside a hidden
    // frame does not count as mapped.
    w.mapped = attributes.map_state == IsViewable;
    int x = 0, y = 0;
    Window child = 0;
    // A window's own position is relative to its parent, which under a window manager is the
    // frame. Translating its corner 0,0 to the root gives the place on the screen.
    XTranslateCoordinates(dpy, id, root, 0, 0, &x, &y, &child);
    w.rect = {x, y, attributes.width, attributes.height};
    // A window carries this property when its program has set it; programWindows picks the
    // program's windows by it.
    const std::vector<unsigned long> pid = WindowListProperty(dpy, id, "_NET_WM_PID", XA_CARDINAL);
    if (!pid.empty()) w.pid = static_cast<pid_t>(pid[0]);
    return w;
}

// Lists the windows the window manager looks after, from the bottom to the top when it keeps the
// stacking list; the second list is in the order the windows came. Menus and tool tips, which
// bypass the window manager, are not in either. A window that goes between the list and the look
// is left out.
std::vector<XWindow> XSession::windows() const {
    std::vector<XWindow> out;
    if (!m_dpy) return out;
    Display* dpy = Dpy(m_dpy);
    const Window root = DefaultRootWindow(dpy);
    std::vector<unsigned long> clients = WindowListProperty(dpy, root, "_NET_CLIENT_LIST_STACKING");
    if (clients.empty()) clients = WindowListProperty(dpy, root, "_NET_CLIENT_LIST");
    for (unsigned long id : clients)
        if (std::optional<XWindow> w = window(id)) out.push_back(*w);
    return out;
}

unsigned long XSession::focusedWindow() const {
    if (!m_dpy) return 0;
    Display* dpy = Dpy(m_dpy);
    const std::vector<unsigned long> active =
        WindowListProperty(dpy, DefaultRootWindow(dpy), "_NET_ACTIVE_WINDOW");
    // The window manager's word comes first, because the input focus may lie on a window inside
    // the active one.
    if (!active.empty() && active[0] != 0) return active[0];
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    // None (0) and PointerRoot (1) are not windows but special answers, and both become 0.
    return focus > PointerRoot ? focus : 0;
}

Point XSession::pointer() const {
    Point p;
    if (!m_dpy) return p;
    Display* dpy = Dpy(m_dpy);
    Window rootReturn = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(dpy, DefaultRootWindow(dpy), &rootReturn, &child, &p.x, &p.y, &wx, &wy, &mask);
    return p;
}

// Tells whether the window is what a user would see and hit at the point: the root's child on top
// there is found, and the window or one of its ancestors has to be it.
bool XSession::shows(unsigned long window, Point p) const {
    if (!m_dpy || window == 0) return false;
    Display* dpy = Dpy(m_dpy);
    const Window root = DefaultRootWindow(dpy);
    int x = 0, y = 0;
    Window top = 0;
    // Translating from the root to itself changes no coordinates; the call is made for the child
    // it reports at the point. 0 means bare desktop.
    if (!XTranslateCoordinates(dpy, root, root, p.x, p.y, &x, &y, &top) || top == 0) return false;
    // The window is the top one there or lies inside it (a window manager's frame).
    for (Window w = window; w != 0 && w != root;) {
        if (w == top) return true;
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, w, &rootReturn, &parent, &children, &count)) return false;
        // The list of children comes with the parent and has to be freed, although just the parent
        // is wanted.
        if (children) XFree(children);
        w = parent;
    }
    return false;
}

// Names what covers a control in a failure message. Empty over the bare desktop and over windows
// the window manager does not list, such as an open menu.
std::string XSession::titleAt(Point p) const {
    if (!m_dpy) return std::string();
    for (const XWindow& w : windows())
        if (w.mapped && shows(w.id, p)) return w.title;
    return std::string();
}

// ---- The journey

int Journey::slow() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers make the program several times slower; the waits multiply their timeouts by
    // this factor.
    return 4;
#else
    return 1;
#endif
}

void XSession::resetInput() {
    Display* dpy = Dpy(m_dpy);
    if (!dpy) return;
    // No key or button an earlier journey held stays down.
    for (KeySym held : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R, XK_Alt_L, XK_Alt_R,
                        XK_Super_L, XK_Super_R}) {
        if (const KeyCode code = XKeysymToKeycode(dpy, held))
            XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    }
    // The window manager shows the windows, not the desktop an earlier journey asked for.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = DefaultRootWindow(dpy);
    event.xclient.message_type = XInternAtom(dpy, "_NET_SHOWING_DESKTOP", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 0;
    // A request to the window manager is sent to the root with these two masks, because that is
    // where and how it listens. The value 0 above ends the mode in which the desktop is shown.
    XSendEvent(dpy, DefaultRootWindow(dpy), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(dpy, False);
}

Journey::Journey() : m_x(XSession::shared()) {
    // Each journey starts from the same screen and devices, whatever the one before left.
    m_x.resetInput();
    m_program.setAskSyncService(true);
    m_program.useDisplay(m_x.display());
    // Tells the program where to open its probe. All queries go to this same path, so it has to be
    // set before the program starts.
    m_program.setEnv("KAVEL_TEST_PROBE", probePath());
    // No session bus: with a display and no bus address, D-Bus would try to start a bus for the
    // display (and leaks what that attempt takes).
    m_program.setEnv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the windows are drawn without OpenGL: Mesa's GLX set-up (Qt makes a
    // shared context at start-up) leaves a block that the leak checker reports at exit, with a
    // stack that ends inside Mesa (built without frame pointers), so no suppression can name it.
    // The other builds keep OpenGL.
    m_program.setEnv("QT_XCB_GL_INTEGRATION", "none");
#endif
    // Output of an earlier run of the same test goes first, so that what lies there afterwards
    // belongs to this run.
    std::error_code ec;
    std::filesystem::remove_all(outputFolder(), ec);
}

Journey::~Journey() {
    // The screenshot is taken before the program is ended, while its windows are still there to be
    // seen.
    const bool failed = ::testing::Test::HasFailure();
    if (failed) {
        save("screen");
        if (m_last) WriteFile(outputFolder() + "/tree.json", m_last->json);
        WriteFile(outputFolder() + "/output.txt", m_program.output());
    }
    // A program still running is killed without being asked, so a journey that judges the normal
    // end has to wait for the exit itself. The wait reaps it before the next journey begins.
    if (m_program.isRunning()) {
        m_program.signal(SIGKILL);
        m_program.wait(10000);
    }
}

std::string Journey::probePath() const {
    return m_program.runtimeDir() + "/probe";
}

std::string Journey::outputFolder() const {
#ifdef KAVEL_BINARY_DIR
    const std::string base = std::string(KAVEL_BINARY_DIR) + "/journeys/";
#else
    const std::string base = std::filesystem::temp_directory_path().string() + "/journeys/";
#endif
    return base + CurrentTestName();
}

// Takes the whole screen and not just the program's window, so that something lying over it can be
// seen too.
std::string Journey::save(const std::string& name) const {
    std::error_code ec;
    std::filesystem::create_directories(outputFolder(), ec);
    const std::string path = outputFolder() + "/" + name + ".png";
    m_x.screenshot().savePng(path);
    return path;
}

bool Journey::start(const std::vector<std::string>& arguments) {
    // A journey may start the program more than once; the last tree and the click count of the run
    // before say nothing about the new process.
    m_last.reset();
    m_releasesExpected = -1;
    if (!m_x.ok()) {
        ADD_FAILURE() << "no X session";
        return false;
    }
    if (!m_program.start(arguments)) {
        ADD_FAILURE() << "the program could not be started";
        return false;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs * slow());
    // Started means that the probe has answered with at least one window. Early looks may fail
    // simply because the program has not opened its socket yet.
    while (Clock::now() < end) {
        // Looked at in every round, so that a program that crashes at start-up is reported at once
        // with its exit code and output, and not after the whole timeout.
        if (!m_program.isRunning()) {
            ADD_FAILURE() << "the program ended at start-up with " << m_program.wait(0)
                          << "; its output:\n"
                          << m_program.output();
            return false;
        }
        std::optional<Tree> t = tree(false, 5000 * slow());
        if (t && !t->windows().empty()) return true;
        std::this_thread::sleep_for(kPollInterval);
    }
    ADD_FAILURE() << "the program showed no window; its output:\n" << m_program.output();
    return false;
}

// One look at the program's widgets. A look that fails leaves m_last as it was, so failure
// messages and checkShown go by the last good tree.
std::optional<Tree> Journey::tree(bool all, int timeoutMs) {
    const std::string answer = AskProbe(probePath(), all ? "tree all" : "tree", timeoutMs);
    if (answer.empty()) return std::nullopt;
    std::optional<Tree> t = ParseTree(answer);
    if (t) m_last = t;
    return t;
}

// All other waits are built on this loop. done is called once for each new tree, so it may
// remember things from one look to the next, as settled() does. The timeout is stretched by
// slow(). On failure it does not return but throws.
Tree Journey::waitFor(const std::function<bool(const Tree&)>& done, const std::string& what,
                      int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs * slow());
    while (true) {
        std::optional<Tree> t = tree();
        // Tested before the program's state and the deadline: the program may end right after a
        // tree that fulfils the wait, and a timeout of 0 still gets one look.
        if (t && done(*t)) return *t;
        if (!m_program.isRunning()) {
            ADD_FAILURE() << "waiting for " << what << ": the program ended with "
                          << m_program.wait(0);
            throw JourneyStopped("the program ended while waiting for " + what);
        }
        if (Clock::now() >= end) break;
        std::this_thread::sleep_for(kPollInterval);
    }
    std::ostringstream windows;
    // The windows of the last good tree go into the message, since an unexpected dialog is a
    // common reason for a wait that never ends.
    if (m_last)
        for (const Control* w : m_last->windows())
            windows << "\n    " << w->className << " \"" << w->title << "\" at " << w->rect.x << ","
                    << w->rect.y << " " << w->rect.w << "x" << w->rect.h;
    ADD_FAILURE() << "timed out waiting for " << what << "; the windows shown:" << windows.str()
                  << "\n(see " << outputFolder() << ")";
    throw JourneyStopped("timed out waiting for " + what);
}

// Accepts any tree, so it returns the next fresh one and refreshes m_last.
Tree Journey::look(int timeoutMs) {
    return waitFor([](const Tree&) { return true; }, "the program's windows", timeoutMs);
}

// Waits for a visible control and returns a copy, as the tree it was found in goes with the look.
// The copy's place is that of its look and does not follow later changes.
Control Journey::waitControl(const std::function<bool(const Control&)>& accept,
                             const std::string& what, int timeoutMs) {
    Control found;
    waitFor(
        [&](const Tree& t) {
            const Control* c = t.first([&](const Control& c) { return c.visible && accept(c); });
            if (c) found = *c;
            return c != nullptr;
        },
        what, timeoutMs);
    return found;
}

// Waits until no visible control is accepted. It also succeeds at once when the control has not
// appeared yet, so first wait for something that comes with it or after it.
void Journey::waitNone(const std::function<bool(const Control&)>& accept, const std::string& what,
                       int timeoutMs) {
    waitFor(
        [&](const Tree& t) {
            return t.first([&](const Control& c) { return c.visible && accept(c); }) == nullptr;
        },
        what, timeoutMs);
}

// Asks how often the program has shown a text so far; -1 when there is no usable answer. Take the
// count before the action and pass it to waitTextShown, which then also catches a text that has
// gone again by the next look.
long long Journey::textShowings(const std::string& text) {
    const std::string answer = AskProbe(probePath(), "shown " + text, kWaitTimeoutMs);
    const std::string prefix = "shown ";
    if (answer.rfind(prefix, 0) != 0) return -1;
    char* end = nullptr;
    const long long n = std::strtoll(answer.c_str() + prefix.size(), &end, 10);
    // If strtoll stopped where it began, there was no digit, which must not be read as a count of
    // 0.
    return end != answer.c_str() + prefix.size() ? n : -1;
}

void Journey::waitTextShown(const std::string& text, long long before, const std::string& what,
                            int timeoutMs) {
    // With -1 as the count before, even 0 showings would pass as a new one, so the wait is refused
    // here.
    if (before < 0) {
        ADD_FAILURE() << "waiting for " << what << ": the count before was not read";
        throw JourneyStopped("no count of showings before waiting for " + what);
    }
    waitFor([&](const Tree&) { return textShowings(text) > before; }, what, timeoutMs);
}

// The place in the program's own tree and the one the X server reports must agree exactly. While
// they differ, the window is still on its way and the places of its controls are not to be relied
// on.
bool Journey::isShown(const Control& window) const {
    if (!window.isWindow() || window.winId == 0 || window.rect.empty()) return false;
    const std::optional<XWindow> w = m_x.window(window.winId);
    if (!w || !w->mapped) return false;
    const Rect& r = window.rect;
    return w->rect.x == r.x && w->rect.y == r.y && w->rect.w == r.w && w->rect.h == r.h;
}

// Remembers the place for the next call, so call it once for a window in each look. A window first
// seen at 100,100 and then centred at 300,200 passes at the third look, when 300,200 is seen
// again.
bool Journey::settled(const Control& window) {
    // Shown, and at the same place as at the look before: a window the program places after
    // showing it (centred over its owner) has moved by then.
    const bool shown = isShown(window);
    const auto last = m_placed.find(window.winId);
    const bool same = last != m_placed.end() && last->second.x == window.rect.x &&
                      last->second.y == window.rect.y && last->second.w == window.rect.w &&
                      last->second.h == window.rect.h;
    // A window that is not shown is forgotten, so when it comes back it has to pass two looks
    // again.
    if (shown)
        m_placed[window.winId] = window.rect;
    else
        m_placed.erase(window.winId);
    return shown && same;
}

// The title must match exactly. settled() stands last in the condition, so it is not called for
// windows with other titles.
Control Journey::waitWindow(const std::string& title, int timeoutMs) {
    return waitControl(
        [&](const Control& c) { return c.isWindow() && c.title == title && settled(c); },
        "a window titled \"" + title + "\" shown", timeoutMs);
}

// The window has to leave the tree altogether; unlike in waitNone, being invisible is not enough.
void Journey::waitWindowGone(const std::string& title, int timeoutMs) {
    waitFor(
        [&](const Tree& t) {
            return t.first([&](const Control& c) { return c.isWindow() && c.title == title; }) ==
                   nullptr;
        },
        "the window \"" + title + "\" to go", timeoutMs);
}

// Waits for whichever window the program names as modal, whatever its title; the caller looks at
// the returned control to see which one it is.
Control Journey::waitModal(int timeoutMs) {
    Control found;
    waitFor(
        [&](const Tree& t) {
            const Control* c = t.modal.empty() ? nullptr : t.byId(t.modal);
            if (!c || !settled(*c)) return false;
            found = *c;
            return true;
        },
        "a modal window shown", timeoutMs);
    return found;
}

// The main window is told by the visible menu bar in it, not by its title.
Control Journey::waitMainWindow(int timeoutMs) {
    Control found;
    waitFor(
        [&](const Tree& t) {
            for (const Control* w : t.windows()) {
                // Asked for every window at every look, so the place of each is already remembered
                // when its menu bar shows up.
                if (!settled(*w)) continue;
                if (t.first([&](const Control& c) {
                        return c.window == w->id && c.is("QMenuBar") && c.visible;
                    })) {
                    found = *w;
                    return true;
                }
            }
            return false;
        },
        "the main window", timeoutMs);
    return found;
}

Control Journey::waitCanvas(int timeoutMs) {
    // The same place at two looks in a row: a new tab's frame is still being laid out (the tool
    // box docks beside it) when its canvas first shows. Each canvas is compared with itself: with
    // notes side by side, the order of the canvases changes as one or the other is raised.
    std::map<std::string, Rect> before;
    Control found;
    waitFor(
        [&](const Tree& t) {
            std::map<std::string, Rect> now;
            const Control* settledCanvas = nullptr;
            for (const Control& c : t.widgets) {
                if (!c.visible || !c.is("CNoteEditView") || c.rect.empty()) continue;
                now[c.id] = c.rect;
                const auto last = before.find(c.id);
                // before is empty at the first look, so each call needs at least two looks, even
                // for a canvas that has stood still for long.
                if (!settledCanvas && last != before.end() && last->second.x == c.rect.x &&
                    last->second.y == c.rect.y && last->second.w == c.rect.w &&
                    last->second.h == c.rect.h)
                    settledCanvas = &c;
            }
            // Replaced and not added to: a canvas missing from this look has to pass two looks
            // again when it returns.
            before = std::move(now);
            if (settledCanvas) found = *settledCanvas;
            return settledCanvas != nullptr;
        },
        "the note editor's canvas", timeoutMs);
    return found;
}

// All labels must have room in the same folder tree at the same look. With prefixes, a label may
// go on after the given text.
Control Journey::waitFolderTree(const std::vector<std::string>& labels, bool prefixes) {
    return waitControl(
        [&](const Control& c) {
            if (c.className != "CFolderTreeCtrl") return false;
            for (const std::string& label : labels)
                if (c.shownItem(label, prefixes) == nullptr) return false;
            return true;
        },
        "the items in the folder tree");
}

void Journey::click(const Control& control, int button) {
    // A control without a size may be laid out later or scrolled away. Its centre would be a point
    // that belongs to something else, so the click is refused.
    if (control.rect.empty()) {
        ADD_FAILURE() << "cannot click " << Describe(control) << ": it has no room on screen";
        throw JourneyStopped("a click on a control without room");
    }
    clickInside(control.window, control.rect.center(), Describe(control), button);
}

// Without an owner there is no window to check, so this clicks whatever lies at the item's place.
// The form that takes the owner makes sure that its window is on top there.
void Journey::click(const Item& item, int button) {
    if (item.rect.empty()) {
        ADD_FAILURE() << "cannot click the item \"" << item.label() << "\": it has no room";
        throw JourneyStopped("a click on an item without room");
    }
    click(item.rect.center(), button);
}

// The click is announced before it is sent: the number of releases already seen has to be read
// before this one can add to it.
void Journey::click(Point p, int button) {
    expectReleases(1);
    m_x.click(p, button);
}

void Journey::doubleClick(Point p) {
    expectReleases(2);
    m_x.doubleClick(p);
}

void Journey::drag(Point from, Point to, int steps) {
    expectReleases(1);
    m_x.drag(from, to, steps);
}

void Journey::stroke(const std::vector<Point>& points) {
    // An empty stroke sends no release, and expecting one would make the next key wait in vain.
    if (!points.empty()) expectReleases(1);
    m_x.stroke(points);
}

void Journey::dropFiles(Point p, const std::vector<std::string>& paths) {
    settleInput();
    // Each path as a file manager's address: every byte but the plain ones percent-encoded.
    std::vector<std::string> uris;
    for (const std::string& path : paths) {
        std::string uri = "file://";
        for (const unsigned char c : path) {
            if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
                uri += static_cast<char>(c);
            } else {
                static const char kHex[] = "0123456789ABCDEF";
                uri += '%';
                uri += kHex[c >> 4];
                uri += kHex[c & 15];
            }
        }
        uris.push_back(uri);
    }
    if (!m_x.dropUris(p, uris, kWaitTimeoutMs * slow())) {
        ADD_FAILURE() << "the window at " << p.x << "," << p.y << " did not take the drop";
        throw JourneyStopped("a drop not taken");
    }
}

// Waits for earlier clicks to arrive first, as key() and type() do: a key sent too early could go
// to the control that had the focus before the click.
void Journey::move(Point p) {
    settleInput();
    m_x.move(p);
}

void Journey::key(const std::string& chord) {
    settleInput();
    m_x.key(chord);
}

void Journey::type(const std::string& text) {
    settleInput();
    m_x.type(text);
}

// The number of button releases the program has handled, as its probe tells it, or -1 when there
// is no usable answer.
long long Journey::releasesSeen() const {
    const std::string answer = AskProbe(probePath(), "input", 2000);
    const std::string prefix = "releases ";
    if (answer.rfind(prefix, 0) != 0) return -1;
    char* end = nullptr;
    const long long n = std::strtoll(answer.c_str() + prefix.size(), &end, 10);
    return end != answer.c_str() + prefix.size() ? n : -1;
}

// Notes how many releases the program should have seen once it has taken the coming action. With 7
// seen, a click makes it 8, and a double click right after makes it 10 without asking again.
void Journey::expectReleases(int releases) {
    // Pointer actions one after another add up; the first one counts from what was seen.
    if (m_releasesExpected >= 0) {
        m_releasesExpected += releases;
        return;
    }
    const long long seen = releasesSeen();
    // When the count cannot be read, nothing is expected, and settleInput returns at once.
    m_releasesExpected = seen >= 0 ? seen + releases : -1;
}

void Journey::settleInput() {
    if (m_releasesExpected < 0) return;
    const long long expected = m_releasesExpected;
    // Cleared before the wait, whatever its outcome, so the next pointer action starts from a
    // fresh count.
    m_releasesExpected = -1;
    // Running out of time is no failure: a click may have gone to a window that does not count it,
    // or may have ended the program. The step that follows shows whether something is wrong.
    const auto end = Clock::now() + std::chrono::milliseconds(2000 * slow());
    while (Clock::now() < end) {
        const long long seen = releasesSeen();
        if (seen < 0 || seen >= expected) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Journey::click(const Item& item, const Control& owner, int button) {
    if (item.rect.empty()) {
        ADD_FAILURE() << "cannot click the item \"" << item.label() << "\": it has no room";
        throw JourneyStopped("a click on an item without room");
    }
    clickInside(owner.window, item.rect.center(),
                "the item \"" + item.label() + "\" of " + Describe(owner), button);
}

// Checks just before clicking, because another window may have come up since the tree was read.
void Journey::clickInside(const std::string& windowId, Point p, const std::string& what,
                          int button) {
    checkShown(windowId, p, what);
    click(p, button);
}

void Journey::checkShown(const std::string& windowId, Point p, const std::string& what) {
    // What the user sees there must be the control's own window; a window just shown may still
    // be on its way to the top, as a user would wait for it.
    unsigned long winId = 0;
    // The X window id comes from the last good tree. When the window is not in it, or has no id
    // there, the check is left out.
    if (m_last)
        if (const Control* window = m_last->byId(windowId)) winId = window->winId;
    if (winId == 0) return;
    const auto end = Clock::now() + std::chrono::milliseconds(kWaitTimeoutMs * slow());
    while (!m_x.shows(winId, p)) {
        if (Clock::now() >= end) {
            ADD_FAILURE() << "cannot click " << what << ": the window \"" << m_x.titleAt(p)
                          << "\" covers it (see " << outputFolder() << ")";
            throw JourneyStopped("a click on a covered control");
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Clicks through a menu path. For "File", "New", "Note" it clicks File in the menu bar, New in the
// menu that opens, and Note in the next one once it is enabled.
void Journey::menu(std::initializer_list<std::string> path) {
    std::vector<std::string> steps(path);
    if (steps.empty()) return;
    // The menu bar of the active window (the main frame).
    Control bar = waitControl(
        [&](const Control& c) {
            const Item* i = c.is("QMenuBar") ? c.item(steps[0]) : nullptr;
            return i && i->visible && !i->rect.empty();
        },
        "a menu bar with \"" + steps[0] + "\"");
    // bar is a copy, so the item that item() points to stays valid; the condition above has
    // already made sure it exists.
    click(*bar.item(steps[0]), bar);
    // The menu clicked last. It stays open beside its submenu, so it is passed over, in case it
    // has an entry with the wanted label too.
    std::string opened;
    for (size_t k = 1; k < steps.size(); ++k) {
        const std::string& label = steps[k];
        // Just the last entry must be enabled for the wait to end, since that is the one whose
        // action the caller wants.
        const bool last = k + 1 == steps.size();
        Control menu = waitControl(
            [&](const Control& c) {
                const Item* i = c.is("QMenu") ? c.item(label) : nullptr;
                return i && i->visible && !i->rect.empty() && c.id != opened &&
                       (!last || i->enabled);
            },
            "an open menu with \"" + label + "\"" + (last ? " enabled" : ""));
        opened = menu.id;
        click(*menu.item(label), menu);
    }
}

void Journey::clickButton(const std::string& text, const std::string& windowId) {
    const auto matches = [&](const Control& c, const std::string& window) {
        // A button may be named by its label, its tool tip or its accessible name, so those with
        // just an icon can be found too.
        if (!c.enabled || c.rect.empty()) return false;
        if (!window.empty() && c.window != window) return false;
        if (!c.is("QAbstractButton")) return false;
        return c.label() == text || c.toolTip == text || c.accessibleName == text;
    };
    // The button is taken at the same place at two looks in a row, once the program has had the
    // clicks before: a click that switches a mode lays the panes out anew (a tool box's buttons
    // move), and the place from a look before that is another button's.
    settleInput();
    std::optional<std::pair<std::string, Rect>> before;
    // Compares with the look before and stores this one in the same call. It must be called no
    // more than once in a look, or a button would be compared with itself.
    const auto same = [&](const std::string& id, const Rect& r) {
        const bool kept = before && before->first == id && before->second.x == r.x &&
                          before->second.y == r.y && before->second.w == r.w &&
                          before->second.h == r.h;
        before = std::make_pair(id, r);
        return kept;
    };
    Control found;
    waitFor(
        [&](const Tree& t) {
            std::string window = windowId;
            // Without a window given, an open modal window limits the search: buttons behind it
            // may bear the same text but take no clicks.
            if (window.empty() && !t.modal.empty()) window = t.modal;
            const Control* c = t.first([&](const Control& c) { return matches(c, window); });
            if (!c) {
                // Tool bar entries: an action's button.
                for (const Control& bar : t.widgets) {
                    if (!bar.is("QToolBar") || (!window.empty() && bar.window != window)) continue;
                    for (const Item& i : bar.items)
                        if (i.enabled && !i.rect.empty() &&
                            (i.label() == text || i.toolTip == text)) {
                            // Entries of a tool bar have no id of their own, so the bar's id and
                            // the entry's text together tell whether it is the same one.
                            if (!same(bar.id + "/" + i.text, i.rect)) return false;
                            // The result is the bar with the entry's rectangle put in: the click
                            // goes to the entry, while the check for covering windows uses the
                            // bar's window.
                            found = bar;
                            found.rect = i.rect;
                            return true;
                        }
                }
                // No match in this look, so a button that comes back later has to be seen twice
                // again.
                before.reset();
                return false;
            }
            if (!same(c->id, c->rect)) return false;
            found = *c;
            return true;
        },
        "an enabled button \"" + text + "\"");
    click(found);
}

// Presses a button of the open modal window and returns what the window said: its title, then the
// text of each label on a line of its own.
std::string Journey::answer(const std::string& buttonLabel) {
    Control box;
    waitFor(
        [&](const Tree& t) {
            const Control* c = t.modal.empty() ? nullptr : t.byId(t.modal);
            if (!c || !settled(*c)) return false;
            // The button belongs to the condition, so a modal window without it is not answered by
            // mistake; the wait goes on until the right one is there.
            const Control* button = t.first([&](const Control& b) {
                return b.window == c->id && b.enabled && !b.rect.empty() &&
                       b.is("QAbstractButton") && b.label() == buttonLabel;
            });
            if (!button) return false;
            box = *c;
            return true;
        },
        "a modal window shown with a button \"" + buttonLabel + "\"");
    std::string texts = box.title;
    // The labels are read from the tree in which the box was found, and before the click, since
    // they go with the window.
    if (const std::optional<Tree> t = m_last)
        for (const Control& c : t->widgets)
            if (c.window == box.id && c.is("QLabel") && !c.text.empty()) texts += "\n" + c.text;
    clickButton(buttonLabel, box.id);
    // Waits for this very window by its id. Otherwise a following waitModal could find the box
    // that is just closing.
    waitFor([&](const Tree& t) { return t.byId(box.id) == nullptr; },
            "the window \"" + box.title + "\" to close after \"" + buttonLabel + "\"");
    return texts;
}

Image Journey::waitStill(const Rect& rect, int timeoutMs) {
    // Still: the same picture at four looks in a row, 60 ms apart.
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs * slow());
    Image last = screenshot(rect);
    int same = 0;
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        Image now = screenshot(rect);
        // Counts equal neighbours: three equal comparisons mean four equal pictures, at least 180
        // ms without a change. Any difference starts the count again.
        same = now == last ? same + 1 : 0;
        last = std::move(now);
        if (same >= 3) return last;
    }
    // Unlike waitFor, this records the failure and returns the last picture, so the test goes on.
    ADD_FAILURE() << "the screen did not stop changing (see " << outputFolder() << ")";
    return last;
}

// Waits until more than the given number of pixels differ and then until the picture is still.
// before must show the same rectangle: pictures of different sizes count as wholly different and
// would end the wait at once.
Image Journey::waitChanged(const Rect& rect, const Image& before, int pixels,
                           const std::string& what, int timeoutMs) {
    waitFor([&](const Tree&) { return screenshot(rect).countDifferent(before) > pixels; },
            what + " drawn", timeoutMs);
    return waitStill(rect, timeoutMs);
}

std::vector<XWindow> Journey::programWindows() const {
    std::vector<XWindow> out;
    const pid_t pid = m_program.pid();
    // A window without a matching process id is left out. The test of pid keeps windows of unknown
    // origin from matching when no program runs.
    for (const XWindow& w : m_x.windows())
        if (pid > 0 && w.pid == pid) out.push_back(w);
    return out;
}

// Runs a query on the program's database file and returns all values as text. NULL and the empty
// string both come back as "". Read-only, so a test cannot change what it is judging.
std::vector<std::vector<std::string>> Journey::query(const std::string& sql) const {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << databasePath();
        // SQLite usually gives a handle even when opening fails, and it has to be closed; closing
        // a null one does nothing.
        sqlite3_close(db);
        return rows;
    }
    // The program may be writing at this moment; the query then waits up to 5 s for the lock
    // before it gives up.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "bad query " << sql << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const auto* text = sqlite3_column_text(statement, i);
            row.push_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Just a timeout is a failure here; any other exit code is returned for the test to judge.
int Journey::waitExit(int timeoutMs) {
    const int code = m_program.wait(timeoutMs * slow());
    if (code == -1) ADD_FAILURE() << "the program did not end in time";
    return code;
}

// Takes a program without settings from its first window to the library, dialog by dialog. Each
// dialog is waited for by its title or its content, so a changed order or a renamed button stops
// the journey at that step.
void Journey::passFirstStart(const std::string& templateName) {
    if (!start()) throw JourneyStopped("the program did not start");
    // The sync chooser: the local drive.
    const Control chooser = waitWindow("Select sync server", kStartTimeoutMs);
    // The radio button is found through the label on its row, and the click goes to the button
    // itself.
    click(besideLabel("Use local drive only", "QRadioButton"));
    waitControl(
        [&](const Control& c) {
            // The row tells the radio buttons apart, since the caption belongs to the label. OK is
            // pressed once the choice is seen in the program.
            return c.window == chooser.id && c.is("QRadioButton") && c.checked &&
                   c.rect.y == besideLabel("Use local drive only", "QRadioButton").rect.y;
        },
        "\"Use local drive only\" chosen");
    clickButton("OK", chooser.id);
    // The welcome.
    const Control welcome = waitWindow("Welcome!");
    clickButton("Start", welcome.id);
    // The cover wizard: a cover, Next; a template, Done. Each list is taken once its window is
    // shown where the window manager placed it: the places of its items before that are not
    // where the user sees them.
    const auto inShownWindow = [&](const std::function<bool(const Control&)>& accept,
                                   const std::string& what) {
        Control found;
        waitFor(
            [&](const Tree& t) {
                // Both the list and its window must be right in the same tree: the items' places
                // count when the window itself has settled.
                const Control* c = t.first(accept);
                const Control* window = c ? t.windowOf(*c) : nullptr;
                if (!window || !settled(*window)) return false;
                found = *c;
                return true;
            },
            what);
        return found;
    };
    const Control covers = inShownWindow(
        [](const Control& c) { return c.className == "CCoverGroupListCtrl" && !c.items.empty(); },
        "the cover list");
    click(covers.items.front(), covers);
    clickButton("Next", covers.window);
    const Control templates = inShownWindow(
        [&](const Control& c) {
            const Item* i = c.className == "CTemplateGroupList" ? c.item(templateName) : nullptr;
            return i && i->visible;
        },
        "the template \"" + templateName + "\"");
    click(*templates.item(templateName), templates);
    clickButton("Done", templates.window);
    waitLibrary();
}

// The library counts as ready when nothing is modal, no window is a dialog, modal or not, and the
// folder tree has items.
void Journey::waitLibrary(int timeoutMs) {
    waitFor(
        [](const Tree& t) {
            if (!t.modal.empty()) return false;
            for (const Control* w : t.windows())
                if (w->kind == "dialog") return false;
            return t.first([](const Control& c) {
                return c.className == "CFolderTreeCtrl" && !c.items.empty();
            }) != nullptr;
        },
        "the library with no dialog over it", timeoutMs);
}

// For a start that leads straight to the library. It answers no dialogs, so if one comes up, the
// wait runs out.
void Journey::startReturning(const std::vector<std::string>& arguments) {
    if (!start(arguments)) throw JourneyStopped("the program did not start");
    waitLibrary();
}

Control Journey::newNote() {
    menu({"File", "New", "Note"});
    waitCanvas();
    waitNone([](const Control& c) { return c.className == "CZoomToast"; },
             "the new note's zoom toast to go");
    // Looked at again: the frame has settled by the time the toast is gone.
    return waitCanvas();
}

Control Journey::openNote(const std::string& name) {
    // The entry, at the same place at two looks in a row: the library may still be filling in.
    std::optional<Rect> before;
    const Control list = waitControl(
        [&](const Control& c) {
            const Item* entry = c.is("QAbstractItemView") ? c.item(name) : nullptr;
            if (!entry || !entry->visible || entry->rect.empty()) return false;
            // The place is stored at every look at which the entry has room, so the wait ends with
            // two equal places in a row.
            const Rect r = entry->rect;
            const bool same = before && before->x == r.x && before->y == r.y && before->w == r.w &&
                              before->h == r.h;
            before = r;
            return same;
        },
        "the note \"" + name + "\" in the library");
    const Point at = list.item(name)->rect.center();
    checkShown(list.window, at, "the note \"" + name + "\"");
    // The note's tab is the active one once its canvas shows.
    const auto opened = [&](const Tree& t) {
        // The label is compared by its beginning, because a tab may show more than the name, such
        // as the mark for unsaved changes.
        return t.first([&](const Control& c) {
            if (!c.is("QTabBar") || !c.visible) return false;
            for (const Item& i : c.items)
                if (i.current && i.label().rfind(name, 0) == 0) return true;
            return false;
        }) != nullptr;
    };
    // A double click that only selected the entry (the library was still taking in the start's
    // refresh) is given again, as a user would: when, once the program has had both its clicks,
    // the note is not open and the list still shows the entry where it was clicked (the program
    // opens the note as it handles the double click, before it answers again).
    const auto stillListed = [&](const Tree& t) {
        return t.first([&](const Control& c) {
            if (c.id != list.id || !c.visible) return false;
            const Item* entry = c.item(name);
            return entry && entry->visible && entry->rect.contains(at);
        }) != nullptr;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Earlier clicks must have arrived before the count is read, or they would be taken for
        // the double click's two releases.
        settleInput();
        const long long seen = releasesSeen();
        // Sent through the session directly: the releases are counted right here, so none are left
        // over for settleInput.
        m_x.doubleClick(at);
        if (seen >= 0)
            waitFor([&](const Tree&) { return releasesSeen() >= seen + 2; },
                    "the double click on the note \"" + name + "\" to reach the program");
        const Tree now = look();
        const Control* window = now.byId(list.window);
        // A second try is made just when the entry still lies uncovered at the same point. In all
        // other cases another double click would hit something else.
        if (opened(now) || !now.modal.empty() || !stillListed(now) || !window ||
            !m_x.shows(window->winId, at))
            break;
    }
    // The loop does not judge the outcome; this wait does, and it also gives a slow opening its
    // time.
    waitFor(opened, "the note \"" + name + "\" open in a tab");
    waitCanvas();
    waitNone([](const Control& c) { return c.className == "CZoomToast"; },
             "the note's zoom toast to go");
    return waitCanvas();
}

// Right-clicks low on the canvas, at half its width, and returns the menu once it has items. The
// menu is known by its object name.
Control Journey::openPageMenu(const Control& canvas) {
    click(canvas.rect.at(0.5, 0.85), 3);
    return waitControl(
        [](const Control& c) { return c.name == "PageOptionMenu" && !c.items.empty(); },
        "the page menu");
}

// Leaves through the program's own menu, so the returned code is that of a normal end, unlike the
// kill in the destructor.
int Journey::exitProgram() {
    menu({"File", "Exit"});
    return waitExit();
}

void Journey::saveNote(bool menuSave) {
    if (menuSave)
        menu({"File", "Save"});
    else
        key("ctrl+s");
    // Saved is read from the tabs: none of the first visible tab bar may carry '*'. A note without
    // the mark passes at once, and another changed note in the same bar keeps the wait going.
    waitFor(
        [](const Tree& t) {
            const Control* tabs = t.first([](const Control& c) {
                return c.className == "QTabBar" && !c.items.empty() && c.visible;
            });
            if (!tabs) return false;
            for (const Item& item : tabs->items)
                if (item.text.find('*') != std::string::npos) return false;
            return true;
        },
        "the note saved (no changed mark on its tab)");
}

// For controls that need not be buttons. The first match is clicked as soon as it is seen, without
// clickButton's second look, so the layout should be at rest. An open modal window limits the
// search to itself.
void Journey::clickText(const std::string& text) {
    Control found;
    waitFor(
        [&](const Tree& t) {
            const auto accept = [&](const Control& c) {
                return c.visible && c.enabled && !c.rect.empty() && c.label() == text &&
                       (t.modal.empty() || c.window == t.modal);
            };
            const Control* c = t.first(accept);
            if (c) found = *c;
            return c != nullptr;
        },
        "a control showing \"" + text + "\"");
    click(found);
}

// Finds the control of a class that belongs to a label: in the same window, on the same row and
// nearest to it, left or right.
Control Journey::besideLabel(const std::string& labelText, const std::string& className) {
    Control found;
    waitFor(
        [&](const Tree& t) {
            const Control* label = t.first([&](const Control& c) {
                return c.visible && c.is("QLabel") && c.label() == labelText;
            });
            if (!label) return false;
            const Control* best = nullptr;
            int bestDistance = 0;
            for (const Control* c : t.all([&](const Control& c) {
                     return c.visible && c.is(className) && c.window == label->window;
                 })) {
                // On the label's row: their vertical spans overlap.
                if (c->rect.y >= label->rect.y + label->rect.h ||
                    label->rect.y >= c->rect.y + c->rect.h)
                    continue;
                // The gap between the facing edges. For a label from x 100 to 180, a button from
                // 70 to 86 is 14 away and a field starting at 200 is 20 away, so the button is
                // taken. Overlapping ones give a negative value, hence the absolute one below.
                const int distance = c->rect.x + c->rect.w <= label->rect.x
                                         ? label->rect.x - (c->rect.x + c->rect.w)
                                         : c->rect.x - (label->rect.x + label->rect.w);
                if (!best || std::abs(distance) < bestDistance) {
                    best = c;
                    bestDistance = std::abs(distance);
                }
            }
            if (best) found = *best;
            return best != nullptr;
        },
        "a " + className + " beside \"" + labelText + "\"");
    return found;
}

}  // namespace kavel_test
