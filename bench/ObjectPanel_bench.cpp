// Object panel commit: the end of a move of 2,000 strokes and 10 figures (shape images) under the
// multi-selection panel, whose commit writes the tracked rects and draws every figure again from
// its shape file, against the engine's own list control committing the same selection plus ten
// renders of the same figures by the shape library, in the same iterations. The goal is a ratio
// of 1.2 at most.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "LibraryContext/LibraryContext.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteHelperTestRig.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelImageShape/ObjectPanelImageShape.h"
#include "ObjectPanelList/ObjectPanelList.h"
#include "ObjectPanelStroke/ObjectPanelStroke.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "Vectorix/VectorixIF.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviControlList.h"
#include "orvi/OrviControlStroke.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStrokes = 2000, kFigures = 10;
constexpr const char* kShapeText =
    "<v:shape coordsize=\"21600,21600\" path=\"m10800,l,21600r21600,xe\"></v:shape>";
constexpr const char* kShapeFile = "panel_shape_icon_02_01_normal.html";
constexpr float kFigureSide = 120;

QApplication& App() {
    static int argc = 1;
    static char name[] = "ObjectPanel_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A program folder of the benchmark's own holding the figures' shape file.
struct ScratchShapes {
    ScratchShapes() {
        root = std::filesystem::temp_directory_path() /
               ("ObjectPanel_bench." + std::to_string(::getpid()));
        ProgramPaths paths = ProgramPaths::defaults((root / "Data").string());
        paths.assetFolder = (root / "share").string();
        context.setPaths(paths);
        before = LibraryContext::install(&context);
        std::filesystem::create_directories(ObjectUtil::getShapeFolder());
        std::ofstream(ObjectUtil::getShapeFolder() + "/" + kShapeFile, std::ios::binary)
            << kShapeText;
    }
    ~ScratchShapes() {
        LibraryContext::install(before);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
    LibraryContext context;
    LibraryContext* before = nullptr;
};

std::unique_ptr<Orvi::String> Str(const char* text) {
    auto s = std::make_unique<Orvi::String>();
    s->Construct(text);
    return s;
}

void BM_ListPanelCommit(benchmark::State& state) {
    App();
    ScratchShapes shapes;
    std::vector<Orvi::ObjectBase*> objects;
    Orvi::ObjectList list;
    list.Construct();
    for (int i = 0; i < kStrokes; ++i) {
        auto* stroke = new Orvi::ObjectStroke();
        stroke->Construct();
        const float x = static_cast<float>(i % 50) * 20, y = static_cast<float>(i / 50) * 20;
        for (int p = 0; p < 8; ++p) stroke->AddPoint({x + 2.0f * p, y + 1.0f * p}, 1, p);
        stroke->BindInstance();
        list.Add(stroke);
        objects.push_back(stroke);
    }
    const auto page = Str((std::string("preload/shape/") + kShapeFile).c_str());
    const auto weight = Str("strokeWeight");
    for (int i = 0; i < kFigures; ++i) {
        auto* figure = new Orvi::ObjectImage();
        figure->Construct();
        const float x = 100.0f + 130 * i;
        figure->SetRect({x, 900, x + kFigureSide, 900 + kFigureSide}, true);
        setObjectType(figure, OBJECT_TYPE_SHAPE);
        figure->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE),
                                   page.get());
        figure->SetOorDataInt(weight.get(), 3000);
        figure->BindInstance();
        list.Add(figure);
        objects.push_back(figure);
    }
    {
        ControlCore::ObjectPanelList panel(nullptr, nullptr, nullptr);
        panel.SetControlObject(&list);
        Orvi::OrviControlList engine(nullptr);
        engine.Construct();
        engine.SetControlObject(&list);
        // The first paint forms each control's group, as on the canvas before any move.
        QWidget window;
        window.resize(1920, 1080);
        panel.SetParentWnd(&window);
        engine.SetParentWnd(&window);
        QImage view(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&view);
            panel.OnDraw(&painter);
            engine.OnDraw(&painter);
        }
        VectorixIF renderer;
        renderer.makeVectorData(const_cast<char*>(kShapeText));
        renderer.setStrokeSize(3);

        Clock::duration panelTime{}, engineTime{};
        unsigned round = 0;
        for (auto _ : state) {
            // The two in turn, so that neither always runs on the other's warm caches.
            const bool panelFirst = (++round & 1) != 0;
            const auto a = Clock::now();
            if (panelFirst) panel.OnObjectChanged();
            const auto b = Clock::now();
            engine.OnObjectChanged();
            for (int i = 0; i < kFigures; ++i) {
                renderer.makeBitmap(kFigureSide, kFigureSide, 0);
                benchmark::DoNotOptimize(renderer.getBitmap());
            }
            const auto c = Clock::now();
            if (!panelFirst) panel.OnObjectChanged();
            const auto d = Clock::now();
            panelTime += panelFirst ? b - a : d - c;
            engineTime += c - b;
        }
        const double p = std::chrono::duration<double, std::milli>(panelTime).count();
        const double q = std::chrono::duration<double, std::milli>(engineTime).count();
        const double n = static_cast<double>(state.iterations());
        state.counters["panel_ms"] = p / n;
        state.counters["engine_ms"] = q / n;
        state.counters["ratio"] = q > 0 ? p / q : 0;
    }
    for (Orvi::ObjectBase* object : objects) object->ReleaseInstance();
}
BENCHMARK(BM_ListPanelCommit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// Stroke size drag: 200 sizes sent to one stroke panel over an open note (as a slider drag
// sends them), against 200 pen sizes set on the same stroke with a control refresh each, in the
// same iterations. The goal is a ratio of 1.5 at most: the pen's limits are asked once, when the
// stroke is bound, not on every size.
namespace {

// An open note on a view in a scratch program, set up as the panel tests set theirs up.
class OpenNote : public note_test::NoteTest {
public:
    OpenNote() {
        NoteTest::SetUp();
        WriteNote("bench.kvx", 1);
        info_ = Info("bench.kvx");
        opened = note.construct(&info_);
    }
    ~OpenNote() override {
        note.destruct();
        NoteTest::TearDown();
    }
    void TestBody() override {}
    ControlCore::NoteHelper note;
    bool opened = false;

private:
    ControlCore::NoteOpenInfo info_;
};

void BM_StrokeSizeDrag(benchmark::State& state) {
    App();
    OpenNote open;
    if (!open.opened) {
        state.SkipWithError("the note did not open");
        return;
    }
    auto* stroke = new Orvi::ObjectStroke();
    stroke->Construct();
    for (int p = 0; p < 64; ++p) stroke->AddPoint({10.0f + 3.0f * p, 10.0f + 2.0f * p}, 1, p);
    open.note.getCurrentPageDoc()->AppendObject(stroke);
    ControlCore::ObjectPanelStroke panel(open.note.getCurrentPageDoc(), &open.note,
                                         open.note.getCanvasHelper()->getView());
    panel.SetControlObject(stroke);
    Orvi::OrviControlStroke engine(open.note.getCurrentPageDoc());
    engine.SetControlObject(stroke);
    const float ratio = ObjectUtil::getPageWidthRatio(&open.note);
    constexpr int kSizes = 200;
    Clock::duration panelTime{}, engineTime{};
    for (auto _ : state) {
        const auto a = Clock::now();
        for (int i = 0; i < kSizes; ++i) panel.setStrokeSize(static_cast<float>(5 + i % 100), 0);
        const auto b = Clock::now();
        for (int i = 0; i < kSizes; ++i) {
            stroke->SetPenSize(ObjectUtil::scaleLineWidth(ratio, static_cast<float>(5 + i % 100)));
            engine.OnObjectChanged();
        }
        const auto c = Clock::now();
        panelTime += b - a;
        engineTime += c - b;
    }
    const double p = std::chrono::duration<double, std::micro>(panelTime).count();
    const double q = std::chrono::duration<double, std::micro>(engineTime).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["panel_us"] = p / n;
    state.counters["engine_us"] = q / n;
    state.counters["ratio"] = q > 0 ? p / q : 0;
}
BENCHMARK(BM_StrokeSizeDrag)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

// Line shape body drag: 100 paints of a line shape panel while its line is dragged by its body
// (a move of one pixel before each paint), against 100 QPainter::drawImage of one rendering of
// the same line by the shape library, in the same iterations. The goal is a ratio of 1.5 at
// most: the panel keeps its line's rendering while only its place changes.
namespace {

constexpr const char* kLineText =
    "<v:shape coordsize=\"21600,21600\" path=\"m0,0l21600,21600e\"><v:stroke/></v:shape>";

void SendTouch(Orvi::OrviControlBase& control, int action, float x, float y) {
    Orvi::MotionEvent* event = Orvi::MotionEvent::Obtain(action, x, y, 1);
    if (!event) return;
    control.OnTouchEvent(event);
    Orvi::MotionEvent::Release(event);
}

void BM_LineShapeBodyDrag(benchmark::State& state) {
    App();
    OpenNote open;
    if (!open.opened) {
        state.SkipWithError("the note did not open");
        return;
    }
    std::filesystem::create_directories(ObjectUtil::getShapeFolder());
    std::ofstream(ObjectUtil::getShapeFolder() + "/" + ObjectUtil::kLineShapeEndArrowFile,
                  std::ios::binary)
        << kLineText;
    Orvi::PageDoc* page = open.note.getCurrentPageDoc();
    auto* line =
        static_cast<Orvi::ObjectImage*>(Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_IMAGE));
    setObjectType(line, 7);
    line->SetRect(Orvi::RectF{0, 0, 400, 300}, true);
    Orvi::String path;
    path.Construct((std::string("preload/shape/") + ObjectUtil::kLineShapeEndArrowFile).c_str());
    line->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE), &path);
    const struct {
        const char* key;
        int value;
    } ends[] = {
        {"startX", 100}, {"startY", 100}, {"endX", 300}, {"endY", 200}, {"strokeWeight", 4000}};
    for (const auto& e : ends) {
        Orvi::String key;
        key.Construct(e.key);
        line->SetOorDataInt(&key, e.value);
    }
    page->AppendObject(line);
    ControlCore::ObjectPanelImageShape panel(page, &open.note);
    panel.SetControlObject(line);
    panel.SetParentWnd(open.note.getCanvasHelper()->getView());

    // The baseline: one rendering of the same line, drawn where the panel draws its picture.
    VectorixIF engine;
    engine.makeVectorData(kLineText);
    engine.setStrokeSize(4);
    engine.setIsLineObject(true);
    engine.setIsArrowEd(true);
    engine.makeLineBitmap(100, 100, 300, 200);
    const VMLBitmap* rendering = engine.getBitmap();
    if (!rendering) {
        state.SkipWithError("the line was not drawn");
        return;
    }
    const QImage picture(rendering->pixels, rendering->width, rendering->height,
                         rendering->width * 4, QImage::Format_ARGB32_Premultiplied);

    QImage target(900, 700, QImage::Format_ARGB32_Premultiplied);
    constexpr int kPaints = 100;
    Clock::duration panelTime{}, engineTime{};
    int renders = 0;
    for (auto _ : state) {
        target.fill(Qt::transparent);
        {
            QPainter painter(&target);
            panel.OnDraw(&painter);
        }
        const Orvi::PointF a = panel.startPoint(), b = panel.endPoint();
        float x = (a.x + b.x) / 2, y = (a.y + b.y) / 2;
        SendTouch(panel, 0, x, y);
        const int rendersBefore = panel.renderCount();
        const auto t0 = Clock::now();
        {
            QPainter painter(&target);
            for (int i = 0; i < kPaints; ++i) {
                x += 1;
                SendTouch(panel, 2, x, y);
                panel.OnDraw(&painter);
            }
        }
        const auto t1 = Clock::now();
        renders += panel.renderCount() - rendersBefore;
        {
            QPainter painter(&target);
            for (int i = 0; i < kPaints; ++i)
                painter.drawImage(QRectF(i, 0, rendering->width, rendering->height), picture);
        }
        const auto t2 = Clock::now();
        SendTouch(panel, 1, x, y);
        panelTime += t1 - t0;
        engineTime += t2 - t1;
    }
    const double p = std::chrono::duration<double, std::micro>(panelTime).count();
    const double q = std::chrono::duration<double, std::micro>(engineTime).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["panel_us"] = p / n;
    state.counters["drawimage_us"] = q / n;
    // Renderings made during the paints (the kept one is reused: 0).
    state.counters["renders"] = renders / n;
    state.counters["ratio"] = q > 0 ? p / q : 0;
}
BENCHMARK(BM_LineShapeBodyDrag)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
