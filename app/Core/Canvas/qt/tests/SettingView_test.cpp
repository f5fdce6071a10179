/*
 * Runs SettingView against a real OrviView and a settings store held in memory, and checks what
 * reaches the view, how previews are sized and which answers come from pens that did not load.
 * Apart from the density check, a test builds a ViewRig, creates a SettingView on the rig's store
 * and then calls construct, which joins it to the rig's view. Results are read back through
 * listeners on the view, through the getters, or from the preview object that SettingViewAccess
 * exposes. That object keeps the state of the last preview drawn, so its values must be read
 * before the next draw.
 */
#include "SettingView/SettingView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "CanvasTestRig.h"
#include "SettingView/SettingViewImpl.h"
#include "SettingViewInfoManager/SettingViewInfoManager.h"
#include "kavel_test/Text.h"
#include "orvi/OrviView.h"
#include "orvi/OrviViewListener.h"

namespace {

using ControlCore::SettingView;
using ControlCore::SettingViewAccess;

// A real view on the scratch note's first page, with a settings store in memory.
struct ViewRig {
    // Declared before the view, so the pen modules are destroyed after it.
    canvas_test::ScratchPenModules pens;
    kavel_test::ScratchNote note{1, 400, 300, 1080, 1920};
    MemorySettingStore store;
    QWidget parent;
    Orvi::OrviView view;
    // An empty list stands for the whole of kAllPens. Any names given replace that set, so
    // ViewRig({"InkPen", "Pencil"}) has two pens.
    explicit ViewRig(std::initializer_list<const char*> only = {}) : pens(only) {
        if (only.size() == 0)
            for (const char* pen : canvas_test::kAllPens) pens.Put(pen);
        parent.resize(400, 300);
        // The ASSERT macros return from the function and cannot be used in a constructor, so a
        // failed step here is reported and the rig carries on.
        EXPECT_TRUE(view.Construct());
        EXPECT_TRUE(view.Create(&parent, QRect(0, 0, 400, 300)));
        EXPECT_TRUE(view.SetPageDoc(note.page, false));
    }
    // The destructor body runs before the members go, so the view is closed while its page, parent
    // widget and pen modules still exist.
    ~ViewRig() { view.Close(); }
};

// Keeps the names in the order of the calls, repeats included, so one comparison checks both the
// order and that no pen arrives twice.
struct PenRecorder : Orvi::OrviPenChangeEventListener {
    std::vector<std::string> names;
    void onChanged(Orvi::OrviSettingPenInfo info) override {
        names.push_back(kavel_test::Utf8(info.name));
    }
};

struct RemoverRecorder : Orvi::OrviRemoverChangeEventListener {
    std::vector<int> types;
    void onChanged(Orvi::OrviSettingRemoverInfo info) override { types.push_back(info.type); }
};

TEST(SettingViewTest, TheDensityIsThree) {
    SettingView settings;
    EXPECT_FLOAT_EQ(settings.getDensity(), 3.0f);
}

TEST(SettingViewTest, EveryStoredPenReachesTheViewOnceAndTheCurrentOneLast) {
    ViewRig rig;
    {
        // InkPen made current, as another canvas would leave it.
        ControlCore::SettingViewInfoManager before(&rig.store);
        ASSERT_TRUE(before.construct(nullptr, SettingView::kDensity));
        const Orvi::OrviSettingPenInfo* ink = before.findSettingPenInfo("InkPen");
        ASSERT_NE(ink, nullptr);
        // The setter puts a copy in place of the stored record, so ink must not be used after this
        // call.
        before.setSettingPenInfo(*ink);
        Orvi::OrviSettingRemoverInfo cut;
        cut.type = Orvi::OrviSettingRemoverInfo::CUTTER_TYPE_CUT;
        before.setSettingRemoverInfo(cut);
    }
    PenRecorder pens;
    RemoverRecorder removers;
    // The listeners go on before construct, because construct is the call that sends the stored
    // settings to the view.
    rig.view.SetPenChangeEventListener(&pens);
    rig.view.SetRemoverChangeEventListener(&removers);
    SettingView settings(&rig.store);
    ASSERT_TRUE(settings.construct(&rig.parent, &rig.view));
    // This is the stored order with the current pen taken out and sent last: InkPen is third in
    // the store and eighth here.
    EXPECT_EQ(pens.names,
              (std::vector<std::string>{"FountainPen", "ObliquePen", "Pencil", "Brush", "Marker",
                                        "ChineseBrush", "MagicPen", "InkPen"}));
    // The same rule holds for the removers: type 1 goes first and the current one, the cutter with
    // type 0, last.
    EXPECT_EQ(removers.types, (std::vector<int>{1, 0}));
    EXPECT_EQ(kavel_test::Utf8(rig.view.GetPenSettingInfo().name), "InkPen");
    EXPECT_EQ(rig.view.GetRemoverSettingInfo().type, 0);
    // The recorders are destroyed before the rig's view, so the view must let go of them first.
    rig.view.SetPenChangeEventListener(nullptr);
    rig.view.SetRemoverChangeEventListener(nullptr);
}

TEST(SettingViewTest, PreviewsScaleTheStrokeAndLowerTheBottomForWidePens) {
    // The expected stroke is a share of the size that depends on the pen: 65 * 0.7 = 45.5 for
    // ChineseBrush, 41 * 0.3 = 12.3 for Marker, 50 * 0.4 = 20 for ObliquePen, and the full size
    // for Pencil and FountainPen. MagicPen and unknown names give 1. Neighbouring sizes sit on
    // both sides of a step in the extra, as InkPen 12 with 0 and 12.5 with 5.
    struct Case {
        const char* pen;
        float size;
        float stroke;
        int extra;
    } cases[] = {
        {"ChineseBrush", 70, 49, 0},
        {"ChineseBrush", 65, 45.5f, 20},
        {"ChineseBrush", 39, 27.3f, 5},
        {"Brush", 40, 28, 10},
        {"Brush", 50, 35, 15},
        {"InkPen", 12, 8.4f, 0},
        {"InkPen", 12.5f, 8.75f, 5},
        {"InkPen", 21, 14.7f, 10},
        {"Pencil", 7, 7, 0},
        {"FountainPen", 30, 30, 0},
        {"Marker", 41, 12.3f, 5},
        {"Marker", 40, 12, 0},
        {"ObliquePen", 50, 20, 5},
        {"MagicPen", 60, 1, 0},
        {"", 9, 1, 0},
        {"NoSuchPen", 9, 1, 0},
    };
    ViewRig rig;
    SettingView settings(&rig.store);
    ASSERT_TRUE(settings.construct(&rig.parent, &rig.view));
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    for (const Case& c : cases) {
        // The rule is first checked for the pen's own name, which does not depend on the modules
        // loaded.
        const SettingView::PreviewStroke rule = SettingView::previewStroke(c.pen, c.size);
        EXPECT_FLOAT_EQ(rule.strokeSize, c.stroke) << c.pen << " " << c.size;
        EXPECT_EQ(rule.bottomExtra, c.extra) << c.pen << " " << c.size;
        image.fill(Qt::white);
        QPainter painter(&image);
        settings.drawPenPreview(&painter, 10, 20, 110, 60, c.pen, int(0xFF102030u), c.size);
        painter.end();
        Orvi::OrviPenPreview& preview = SettingViewAccess::preview(settings);
        // The preview shows the pen that draws: a pen without a module of its own (the
        // fountain and oblique pens and the marker here) shows its stand-in, by its rule.
        const QString drawn = settings.drawingPenName(c.pen);
        // Marker at 41 is therefore compared with the InkPen rule for 41 here, not with its own
        // 12.3.
        const SettingView::PreviewStroke shown = SettingView::previewStroke(drawn, c.size);
        EXPECT_FLOAT_EQ(preview.GetStrokeSize(), shown.strokeSize) << c.pen;
        // The fourth coordinate is the bottom edge and not a height: the top is 20, yet the
        // rectangle ends at 60 plus the extra.
        EXPECT_EQ(preview.GetRect().bottom, 60 + shown.bottomExtra) << c.pen << " " << c.size;
        EXPECT_EQ(preview.GetStrokeColor(), int(0xFF102030u));
        EXPECT_EQ(kavel_test::Utf8(preview.GetPenType()), drawn.toStdString());
    }
}

TEST(SettingViewTest, APenWithoutAModuleIsDrawnAndPreviewedAsItsStandIn) {
    const struct {
        std::initializer_list<const char*> modules;
        const char* pen;
        const char* drawn;
    } cases[] = {
        {{}, "FountainPen", "InkPen"},
        {{}, "ObliquePen", "ChineseBrush"},
        {{}, "Marker", "InkPen"},
        {{}, "MagicPen", "MagicPen"},
        {{}, "InkPen", "InkPen"},
        {{}, "NoSuchPen", "NoSuchPen"},
        {{}, "", ""},
        {{"InkPen", "Pencil"}, "ObliquePen", "InkPen"},
        {{"InkPen", "Pencil"}, "Brush", "InkPen"},
        {{"Pencil"}, "FountainPen", "FountainPen"},
        {{"ChineseBrush"}, "ObliquePen", "ChineseBrush"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pen) + " with " + std::to_string(c.modules.size()));
        ViewRig rig(c.modules);
        SettingView settings(&rig.store);
        ASSERT_TRUE(settings.construct(&rig.parent, &rig.view));
        EXPECT_EQ(settings.drawingPenName(c.pen), QString::fromLatin1(c.drawn));
        // Rows with two different names compare two pens here. In the others both sides are the
        // same query.
        EXPECT_FLOAT_EQ(settings.getPenMinSettingValue(QString(c.pen)),
                        settings.getPenMinSettingValue(QString(c.drawn)));
        EXPECT_FLOAT_EQ(settings.getPenMaxSettingValue(QString(c.pen)),
                        settings.getPenMaxSettingValue(QString(c.drawn)));
    }
    // The preview of a pen without a module is its stand-in's at the colour and size given,
    // never blank.
    ViewRig rig;
    SettingView settings(&rig.store);
    ASSERT_TRUE(settings.construct(&rig.parent, &rig.view));
    // Each picture starts out white, so any ink at all makes it differ from the blank one.
    const auto preview = [&](const QString& pen) {
        QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        settings.drawPenPreview(&painter, 0, 6, 168, 43, pen, int(0xFF2040C0u), 14);
        painter.end();
        return image;
    };
    QImage white(200, 60, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    Orvi::OrviPenPreview& state = SettingViewAccess::preview(settings);
    // The first element spells out std::pair, which gives the braced ones after it their type.
    for (const auto& [pen, standIn] : {std::pair{"FountainPen", "InkPen"},
                                       {"ObliquePen", "ChineseBrush"},
                                       {"Marker", "InkPen"}}) {
        SCOPED_TRACE(pen);
        const QImage shown = preview(QString::fromLatin1(pen));
        EXPECT_NE(shown, white);
        EXPECT_EQ(kavel_test::Utf8(state.GetPenType()), standIn);
        const float size = state.GetStrokeSize();
        const int bottom = state.GetRect().bottom;
        const QImage standInShown = preview(QString::fromLatin1(standIn));
        EXPECT_FLOAT_EQ(state.GetStrokeSize(), size);
        EXPECT_EQ(state.GetRect().bottom, bottom);
        // The ink pen draws the same picture each time (the brush's bristles vary).
        if (std::string(standIn) == "InkPen") {
            EXPECT_EQ(shown, standInShown);
        }
    }
}

TEST(SettingViewTest, APresetPreviewDrawsThePresetsPenAndAMissingOneNothing) {
    ViewRig rig;
    SettingView settings(&rig.store);
    ASSERT_TRUE(settings.construct(&rig.parent, &rig.view));
    const Orvi::OrviSettingPenInfo* brush = settings.findSettingPenInfo("ChineseBrush");
    ASSERT_NE(brush, nullptr);
    // A copy is changed, so the stored ChineseBrush keeps its own size and colour.
    Orvi::OrviSettingPenInfo copy = *brush;
    copy.size = 65;
    copy.color = int(0xFF00FF00u);
    // False is the answer for a newly added preset; true would mean that an equal one was there
    // already.
    EXPECT_FALSE(settings.addSettingPenPresetInfo(copy));
    ASSERT_EQ(settings.getSettingPenPresetInfoCount(), 1);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    settings.drawPresetPreview(&painter, 0, 0, 100, 40, 0);
    Orvi::OrviPenPreview& preview = SettingViewAccess::preview(settings);
    EXPECT_FLOAT_EQ(preview.GetStrokeSize(), 45.5f);
    // ChineseBrush at 65 lowers the bottom by 20, so the 40 passed in becomes 60.
    EXPECT_EQ(preview.GetRect().bottom, 60);
    EXPECT_EQ(preview.GetStrokeColor(), int(0xFF00FF00u));
    // With one preset stored, 0 is the sole valid index. A draw for any of these would set a
    // bottom near 10, so an unchanged 60 shows that the preview was not touched.
    for (int index : {-1, 1, 36}) {
        settings.drawPresetPreview(&painter, 0, 0, 10, 10, index);
        EXPECT_EQ(preview.GetRect().bottom, 60) << index;
    }
    painter.end();
}

TEST(SettingViewTest, PensThatDoNotLoadAreLeftOutAndAnswerMinusOne) {
    ViewRig rig({"InkPen", "Pencil"});
    SettingView settings(&rig.store);
    ASSERT_TRUE(settings.construct(&rig.parent, &rig.view));
    EXPECT_EQ(settings.getLoadedPenCount(), 2);
    for (const char* name : {"", "NoSuchPen"}) {
        EXPECT_FLOAT_EQ(settings.getPenMinSettingValue(QString(name)), -1) << name;
        EXPECT_FLOAT_EQ(settings.getPenMaxSettingValue(QString(name)), -1) << name;
    }
    // The ink pen's range must be a real one, or the comparisons below would also hold if all pens
    // answered -1.
    const float min = settings.getPenMinSettingValue(QStringLiteral("InkPen"));
    const float max = settings.getPenMaxSettingValue(QStringLiteral("InkPen"));
    EXPECT_GE(min, 0);
    EXPECT_GT(max, min);
    // The system's pens that did not load answer for the ink pen, which draws them.
    for (const char* name : {"Brush", "MagicPen", "ChineseBrush", "Marker"}) {
        EXPECT_FLOAT_EQ(settings.getPenMinSettingValue(QString(name)), min) << name;
        EXPECT_FLOAT_EQ(settings.getPenMaxSettingValue(QString(name)), max) << name;
    }
    // A null name is no pen.
    EXPECT_FLOAT_EQ(settings.getPenMinSettingValue(static_cast<const Orvi::String*>(nullptr)), -1);
    // Previews of pens that are not loaded draw nothing and do not fail.
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    settings.drawPenPreview(&painter, 0, 0, 50, 50, QStringLiteral("Brush"), -1, 20);
    settings.drawPenPreview(&painter, 0, 0, 50, 50, QString(), -1, 20);
    painter.end();
}

TEST(SettingViewTest, ConstructNeedsAViewAndRunsOnce) {
    ViewRig rig;
    SettingView settings(&rig.store);
    // Before construct there is no manager, and the getters answer with null, 0 or -1 instead of
    // failing.
    EXPECT_EQ(settings.getInfoManager(), nullptr);
    EXPECT_EQ(settings.getSettingPenPresetInfoCount(), 0);
    EXPECT_FLOAT_EQ(settings.getPenMinSettingValue(QStringLiteral("InkPen")), -1);
    // A refused call leaves the object unconstructed, so the next call with a view can still
    // succeed.
    EXPECT_FALSE(settings.construct(&rig.parent, nullptr));
    ASSERT_TRUE(settings.construct(&rig.parent, &rig.view));
    EXPECT_FALSE(settings.construct(&rig.parent, &rig.view));
    EXPECT_NE(settings.getInfoManager(), nullptr);
    // After destruct the getters answer as they did before construct.
    EXPECT_TRUE(settings.destruct());
    EXPECT_EQ(settings.getInfoManager(), nullptr);
    EXPECT_EQ(settings.getCurrentSettingPenInfo(), nullptr);
    EXPECT_FLOAT_EQ(settings.getPenMinSettingValue(QStringLiteral("InkPen")), -1);
}

TEST(SettingViewTest, OnlyTheGeneralTextSettingIsStored) {
    ViewRig rig;
    SettingView settings(&rig.store);
    ASSERT_TRUE(settings.construct(&rig.parent, &rig.view));
    // Each state brings its own colour, so a match can come only from the call just made. State 1
    // is the one that is stored.
    for (int state : {0, 2, 1}) {
        Orvi::OrviSettingTextInfo text = *settings.getSettingTextInfo();
        text.color = 0x7F000000 + state;
        settings.setSettingTextInfo(text, state);
        EXPECT_EQ(settings.getSettingTextInfo()->color == text.color, state == 1) << state;
    }
}

}  // namespace
