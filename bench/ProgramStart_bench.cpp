// The program as a user starts it, on a virtual X display of its own (Xvfb with openbox), timed
// by what the screen shows (the screen is looked at in a loop: the time a look first sees a state
// is when it was reached, to within one look):
// - start-up: from the program's start to its main window first painted (half the screen
//   differing from the empty desktop), by turns with a plain Qt main window (menu bar, tool bar,
//   a list) started the same way: this program itself with --plain-window;
// - a big note opened from the command line ("kavel note500.kvx", its cache folder kept from the
//   run before): from the main window's first paint to the page's first ink (half the ink the
//   page shows once the open settles) and to the page as the open settles it, by turns with the
//   document library's open of the same note to its first page (objects loaded, its cache folder
//   kept alike).
// A first start is walked through once by the journey harness (its profile is then a returning
// one); every row prints min, median and max of at least five runs of each and the ratio.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/Journey.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using kavel_test::Image;
using kavel_test::Journey;
using kavel_test::Rect;

constexpr int kRuns = 5;
constexpr int kPages = 500;
constexpr int kStrokesPerPage = 200;
constexpr int kPointsPerStroke = 100;
constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kTimeoutMs = 60000;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

std::unique_ptr<Orvi::String> Text(const std::string& utf8) {
    auto s = std::make_unique<Orvi::String>();
    s->Construct(utf8.c_str());
    return s;
}

constexpr const char* kInkPen = "com.velmora.mobile.sdk.pen.pen.preload.InkPen";
constexpr uint32_t kInk = 0xFF1E50B4u;

// A handwriting-like stroke in the ink pen: small steps along a curve, rising and falling
// pressure.
Orvi::ObjectStroke* NewStroke(int page, int index) {
    Orvi::PointF points[kPointsPerStroke];
    float pressures[kPointsPerStroke];
    int32_t times[kPointsPerStroke];
    const float seed = static_cast<float>(page * kStrokesPerPage + index);
    const float row = static_cast<float>(index % 40) * 45.0f;
    const float column = static_cast<float>(index / 40) * 200.0f;
    for (int i = 0; i < kPointsPerStroke; ++i) {
        const float t = static_cast<float>(i) * 0.06f + seed;
        points[i] = Orvi::PointF{60 + column + 25 * std::cos(t) + 1.2f * static_cast<float>(i),
                                 80 + row + 15 * std::sin(1.3f * t)};
        pressures[i] = 0.4f + 0.3f * std::sin(0.07f * static_cast<float>(i) + seed);
        times[i] = 8 * i;
    }
    Orvi::String pen;
    pen.Construct(kInkPen);
    auto* stroke = new Orvi::ObjectStroke();
    stroke->Construct(&pen, points, pressures, times, kPointsPerStroke);
    stroke->SetPenSize(4);
    stroke->SetColor(kInk);
    return stroke;
}

// The 500-page note of handwriting at path (made with a scratch cache folder of its own).
bool WriteBigNote(const std::string& path, const std::string& scratch) {
    std::filesystem::create_directories(scratch);
    Orvi::NoteDoc note;
    if (!note.Construct(Text(scratch).get(), kWidth, kHeight)) return false;
    for (int p = 0; p < kPages; ++p) {
        Orvi::PageDoc* page = note.AppendPage();
        if (!page) return false;
        for (int s = 0; s < kStrokesPerPage; ++s)
            if (!page->AppendObject(NewStroke(p, s))) return false;
    }
    const bool saved = note.Save(Text(path).get());
    note.Close(true);
    std::filesystem::remove_all(scratch);
    return saved;
}

struct Figures {
    std::vector<double> ms;
    double Min() const { return *std::min_element(ms.begin(), ms.end()); }
    double Max() const { return *std::max_element(ms.begin(), ms.end()); }
    double Median() const {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

void Report(benchmark::State& state, const char* name, const Figures& f) {
    state.counters[std::string(name) + "_min_ms"] = f.Min();
    state.counters[std::string(name) + "_median_ms"] = f.Median();
    state.counters[std::string(name) + "_max_ms"] = f.Max();
}

// The zoom toast's place, looked for while the open shows it (about a second).
std::optional<Rect> ZoomToast(Journey& j) {
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < end) {
        if (const std::optional<kavel_test::Tree> tree = j.tree()) {
            if (const kavel_test::Control* toast = tree->first([](const kavel_test::Control& c) {
                    return c.visible && c.className == "CZoomToast" && !c.rect.empty();
                }))
                return toast->rect;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// The profile with its first start done, the display, the note, and the pictures the timed runs
// wait for.
struct Fixture {
    std::unique_ptr<Journey> journey;
    std::string root, note, self;
    Image empty;             // the desktop with no window
    Image emptyMiddle;       // its middle
    Rect canvas;             // the note's page on screen, as the open settles
    Image settledCanvas;     // its pixels then
    int settledInk = 0;      // of them, the ink's
    bool toastSeen = false;  // the part was placed left of the zoom toast as seen
    bool ready = false;

    Fixture() {
        char pattern[] = "/tmp/kavel-programstart-bench-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        root = pattern;
        note = root + "/note500.kvx";
        char exe[4096];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return;
        self.assign(exe, static_cast<size_t>(n));
        Orvi::System::SetSDKCacheDirectoryPath(root.c_str());
        Orvi::System::SetScreenSize(kWidth, kHeight);
        if (!WriteBigNote(note, root + "/scratch")) return;
        journey = std::make_unique<Journey>();
        journey->passFirstStart();
        if (journey->exitProgram() != 0) return;
        empty = journey->screenshot();
        emptyMiddle = journey->screenshot(Middle());
        // The note opened once as a user does: its cache folder is kept from then on, and the
        // page as the open settles is what the timed opens wait for.
        journey->startReturning({note});
        // Of the canvas, a part of the page the open's passing overlays (the zoom toast, the
        // voice bar, the page counter) never cover: the toast stays over the middle of the page
        // for a second after the open, so the part ends left of it.
        const Rect whole = journey->waitCanvas().rect;
        const int left = whole.x + whole.w * 14 / 100;
        int right = whole.x + whole.w * 32 / 100;
        if (const std::optional<Rect> toast = ZoomToast(*journey)) {
            right = std::min(right, toast->x - 2);
            toastSeen = true;
        }
        canvas = Rect{left, whole.y + whole.h / 10, right - left, whole.h * 6 / 10};
        settledCanvas = journey->waitStill(canvas);
        journey->save("settled");
        if (journey->exitProgram() != 0) return;
        // The timed runs start without the harness's probe.
        journey->program().unsetEnv("KAVEL_TEST_PROBE");
        // The part holds ink.
        settledInk = settledCanvas.count(IsInk);
        ready = canvas.w > 0 && canvas.h > 0 && settledInk > canvas.w * canvas.h / 50;
    }
    ~Fixture() {
        journey.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // The middle of the screen, which a main window covers whatever its place.
    Rect Middle() const { return Rect{empty.width / 2 - 200, empty.height / 2 - 150, 400, 300}; }
    // Whether the middle of the screen differs from the empty desktop: a main window painted.
    bool Painted() const {
        const Rect middle = Middle();
        return journey->screenshot(middle).countDifferent(emptyMiddle, 16) >
               middle.w * middle.h * 8 / 10;
    }
    // Whether the page shows half the ink it shows once the open settles (a first picture of
    // the page, at whatever quality).
    bool FirstInkShown() const {
        const Image now = journey->screenshot(canvas);
        return now.count(IsInk) * 2 >= settledInk;
    }
    static bool IsInk(uint32_t rgb) {
        // The ink is blue; the page white and the canvas around it grey.
        const int r = static_cast<int>(rgb >> 16 & 0xFF), b = static_cast<int>(rgb & 0xFF);
        return b - r > 40;
    }
    // Whether the page shows as the open settles it (all but a few pixels).
    bool InkShown() const {
        const Image now = journey->screenshot(canvas);
        return now.countDifferent(settledCanvas, 16) < canvas.w * canvas.h / 200;
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Looks at the screen until the predicate holds; the time then, or nothing on time-out.
template <typename Done>
std::optional<Clock::time_point> WaitScreen(Done done) {
    const auto end = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (Clock::now() < end) {
        if (done()) return Clock::now();
        // The looks leave the cores to the program between them.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

// Ends the program started for a run and waits for it.
bool EndProgram(Journey& j) {
    if (!j.program().signal(SIGTERM)) return false;
    return j.program().wait(kTimeoutMs) >= 0;
}

// One start of the plain Qt window: spawned on the display, ended once painted.
std::optional<double> PlainWindowRun(Fixture& f) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            env.emplace_back(*e);
    env.push_back("DISPLAY=" + f.journey->x().display());
    env.push_back("QT_QPA_PLATFORM=xcb");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string flag = "--plain-window";
    char* argv[] = {f.self.data(), flag.data(), nullptr};
    pid_t pid = -1;
    const auto start = Clock::now();
    if (::posix_spawn(&pid, f.self.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return std::nullopt;
    const auto painted = WaitScreen([&] { return f.Painted(); });
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The desktop is empty again before the next run.
    WaitScreen([&] { return !f.Painted(); });
    if (!painted) return std::nullopt;
    return Ms(*painted - start);
}

// One start of the program with the arguments: the time to the main window's first paint and,
// for a note, from then to the page's ink.
bool ProgramRun(Fixture& f, const std::vector<std::string>& arguments, double* toPaint,
                double* toInk, double* toFirstInk = nullptr) {
    Journey& j = *f.journey;
    const auto start = Clock::now();
    if (!j.program().start(arguments)) return false;
    const auto painted = WaitScreen([&] { return f.Painted(); });
    std::optional<Clock::time_point> firstInk, ink;
    if (painted && toInk) {
        firstInk = WaitScreen([&] { return f.FirstInkShown(); });
        ink = WaitScreen([&] { return f.InkShown(); });
    }
    // What the screen showed when a wait ran out, beside the harness's pictures.
    if (!painted || (toInk && !ink)) j.save("timed-out");
    const bool ended = EndProgram(j);
    WaitScreen([&] { return !f.Painted(); });
    if (!painted || (toInk && !ink) || !ended) return false;
    *toPaint = Ms(*painted - start);
    if (toInk) *toInk = Ms(*ink - *painted);
    if (toFirstInk && firstInk) *toFirstInk = Ms(*firstInk - *painted);
    return true;
}

// The document library's open of the note to its first page, objects loaded, its cache folder
// kept from the open before.
std::optional<double> LibraryOpen(Fixture& f) {
    const std::string app = f.root + "/library-app";
    std::filesystem::create_directories(app);
    Orvi::NoteDoc note;
    const auto start = Clock::now();
    if (!note.Construct(Text(app).get(), Text(f.note).get(), nullptr, kWidth,
                        Orvi::NoteDoc::MODE_WRITABLE, false))
        return std::nullopt;
    Orvi::PageDoc* page = note.GetPage(0);
    if (!page || !page->LoadObject()) return std::nullopt;
    benchmark::DoNotOptimize(page->GetObjectCount(true));
    const double ms = Ms(Clock::now() - start);
    note.Close(false);
    return ms;
}

void BM_StartToFirstPaintedWindow(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ready) return state.SkipWithError("fixture");
    Figures program, plain;
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r) {
            double paint = 0;
            if (!ProgramRun(f, {}, &paint, nullptr)) return state.SkipWithError("program");
            program.ms.push_back(paint);
            const std::optional<double> window = PlainWindowRun(f);
            if (!window) return state.SkipWithError("plain window");
            plain.ms.push_back(*window);
        }
    }
    Report(state, "kavel", program);
    Report(state, "plain_qt", plain);
    state.counters["ratio_median"] = program.Median() / plain.Median();
    state.counters["ratio_min"] = program.Min() / plain.Min();
}
BENCHMARK(BM_StartToFirstPaintedWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BigNoteOpenedFromTheCommandLine(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ready) return state.SkipWithError("fixture");
    Figures ink, firstInk, paint, library;
    if (!LibraryOpen(f)) return state.SkipWithError("library open");  // its folder, kept
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r) {
            double toPaint = 0, toInk = 0, toFirstInk = 0;
            if (!ProgramRun(f, {f.note}, &toPaint, &toInk, &toFirstInk))
                return state.SkipWithError("program");
            paint.ms.push_back(toPaint);
            firstInk.ms.push_back(toFirstInk);
            ink.ms.push_back(toInk);
            const std::optional<double> open = LibraryOpen(f);
            if (!open) return state.SkipWithError("library open");
            library.ms.push_back(*open);
        }
    }
    state.counters["toast_seen"] = f.toastSeen ? 1 : 0;
    Report(state, "paint_to_ink", ink);
    Report(state, "paint_to_first_ink", firstInk);
    state.counters["first_ink_ratio_median"] = firstInk.Median() / library.Median();
    Report(state, "start_to_paint", paint);
    Report(state, "library_open", library);
    state.counters["ratio_median"] = ink.Median() / library.Median();
    state.counters["ratio_min"] = ink.Min() / library.Min();
}
BENCHMARK(BM_BigNoteOpenedFromTheCommandLine)->Unit(benchmark::kMillisecond)->Iterations(1);

// The baseline window: what a plain Qt Widgets program shows at start.
int PlainWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Plain window"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open"));
    file->addAction(QStringLiteral("E&xit"), &app, &QApplication::quit);
    window.menuBar()->addMenu(QStringLiteral("&Edit"))->addAction(QStringLiteral("&Copy"));
    QToolBar* tools = window.addToolBar(QStringLiteral("Tools"));
    tools->addAction(QStringLiteral("New"));
    tools->addAction(QStringLiteral("Open"));
    auto* list = new QListWidget;
    for (int i = 0; i < 50; ++i) list->addItem(QStringLiteral("Note %1").arg(i));
    window.setCentralWidget(list);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.showMaximized();
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--plain-window") == 0) return PlainWindow(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
