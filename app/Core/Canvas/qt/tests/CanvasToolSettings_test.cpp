// The canvas helper's tool settings and presets, and the adapters that store what the view
// reports and tell the editor, on a real view.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "CanvasHelper/CanvasHelperImpl.h"
#include "CanvasTestRig.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "OrviView/OrviViewImpl.h"
#include "SettingViewInfoManager/SettingViewInfoManager.h"
#include "StringConversions/StringConversions.h"
#include "kavel_test/Golden.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace canvas_tool_settings_test {

using canvas_test::CanvasRig;
using ControlCore::CanvasHelperAccess;
using ControlCore::CanvasListenerRegistration;
using ControlCore::SettingViewInfoManager;
namespace L = ControlCore::CanvasHelperListener;

// Sizes that are not finite must not reach the stored settings. NaN also compares unequal to
// itself, so a plain "has it changed" comparison would take it for a change each time.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The store's keys for the pens and the presets. The tests compare the raw text under them before
// and after a call, which shows that a refused change left the whole value alone.
constexpr const char* kPenKey = "KEY_SETTING_PEN_INFO";
constexpr const char* kPresetKey = "KEY_SETTING_PEN_PRESET_INFO";

// Follows the helper's setting view to its manager without a null check, so the rig has to be
// constructed first.
SettingViewInfoManager& Manager(CanvasRig& rig) {
    return *rig.helper.getSettingView()->getInfoManager();
}

// A missing current pen fails the expectation and gives a default pen instead, so the test reports
// the failure and does not crash on a null pointer.
Orvi::OrviSettingPenInfo StoredPen(CanvasRig& rig) {
    const Orvi::OrviSettingPenInfo* pen = Manager(rig).getCurrentSettingPenInfo();
    EXPECT_NE(pen, nullptr);
    return pen ? *pen : Orvi::OrviSettingPenInfo();
}

// The editor's pen and text listeners, recording.
struct EditorRecorder : L::CanvasHelperPenChangeListener,
                        L::CanvasHelperTextChangeListener,
                        L::CanvasHelperDrawListener {
    // Pen and text calls land here as words in the order they arrive, so one comparison checks
    // what was told, how often and in which order. Sizes are cut to whole numbers: 33.0 becomes
    // "size 33".
    std::vector<std::string> calls;
    std::vector<bool> rects;
    void onNameChanged(QString) override { calls.push_back("name"); }
    void onColorChanged(int color) override { calls.push_back("color " + std::to_string(color)); }
    void onSizeChanged(float size) override {
        calls.push_back("size " + std::to_string(static_cast<int>(size)));
    }
    void onChanged(int state) override { calls.push_back("text " + std::to_string(state)); }
    void onTextChanged(QString) override { calls.push_back("textChanged"); }
    void onFocusChanged(bool) override { calls.push_back("focus"); }
    void onSelectionChanged(int, int) override { calls.push_back("selection"); }
    // Notes only whether a rectangle came with the draw, and keeps no pointer to it past the call.
    void onPostDraw(QPainter*, float, float, float, float, float, Orvi::RectF* rect) override {
        rects.push_back(rect != nullptr);
    }
    void onPreDraw(QPainter*, float, float, float, float, float, Orvi::RectF*) override {}
};

// One change to the current pen and what must follow: stored says whether the store is written,
// and calls lists exactly what the editor hears. change is a plain function pointer, so the
// lambdas given to it cannot capture.
struct PenChangeCase {
    const char* name;
    void (*change)(Orvi::OrviSettingPenInfo&);
    bool stored;
    std::vector<std::string> calls;
    // Straight to the adapter (the view makes a negative size 10).
    bool direct = false;
};

// Storing and telling are decided apart. An infinite size with colour 5 writes nothing, yet the
// colour is told and the size is not; the unknown pen of size 44 is not stored, yet its size is
// told. Changes of name, advanced setting or curve flag are stored without a call for colour or
// size.
TEST(CanvasToolSettingsTest, APenChangeIsStoredWhenItDiffersAndTheEditorToldOfColourAndSize) {
    const std::string longName(10 * 1024, 'p');
    // Static because the lambda that uses it must turn into a function pointer and so can capture
    // no local; it can still name a static.
    static std::string s_longName;
    s_longName = longName;
    const std::vector<PenChangeCase> cases = {
        {"advanced setting only",
         [](Orvi::OrviSettingPenInfo& p) { p.advancedSetting->Set("grain=2"); },
         true,
         {}},
        {"another pen, same colour and size",
         [](Orvi::OrviSettingPenInfo& p) { p.name->Set("Pencil"); },
         true,
         {}},
        {"curve flag only",
         [](Orvi::OrviSettingPenInfo& p) { p.isCurvable = !p.isCurvable; },
         true,
         {}},
        {"colour",
         [](Orvi::OrviSettingPenInfo& p) { p.color = INT_MIN; },
         true,
         {"color " + std::to_string(INT_MIN)}},
        {"size", [](Orvi::OrviSettingPenInfo& p) { p.size = 33; }, true, {"size 33"}},
        {"colour and size",
         [](Orvi::OrviSettingPenInfo& p) {
             p.color = -1;
             p.size = 7;
         },
         true,
         {"color -1", "size 7"}},
        {"nothing", [](Orvi::OrviSettingPenInfo&) {}, false, {}},
        {"NaN size", [](Orvi::OrviSettingPenInfo& p) { p.size = kNaN; }, false, {}},
        {"inf size and a colour",
         [](Orvi::OrviSettingPenInfo& p) {
             p.size = kInf;
             p.color = 5;
         },
         false,
         {"color 5"}},
        {"-inf size", [](Orvi::OrviSettingPenInfo& p) { p.size = -kInf; }, false, {}, true},
        {"a pen that is not stored, 10 KB of name",
         [](Orvi::OrviSettingPenInfo& p) {
             p.name->Set(s_longName.c_str());
             p.size = 44;
         },
         false,
         {"size 44"}},
    };
    for (const PenChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasRig rig;
        ASSERT_TRUE(rig.Construct());
        EditorRecorder editor;
        // Kept in a variable for the whole round: when the registration goes, the editor is no
        // longer told. It is declared after the editor, so it is released while the editor still
        // exists.
        CanvasListenerRegistration registration =
            rig.helper.setCanvasHelperPenChangeListener(&editor);
        const std::string penValue = rig.store.stored(kPenKey);
        // Counting writes shows a write even when it puts back the same text, which comparing the
        // stored value would miss.
        const int writes = rig.store.writes();
        // Starts from the pen that is stored now, so each case differs from it only in what change
        // does, and the "nothing" case hands back equal settings.
        Orvi::OrviSettingPenInfo pen = StoredPen(rig);
        c.change(pen);
        if (c.direct)
            CanvasHelperAccess::body(rig.helper).penChangeAdapter->onChanged(pen);
        else
            rig.view()->SetPenSettingInfo(pen);
        EXPECT_EQ(rig.store.writes() > writes, c.stored);
        EXPECT_EQ(editor.calls, c.calls);
        const Orvi::OrviSettingPenInfo after = StoredPen(rig);
        if (c.stored) {
            EXPECT_EQ(kavel_test::Utf8(after.name), kavel_test::Utf8(pen.name));
            EXPECT_EQ(kavel_test::Utf8(after.advancedSetting),
                      kavel_test::Utf8(pen.advancedSetting));
            EXPECT_EQ(after.color, pen.color);
            EXPECT_EQ(after.size, pen.size);
        } else {
            // A refused change must leave the stored text as it was, and the manager's current pen
            // must not have picked up the NaN or infinite size either.
            EXPECT_EQ(rig.store.stored(kPenKey), penValue);
            EXPECT_TRUE(std::isfinite(after.size));
        }
    }
}

// state is handed to the adapter along with the setting. In the cases below only state 1 leads to
// a write; 0, 2 and 7 do not, even with a changed colour.
struct TextChangeCase {
    const char* name;
    int state;
    void (*change)(Orvi::OrviSettingTextInfo&);
    bool stored;
};

// For state 1, a write needs a difference in one of the fields that count: colour, background,
// indent, font, line spacing or size. A new line-spacing type alone is not enough. The editor gets
// one call with the state in each case, stored or not.
TEST(CanvasToolSettingsTest, OnlyTheGeneralTextSettingIsStoredAndTheEditorIsAlwaysTold) {
    const std::vector<TextChangeCase> cases = {
        {"state 0", 0, [](Orvi::OrviSettingTextInfo& t) { t.color = 1; }, false},
        {"state 2", 2, [](Orvi::OrviSettingTextInfo& t) { t.color = 1; }, false},
        {"state 7", 7, [](Orvi::OrviSettingTextInfo& t) { t.color = 1; }, false},
        {"line-spacing type only", 1,
         [](Orvi::OrviSettingTextInfo& t) { t.lineSpacingType = t.lineSpacingType + 1; }, false},
        {"nothing", 1, [](Orvi::OrviSettingTextInfo&) {}, false},
        {"colour", 1, [](Orvi::OrviSettingTextInfo& t) { t.color = 1; }, true},
        {"background", 1, [](Orvi::OrviSettingTextInfo& t) { t.backgroundColor = 1; }, true},
        {"indent", 1, [](Orvi::OrviSettingTextInfo& t) { t.indent = 2; }, true},
        {"font", 1, [](Orvi::OrviSettingTextInfo& t) { t.font->Set("Serif"); }, true},
        {"line spacing", 1, [](Orvi::OrviSettingTextInfo& t) { t.lineSpacing = 2; }, true},
        {"size", 1, [](Orvi::OrviSettingTextInfo& t) { t.size = 50; }, true},
    };
    for (const TextChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasRig rig;
        ASSERT_TRUE(rig.Construct());
        EditorRecorder editor;
        CanvasListenerRegistration registration =
            rig.helper.setCanvasHelperTextChangeListener(&editor);
        Orvi::OrviSettingTextInfo text = *Manager(rig).getSettingTextInfo();
        c.change(text);
        const int writes = rig.store.writes();
        // Goes straight to the adapter so that the case can choose the state, with the listener
        // and the store connected as for the real view.
        CanvasHelperAccess::body(rig.helper).textChangeAdapter->onChanged(text, c.state);
        EXPECT_EQ(rig.store.writes() > writes, c.stored);
        EXPECT_EQ(editor.calls, std::vector<std::string>{"text " + std::to_string(c.state)});
    }
}

TEST(CanvasToolSettingsTest, TheTextSettingGivenReachesTheStoreThroughTheView) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    Orvi::OrviSettingTextInfo text;
    ASSERT_TRUE(text.font->Set("Serif"));
    text.size = 40;
    text.color = 0x123456;
    rig.helper.setTextSettingInfo(text);
    Orvi::OrviSettingTextInfo read;
    // The getter fills the object it is given and returns a reference to that same object, hence
    // the comparison of addresses.
    EXPECT_EQ(&rig.helper.getTextSettingInfo(read), &read);
    EXPECT_EQ(kavel_test::Utf8(read.font), "Serif");
    EXPECT_FLOAT_EQ(read.size, 40);
    // Read from the manager as well, since the getter alone would not show that the setting got as
    // far as the stored one.
    EXPECT_EQ(Manager(rig).getSettingTextInfo()->color, 0x123456);
    EXPECT_EQ(kavel_test::Utf8(Manager(rig).getSettingTextInfo()->font), "Serif");
}

// Sets a good cutter and selection first, then sends bad values both through the helper and
// straight into the cutter adapter, and expects the stored texts and the helper's getters to keep
// the good ones.
TEST(CanvasToolSettingsTest, RemoverAndSelectionChangesAreStoredOnlyWhenSound) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    SettingViewInfoManager& manager = Manager(rig);
    rig.helper.setSettingCutterType(0);
    rig.helper.setSettingCutterSize(25);
    EXPECT_EQ(manager.getCurrentRemoverType(), 0);
    EXPECT_FLOAT_EQ(manager.getCurrentSettingRemoverInfo()->size, 25);
    rig.helper.setSettingSelectionType(1);
    EXPECT_EQ(manager.getSettingSelectionInfo()->type, 1);
    EXPECT_EQ(rig.helper.getSettingSelectionType(), 1);

    // Taken after the good values are in, so the comparison at the end would notice a changed type
    // as well as a changed size.
    const std::string remover = manager.removerValue();
    const std::string selection = manager.selectionValue();
    for (float size : {kNaN, kInf, -kInf}) rig.helper.setSettingCutterSize(size);
    // 7 lies above the accepted types, -1 just below zero, and INT_MIN at the far end of the
    // range. Cutter and selection must both refuse all three.
    for (int type : {7, -1, INT_MIN}) {
        rig.helper.setSettingCutterType(type);
        rig.helper.setSettingSelectionType(type);
    }
    // Straight from the view as well.
    auto& body = CanvasHelperAccess::body(rig.helper);
    // Each call has one bad field beside an acceptable one: type 0 with size NaN, then type 7 with
    // size 3. A check of only the type or only the size would let one of them through.
    Orvi::OrviSettingRemoverInfo bad;
    bad.type = 0;
    bad.size = kNaN;
    body.cutterChangeAdapter->onChanged(bad);
    bad.type = 7;
    bad.size = 3;
    body.cutterChangeAdapter->onChanged(bad);
    EXPECT_EQ(manager.removerValue(), remover);
    EXPECT_EQ(manager.selectionValue(), selection);
    EXPECT_EQ(rig.helper.getSettingCutterType(), 0);
    EXPECT_FLOAT_EQ(rig.helper.getSettingCutterSize(), 25);
}

// The painted pixels of an image that began transparent.
int Inked(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) != 0;
    return n;
}

// Runs four draws on one adapter and follows the frame it keeps: none yet, set at ratio 2, kept
// although ratio 4 comes without a rectangle, then replaced once ratio 4 comes with one.
TEST(CanvasToolSettingsTest, APostDrawWithoutARectangleDrawsTheGuidesInTheLastFrame) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    Orvi::ObjectBase* guide = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_IMAGE, true);
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(guide->SetRect(Orvi::RectF{10, 10, 20, 20}, false));
    ASSERT_TRUE(
        guide->SetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::IS_GUIDE_LINE), 1));
    ASSERT_TRUE(rig.note.page->AppendObject(guide));

    EditorRecorder editor;
    CanvasListenerRegistration registration = rig.helper.setCanvasHelperDrawListener(&editor);
    auto& body = CanvasHelperAccess::body(rig.helper);
    // Each draw gets a new transparent picture, so two results can be compared whole. Pan and
    // offsets stay zero; only the ratio and the rectangle vary.
    auto draw = [&](float ratio, Orvi::RectF* rect) {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        body.postDrawAdapter->onDraw(&painter, 0, 0, ratio, 0, 0, rect);
        painter.end();
        return image;
    };
    // No frame yet: nothing drawn.
    EXPECT_EQ(Inked(draw(2, nullptr)), 0);
    Orvi::RectF rect{0, 0, 400, 300};
    const QImage framed = draw(2, &rect);
    EXPECT_GT(Inked(framed), 0);
    const Orvi::RectF before = body.guideDrawer->pageToViewRect({10, 10, 20, 20});
    // The box is 10 wide, so its 20 in the view comes from the ratio of 2.
    EXPECT_FLOAT_EQ(before.right - before.left, 20);
    // Without a rectangle the ratio of the event is not taken: the same frames again.
    EXPECT_EQ(draw(4, nullptr), framed);
    const Orvi::RectF kept = body.guideDrawer->pageToViewRect({10, 10, 20, 20});
    // Had the ratio of 4 been taken from the event without a rectangle, the width here would be
    // 40.
    EXPECT_FLOAT_EQ(kept.right - kept.left, 20);
    EXPECT_NE(draw(4, &rect), framed);
    // The editor hears of all four draws, also the first one, where no guide could be drawn, and
    // it is passed the missing rectangle as null.
    EXPECT_EQ(editor.rects, (std::vector<bool>{false, true, false, true}));
}

// The three lists grow together, so the same index in each belongs to the same call.
struct LinkRecorder : L::CanvasHelperHyperTextListener {
    std::vector<QString> texts;
    std::vector<Orvi::ObjectBase*> boxes;
    std::vector<int> kinds;
    void onSelected(QString text, int kind, Orvi::ObjectBase* box) override {
        texts.push_back(text);
        kinds.push_back(kind);
        boxes.push_back(box);
    }
};

TEST(CanvasToolSettingsTest, ALinkReachesTheEditorWithItsTextKindAndBox) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    Orvi::ObjectBase* box = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX, true);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(rig.note.page->AppendObject(box));
    LinkRecorder editor;
    CanvasListenerRegistration registration = rig.helper.setCanvasHelperHyperTextListener(&editor);
    auto& adapter = *CanvasHelperAccess::body(rig.helper).hyperTextAdapter;
    auto link = kavel_test::Str("https://example.org/\u00e9");
    adapter.onSelected(link.get(), 3, box);
    // A null text reaches the editor as an empty string, while the kind and the null box pass
    // through unchanged, also for a negative kind.
    adapter.onSelected(nullptr, -7, nullptr);
    ASSERT_EQ(editor.texts.size(), 2u);
    EXPECT_EQ(editor.texts[0], QStringLiteral("https://example.org/\u00e9"));
    EXPECT_TRUE(editor.texts[1].isEmpty());
    EXPECT_EQ(editor.kinds, (std::vector<int>{3, -7}));
    EXPECT_EQ(editor.boxes, (std::vector<Orvi::ObjectBase*>{box, nullptr}));
}

// With no listener registered and a null event the adapter still reports the touch as taken.
TEST(CanvasToolSettingsTest, TheTouchAdapterTakesTheEventWithoutAListener) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    EXPECT_TRUE(CanvasHelperAccess::body(rig.helper).touchAdapter->onTouch(rig.view(), nullptr, 0));
}

// expected is unsigned so that a colour with a high top byte can be written as it is; as an int,
// 0x80102030 would be negative.
struct AlphaCase {
    int color;
    int alpha;
    unsigned expected;
};

// The alpha is clamped to 0..255 and then put in the top byte. 300 becomes 255, so 0x00102030
// turns into 0xFF102030; -5 becomes 0. INT_MIN as a colour is 0x80000000 with nothing in the lower
// bytes, so INT_MAX as alpha gives 0xFF000000.
TEST(CanvasToolSettingsTest, TheAlphaReplacesOnlyTheTopByteClampedToAByte) {
    const std::vector<AlphaCase> cases = {
        {static_cast<int>(0xFF102030u), 128, 0x80102030u},
        {static_cast<int>(0xFF102030u), 300, 0xFF102030u},
        {0x00102030, 300, 0xFF102030u},
        {static_cast<int>(0xFF102030u), -5, 0x00102030u},
        {-1, 0, 0x00FFFFFFu},
        {INT_MIN, INT_MAX, 0xFF000000u},
        {INT_MIN, INT_MIN, 0x00000000u},
    };
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE(c.alpha);
        rig.helper.setSettingPenColor(c.color);
        EXPECT_EQ(rig.helper.getSettingPenColor(), c.color);
        rig.helper.setSettingPenAlpha(c.alpha);
        EXPECT_EQ(static_cast<unsigned>(rig.helper.getSettingPenColor()), c.expected);
        // expected is unsigned, so the shift brings in zeros: 0x80102030 gives 128, the alpha that
        // was set.
        EXPECT_EQ(rig.helper.getSettingPenAlpha(), static_cast<int>(c.expected >> 24));
        // The alpha must also arrive in the stored pen, not only in what the helper reports.
        EXPECT_EQ(static_cast<unsigned>(StoredPen(rig).color), c.expected);
    }
}

// Each pen keeps its own size. The pencil is set to 3, the ink pen then reads 10, and the pencil
// still has 3 when it is chosen again, this time by the overload for the engine's string type.
TEST(CanvasToolSettingsTest, APenIsChosenByNameWithItsOwnStoredSetting) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    ASSERT_TRUE(rig.helper.setSettingPenName(QStringLiteral("Pencil")));
    rig.helper.setSettingPenSize(3);
    ASSERT_TRUE(rig.helper.setSettingPenName(QStringLiteral("InkPen")));
    EXPECT_EQ(rig.helper.getSettingPenName(), QStringLiteral("InkPen"));
    EXPECT_FLOAT_EQ(rig.helper.getSettingPenSize(), 10);
    auto pencil = kavel_test::Str("Pencil");
    ASSERT_TRUE(rig.helper.setSettingPenName(pencil.get()));
    EXPECT_EQ(rig.helper.getSettingPenName(), QStringLiteral("Pencil"));
    EXPECT_FLOAT_EQ(rig.helper.getSettingPenSize(), 3);

    // An unknown name, an empty one and one of 10240 characters are each refused with false, and
    // the pencil stays the current pen.
    for (const QString& name : {QStringLiteral("NoSuchPen"), QString(), QString(10240, 'p')})
        EXPECT_FALSE(rig.helper.setSettingPenName(name));
    EXPECT_EQ(rig.helper.getSettingPenName(), QStringLiteral("Pencil"));
    for (float size : {kNaN, kInf, -kInf}) rig.helper.setSettingPenSize(size);
    EXPECT_FLOAT_EQ(rig.helper.getSettingPenSize(), 3);
}

TEST(CanvasToolSettingsTest, ThePenSizeGoesThroughTheViewToTheStoreAndTheNextCanvas) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    rig.helper.setSettingPenSize(33);
    EXPECT_FLOAT_EQ(rig.view()->GetPenSettingInfo().size, 33);
    EXPECT_FLOAT_EQ(StoredPen(rig).size, 33);

    QWidget parent;
    parent.resize(400, 300);
    // Shares only the store and the page with the first helper, so the size of 33 it reports can
    // only have come from the stored setting.
    ControlCore::CanvasHelper next(&rig.store);
    ASSERT_TRUE(
        next.construct(0, &parent, Orvi::RectF{0, 0, 400, 300}, Orvi::RectF{}, rig.note.page, 0));
    EXPECT_FLOAT_EQ(next.getSettingPenSize(), 33);
    EXPECT_EQ(next.getSettingPenName(), rig.helper.getSettingPenName());
    // The second canvas is taken down and its deferred deletions are carried out while its parent
    // widget is still alive.
    next.destruct();
    canvas_test::DeleteDeferred();
}

// Follows two presets from adding to applying, then tries indexes outside 0..1 on each call that
// takes one and compares the stored texts, the current pen and the painted pixels with what was
// there before.
TEST(CanvasToolSettingsTest, PresetsAreAddedOnceAppliedAndOutOfRangeIndexesChangeNothing) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    SettingViewInfoManager& manager = Manager(rig);
    EXPECT_EQ(rig.helper.getPresetCount(), 0);
    ASSERT_TRUE(rig.helper.setSettingPenName(QStringLiteral("Marker")));
    // addPreset returns true when an equal preset is already there and false when it added one. It
    // also returns false when it refuses, as the next test shows, so the count has to be checked
    // too.
    EXPECT_FALSE(rig.helper.addPreset());
    EXPECT_TRUE(rig.helper.addPreset());
    ASSERT_EQ(rig.helper.getPresetCount(), 1);
    ASSERT_TRUE(rig.helper.setSettingPenName(QStringLiteral("Brush")));
    rig.helper.setSettingPenColor(0x55);
    EXPECT_FALSE(rig.helper.addPreset());
    ASSERT_EQ(rig.helper.getPresetCount(), 2);

    // Preset 1 is the marker: applying it makes it the canvas's pen and keeps it current until
    // the next pen change.
    rig.helper.setPresetToCanvas(1);
    EXPECT_EQ(rig.helper.getSettingPenName(), QStringLiteral("Marker"));
    EXPECT_EQ(manager.getCurrentPresetIndex(), 1);
    EXPECT_EQ(StoredPen(rig).size, 10);
    // Any such change makes the canvas's pen differ from the preset, so the current index falls
    // back to -1, meaning none.
    rig.helper.setSettingPenSize(12);
    EXPECT_EQ(manager.getCurrentPresetIndex(), -1);

    // Taken after the size change, so anything that differs later was caused by the calls with bad
    // indexes.
    const std::string presets = rig.store.stored(kPresetKey);
    const std::string pens = rig.store.stored(kPenKey);
    const QString penName = rig.helper.getSettingPenName();
    // With two presets the valid indexes are 0 and 1. 2 is the first one past the end and -1 is
    // the value that also stands for no current preset.
    for (int index : {-1, 2, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(index);
        rig.helper.setPresetToCanvas(index);
        rig.helper.deletePreset(index);
        // Marked with size 77, which no preset has, so a getter that filled in anything for a bad
        // index would show. The name InkPen is what a new pen setting starts with.
        Orvi::OrviSettingPenInfo untouched;
        untouched.size = 77;
        EXPECT_EQ(&rig.helper.getPresetInfo(untouched, index), &untouched);
        EXPECT_FLOAT_EQ(untouched.size, 77);
        EXPECT_EQ(kavel_test::Utf8(untouched.name), "InkPen");
        QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        rig.helper.drawPresetPreview(&painter, 0, 0, 60, 40, index);
        painter.end();
        QImage white(60, 40, QImage::Format_ARGB32_Premultiplied);
        white.fill(Qt::white);
        // A preview for a bad index must leave the white picture exactly as it was.
        EXPECT_EQ(image, white);
    }
    EXPECT_EQ(rig.store.stored(kPresetKey), presets);
    EXPECT_EQ(rig.store.stored(kPenKey), pens);
    EXPECT_EQ(rig.helper.getSettingPenName(), penName);

    Orvi::OrviSettingPenInfo brush;
    // The brush was added after the marker yet sits at index 0: a new preset goes to the front and
    // moves the older ones up by one.
    rig.helper.getPresetInfo(brush, 0);
    EXPECT_EQ(kavel_test::Utf8(brush.name), "Brush");
    EXPECT_EQ(brush.color, 0x55);
}

TEST(CanvasToolSettingsTest, TheThirtySeventhPresetAndANonFiniteOneAreRefused) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    for (int i = 0; i < SettingViewInfoManager::kMaxPresets; ++i) {
        // A different colour for each round, since a pen equal to an existing preset would not be
        // added again.
        rig.helper.setSettingPenColor(i);
        ASSERT_FALSE(rig.helper.addPreset());
    }
    ASSERT_EQ(rig.helper.getPresetCount(), 36);
    rig.helper.setSettingPenColor(1000);
    // The refusal for a full list returns the same false as a successful add, so the unchanged
    // count of 36 is the real check.
    EXPECT_FALSE(rig.helper.addPreset());
    EXPECT_EQ(rig.helper.getPresetCount(), 36);
    // Makes room first, so that the refusal below is due to the size and not to a full list.
    rig.helper.deletePreset(0);
    // A pen the view holds with a size that is not finite never becomes a preset.
    Orvi::OrviSettingPenInfo pen = rig.view()->GetPenSettingInfo();
    pen.size = kNaN;
    rig.view()->SetPenSettingInfo(pen);
    EXPECT_FALSE(rig.helper.addPreset());
    EXPECT_EQ(rig.helper.getPresetCount(), 35);
}

// Writes the preset text straight into the store and reloads it. The second number in the text is
// the current mark: 40 with two presets becomes -1, while 1 is in range and is kept.
TEST(CanvasToolSettingsTest, ReloadedPresetsKeepTheCurrentPresetInRange) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    ASSERT_FALSE(rig.helper.addPreset());
    // Another canvas wrote two presets with the current mark past them.
    ASSERT_TRUE(rig.store.write(kPresetKey, "2:40:-1:1:InkPen:5:-2:0:Pencil:3:"));
    rig.helper.ReloadPenPresetData();
    // There was one preset before the reload, so a count of 2 shows that the stored list replaced
    // it and was not added to it.
    EXPECT_EQ(rig.helper.getPresetCount(), 2);
    EXPECT_EQ(Manager(rig).getCurrentPresetIndex(), -1);
    ASSERT_TRUE(rig.store.write(kPresetKey, "2:1:-1:1:InkPen:5:-2:0:Pencil:3:"));
    rig.helper.ReloadPenPresetData();
    EXPECT_EQ(Manager(rig).getCurrentPresetIndex(), 1);
}

TEST(CanvasToolSettingsTest, PenLimitsAndPreviewsComeFromTheLoadedPens) {
    CanvasRig rig;
    // Before the canvas is constructed no pen is loaded: the limit is -1 and the preset count 0,
    // and neither call needs a view.
    EXPECT_EQ(rig.helper.getPenMinSettingValue(QStringLiteral("InkPen")), -1);
    EXPECT_EQ(rig.helper.getPresetCount(), 0);
    ASSERT_TRUE(rig.Construct());
    EXPECT_EQ(rig.helper.getPenMaxSettingValue(QStringLiteral("NoSuchPen")), -1);
    auto ink = kavel_test::Str("InkPen");
    // A pen without a module of its own takes its stand-in's limits.
    EXPECT_EQ(rig.helper.getPenMinSettingValue(QStringLiteral("FountainPen")),
              rig.helper.getPenMinSettingValue(ink.get()));
    EXPECT_EQ(rig.helper.getPenMaxSettingValue(QStringLiteral("FountainPen")),
              rig.helper.getPenMaxSettingValue(ink.get()));
    // -1 is the answer for a pen that is not found, so a minimum of at least 0 shows that the
    // limits are real ones. Without this the comparisons above would also hold if both sides were
    // -1.
    EXPECT_GE(rig.helper.getPenMinSettingValue(ink.get()), 0);
    EXPECT_GT(rig.helper.getPenMaxSettingValue(ink.get()),
              rig.helper.getPenMinSettingValue(ink.get()));
    // The cast gives the null pointer the engine's string type, which names the overload meant. A
    // null name gives -1, like an unknown one.
    EXPECT_EQ(rig.helper.getPenMinSettingValue(static_cast<const Orvi::String*>(nullptr)), -1);

    ASSERT_TRUE(rig.helper.setSettingPenName(QStringLiteral("Pencil")));
    rig.helper.setSettingPenColor(static_cast<int>(0xFF000000u));
    rig.helper.setSettingPenSize(8);
    QImage image(80, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    rig.helper.drawPenPreview(&painter, 0, 0, 80, 40);
    painter.end();
    QImage white(80, 40, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    // Asks only that the preview painted something on the white picture, not how it looks.
    EXPECT_NE(image, white);
}

// ---- Pens without a module of their own

// A horizontal gesture across the view at height y, as the mouse gives it.
void Gesture(CanvasRig& rig, float y) {
    // One press at x = 40, 15 moves from 60 to 340 in steps of 20, and the release at 360, so the
    // stroke is 320 long and level.
    Orvi::OrviViewImpl* body = rig.view()->Body();
    body->OnLButtonDown({40, y});
    for (int x = 60; x <= 340; x += 20) body->OnMouseMove(1, {static_cast<float>(x), y});
    body->OnLButtonUp({360, y});
}

// The view as it shows now, rows top .. top + 39.
kavel_test::Picture Band(Orvi::OrviView* view, int top) {
    // The captured bitmap belongs to the caller, so it is destroyed here, but only after the
    // picture has been made from its buffer.
    Orvi::Bitmap* shot = view->CaptureCurrentView(false);
    EXPECT_NE(shot, nullptr);
    if (!shot) return {};
    // Cuts the band at the lower edge: with 300 rows, top 280 leaves 20 and top 200 the full 40.
    // top has to lie inside the view, or the count would be zero or negative.
    const int rows = std::min(40, shot->GetHeight() - top);
    kavel_test::Picture band =
        kavel_test::PictureOf(shot->GetBuffer() + static_cast<size_t>(top) * shot->GetRowBytes(),
                              shot->GetWidth(), rows, shot->GetRowBytes());
    Orvi::BitmapFactory::DestroyBitmap(shot);
    return band;
}

// Pixels of the band that are the colour (within a few steps on each channel).
int PixelsOf(const kavel_test::Picture& band, uint32_t argb) {
    int count = 0;
    // Steps over four bytes a pixel, and the i + 3 test keeps a last, incomplete pixel from being
    // read past the end. Alpha is not compared. For red 0xCC, which is 204, values from 196 to 212
    // count.
    for (size_t i = 0; i + 3 < band.pixels.size(); i += 4) {
        // Bytes in memory order: blue, green, red, alpha.
        const int b = band.pixels[i], g = band.pixels[i + 1], r = band.pixels[i + 2];
        if (std::abs(r - int((argb >> 16) & 0xFF)) <= 8 &&
            std::abs(g - int((argb >> 8) & 0xFF)) <= 8 && std::abs(b - int(argb & 0xFF)) <= 8)
            ++count;
    }
    return count;
}

// Gives null for an empty page and for a page whose last object is not a stroke, so the cast is
// made only on a real stroke.
Orvi::ObjectStroke* LastStroke(Orvi::PageDoc* page) {
    const int count = page->GetObjectCount(true);
    Orvi::ObjectBase* last = count > 0 ? page->GetObject(count - 1) : nullptr;
    return last && last->GetType() == Orvi::ObjectBase::TYPE_STROKE
               ? static_cast<Orvi::ObjectStroke*>(last)
               : nullptr;
}

// Strokes carry the pen's full name while the helper and the settings use the short one, so the
// tests put the prefix on before comparing.
std::string Full(const char* pen) {
    return std::string("com.velmora.mobile.sdk.pen.pen.preload.") + pen;
}

// A fresh profile's pen, the fountain pen, has no module: the canvas draws it as the ink pen at
// the stored colour and size, and the view, the stored setting and the stroke name the pen.
TEST(CanvasToolSettingsTest, AFreshProfilesFirstStrokeIsInkOfTheStoredColourAndSize) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    EXPECT_EQ(rig.helper.getSettingPenName(), QStringLiteral("FountainPen"));
    EXPECT_FLOAT_EQ(rig.helper.getSettingPenSize(), 20);
    EXPECT_EQ(static_cast<uint32_t>(rig.helper.getSettingPenColor()), 0xFF000000u);
    EXPECT_EQ(stringToCString(StoredPen(rig).name), QStringLiteral("FountainPen"));
    // The gesture at y = 100 with a pen of size 20 covers about rows 90 to 110, so the band from
    // 80 to 119 holds the whole stroke.
    const kavel_test::Picture before = Band(rig.view(), 80);
    Gesture(rig, 100);
    const kavel_test::Picture after = Band(rig.view(), 80);
    EXPECT_GT(kavel_test::Mismatches(before, after), 1000) << "the stroke shows";
    EXPECT_GT(PixelsOf(after, 0xFF000000u), 1000) << "in black";
    Orvi::ObjectStroke* stroke = LastStroke(rig.note.page);
    ASSERT_NE(stroke, nullptr);
    // The stroke names the pen that was chosen, and its default pen names the one that really
    // draws it.
    EXPECT_EQ(kavel_test::Utf8(stroke->GetPenName()), Full("FountainPen"));
    EXPECT_EQ(kavel_test::Utf8(stroke->GetDefaultPenName()), Full("InkPen"));
    EXPECT_FLOAT_EQ(stroke->GetPenSize(), 20);
    EXPECT_EQ(stroke->GetColor(), 0xFF000000u);
}

// Each pen without a module draws exactly as its stand-in at the same colour and size, now and
// when the page is drawn again by another canvas; its stroke keeps the pen's name and the
// stand-in as default pen, also after that redraw.
TEST(CanvasToolSettingsTest, APenWithoutAModuleDrawsAsItsStandInNowAndWhenTheNoteOpensAgain) {
    const struct {
        const char* pen;
        const char* standIn;
        uint32_t color;
        float size;
    } cases[] = {
        {"FountainPen", "InkPen", 0xFFCC2200u, 12},
        {"ObliquePen", "ChineseBrush", 0xFF0033AAu, 45},
        {"Marker", "InkPen", 0xFF118833u, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pen);
        CanvasRig rig;
        ASSERT_TRUE(rig.Construct());
        // The pen, then its stand-in, at the same colour and size, one stroke each.
        const char* pens[] = {c.pen, c.standIn};
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(rig.helper.setSettingPenName(QString::fromLatin1(pens[i])));
            rig.helper.setSettingPenColor(static_cast<int>(c.color));
            rig.helper.setSettingPenSize(c.size);
            EXPECT_EQ(rig.helper.getSettingPenName(), QString::fromLatin1(pens[i]));
            EXPECT_FLOAT_EQ(rig.helper.getSettingPenSize(), c.size);
            // The strokes lie at y = 60 and y = 220, each 20 rows below the top of its band at 40
            // and 200, so the two bands can be compared pixel by pixel.
            Gesture(rig, 60.0f + 160 * i);
            Orvi::ObjectStroke* stroke = LastStroke(rig.note.page);
            ASSERT_NE(stroke, nullptr);
            EXPECT_EQ(kavel_test::Utf8(stroke->GetPenName()), Full(pens[i]));
            EXPECT_EQ(kavel_test::Utf8(stroke->GetDefaultPenName()), Full(c.standIn));
            EXPECT_FLOAT_EQ(stroke->GetPenSize(), c.size);
            EXPECT_EQ(stroke->GetColor(), c.color);
        }
        const kavel_test::Picture own = Band(rig.view(), 40), standIn = Band(rig.view(), 200);
        // Without this, two empty bands would pass as equal.
        EXPECT_GT(PixelsOf(own, c.color), 200);
        EXPECT_LE(kavel_test::Mismatches(own, standIn), 20) << "drawn as the stand-in";

        // Another canvas on the same page draws the stored strokes the same way.
        QWidget parent;
        parent.resize(400, 300);
        // It took no part in the gestures, so what it shows has to be drawn from the strokes kept
        // on the page.
        ControlCore::CanvasHelper other(&rig.store);
        ASSERT_TRUE(other.construct(0, &parent, Orvi::RectF{0, 0, 400.7f, 300.2f}, Orvi::RectF{},
                                    rig.note.page, 0));
        const kavel_test::Picture again = Band(other.getView(), 40);
        const kavel_test::Picture againStandIn = Band(other.getView(), 200);
        EXPECT_GT(PixelsOf(again, c.color), 200);
        EXPECT_LE(kavel_test::Mismatches(again, againStandIn), 20);
        EXPECT_LE(kavel_test::Mismatches(again, own), 20);
        other.destruct();
        canvas_test::DeleteDeferred();
        const int count = rig.note.page->GetObjectCount(true);
        ASSERT_GE(count, 2);
        auto* first = static_cast<Orvi::ObjectStroke*>(rig.note.page->GetObject(count - 2));
        EXPECT_EQ(kavel_test::Utf8(first->GetPenName()), Full(c.pen));
        EXPECT_EQ(kavel_test::Utf8(first->GetDefaultPenName()), Full(c.standIn));
    }
}

// ---- Registrations

struct PenListener : L::CanvasHelperPenChangeListener {
    // Points to a list owned by the test, because the listener may delete itself while the list is
    // still to be read.
    std::vector<std::string>* calls;
    // Held by the listener itself, so deleting the listener also ends its registration.
    CanvasListenerRegistration registration;
    bool goOnColor = false;
    explicit PenListener(std::vector<std::string>* c) : calls(c) {}
    void onNameChanged(QString) override {}
    void onColorChanged(int) override {
        // Recorded before the delete below, since no member may be touched once the object is
        // gone. The object has to come from new when goOnColor is set.
        calls->push_back("color");
        // The editor window closes while it is being told.
        if (goOnColor) delete this;
    }
    void onSizeChanged(float) override { calls->push_back("size"); }
};

// Deletes a listener twice, first between two changes and then from inside its own colour call.
// Either way no later change may reach it.
TEST(CanvasToolSettingsTest, AListenerWhoseRegistrationWentIsNeverCalledAgain) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    std::vector<std::string> calls;
    auto* listener = new PenListener(&calls);
    listener->registration = rig.helper.setCanvasHelperPenChangeListener(listener);
    EXPECT_TRUE(listener->registration.isActive());
    rig.helper.setSettingPenColor(1);
    EXPECT_EQ(calls, std::vector<std::string>{"color"});
    delete listener;
    rig.helper.setSettingPenColor(2);
    rig.helper.setSettingPenSize(50);
    EXPECT_EQ(calls, std::vector<std::string>{"color"});

    // Gone while being told: the size it would have been told next reaches nobody.
    calls.clear();
    listener = new PenListener(&calls);
    listener->goOnColor = true;
    listener->registration = rig.helper.setCanvasHelperPenChangeListener(listener);
    Orvi::OrviSettingPenInfo pen = rig.view()->GetPenSettingInfo();
    pen.color = 3;
    pen.size = 17;
    // Colour and size change in one step. The colour is told first and the listener deletes itself
    // there, so the adapter has to look the listener up again before it tells the size.
    rig.view()->SetPenSettingInfo(pen);
    EXPECT_EQ(calls, std::vector<std::string>{"color"});
    // The size is stored although nobody was left to be told of it.
    EXPECT_FLOAT_EQ(StoredPen(rig).size, 17);
}

TEST(CanvasToolSettingsTest, ARegistrationClearsOnlyItsOwnSettingAndMayOutliveTheHelper) {
    std::vector<std::string> calls;
    // Both write to the same list, and both are declared outside the rig's block, so they live
    // longer than the helper that may call them.
    PenListener first(&calls), second(&calls);
    CanvasListenerRegistration kept;
    {
        CanvasRig rig;
        ASSERT_TRUE(rig.Construct());
        CanvasListenerRegistration a = rig.helper.setCanvasHelperPenChangeListener(&first);
        CanvasListenerRegistration b = rig.helper.setCanvasHelperPenChangeListener(&second);
        // Setting the second listener takes the place from the first, so its registration is no
        // longer active.
        EXPECT_FALSE(a.isActive());
        // Releasing a replaced registration must not clear the slot, which by now belongs to the
        // second listener; the next colour change still arrives.
        a.reset();
        rig.helper.setSettingPenColor(1);
        EXPECT_EQ(calls, std::vector<std::string>{"color"});
        // The same listener set again: only the newest registration holds it.
        CanvasListenerRegistration c = rig.helper.setCanvasHelperPenChangeListener(&second);
        { CanvasListenerRegistration old = std::move(b); }
        // b was moved away and destroyed, though it names the same listener as c. The call still
        // arrives, so a registration is matched by the setting it came from, not by the listener's
        // address.
        rig.helper.setSettingPenColor(2);
        EXPECT_EQ(calls.size(), 2u);
        // Moved, it still holds it.
        kept = std::move(c);
        EXPECT_FALSE(c.isActive());
        EXPECT_TRUE(kept.isActive());
        rig.helper.setSettingPenColor(3);
        EXPECT_EQ(calls.size(), 3u);
        // Setting null clears the slot: the returned registration is inactive, and so is the one
        // that held the slot until now.
        EXPECT_FALSE(rig.helper.setCanvasHelperPenChangeListener(nullptr).isActive());
        EXPECT_FALSE(kept.isActive());
        rig.helper.setSettingPenColor(4);
        EXPECT_EQ(calls.size(), 3u);
        // Left active on purpose when the block ends, so that the helper is destroyed before the
        // registration.
        kept = rig.helper.setCanvasHelperPenChangeListener(&first);
    }
    // The end of the helper turns the registration inactive, and the reset that follows must then
    // do nothing with the helper that is gone.
    EXPECT_FALSE(kept.isActive());
    kept.reset();
}

// Every slot: its registration going clears it.
struct AllListeners : L::CanvasHelperPostZoomListener,
                      L::CanvasHelperTouchListener,
                      L::CanvasHelperReplayListener,
                      L::CanvasHelperDrawListener,
                      L::CanvasHelperHyperTextListener,
                      L::CanvasHelperCursorPosChangedEventListener,
                      L::CanvasHelperTextObjectEditableContextMenuSelectionListener,
                      L::CanvasHelperTextChangeListener {
    // One counter for all the interfaces: the test needs to know only whether a call arrived, not
    // which one.
    int calls = 0;
    void onPostZoom(int, int) override { ++calls; }
    void onTouch(QWidget*, Orvi::MotionEvent*, int) override { ++calls; }
    void onReplayProgress(int, int) override { ++calls; }
    void onReplayCompleted() override { ++calls; }
    void onPostDraw(QPainter*, float, float, float, float, float, Orvi::RectF*) override {
        ++calls;
    }
    void onPreDraw(QPainter*, float, float, float, float, float, Orvi::RectF*) override { ++calls; }
    void onSelected(QString, int, Orvi::ObjectBase*) override { ++calls; }
    void onCursorPosChanged(unsigned, int, int) override { ++calls; }
    void onItemSelected(int) override { ++calls; }
    void onChanged(int) override { ++calls; }
    void onTextChanged(QString) override { ++calls; }
    void onFocusChanged(bool) override { ++calls; }
    void onSelectionChanged(int, int) override { ++calls; }
};

TEST(CanvasToolSettingsTest, EverySlotIsClearedWhenItsRegistrationGoes) {
    CanvasRig rig;
    ASSERT_TRUE(rig.Construct());
    auto& body = CanvasHelperAccess::body(rig.helper);
    AllListeners all;
    // Nine calls for seven of the eight registrations. The replay listener gets two, progress and
    // completion, and the draw listener two, after and before the drawing. The context menu
    // listener has no call here and is checked in the table at the end.
    auto fire = [&] {
        body.postZoomAdapter->onPostZoom(1, 1);
        body.touchAdapter->onTouch(rig.view(), nullptr, 0);
        body.replayAdapter->onProgressChanged(1, 1);
        body.replayAdapter->onCompleted();
        body.postDrawAdapter->onDraw(nullptr, 0, 0, 1, 0, 0, nullptr);
        body.preDrawAdapter->onDraw(nullptr, 0, 0, 1, 0, 0, nullptr);
        body.hyperTextAdapter->onSelected(nullptr, 1, nullptr);
        body.cursorPosAdapter->onMousePosChanged(0, 1, 1);
        body.textChangeAdapter->onFocusChanged(true);
    };
    {
        // The registrations live in this list, so the end of the block releases all eight at once.
        std::vector<CanvasListenerRegistration> held;
        held.push_back(rig.helper.setCanvasHelperPostZoomListener(&all));
        held.push_back(rig.helper.setCanvasHelperTouchListener(&all));
        held.push_back(rig.helper.setCanvasHelperReplayListener(&all));
        held.push_back(rig.helper.setCanvasHelperDrawListener(&all));
        held.push_back(rig.helper.setCanvasHelperHyperTextListener(&all));
        held.push_back(rig.helper.setCanvasHelperCursorPosChangedEventListener(&all));
        held.push_back(rig.helper.setCanvasHelperTextChangeListener(&all));
        held.push_back(
            rig.helper.setCanvasHelperTextObjectEditableContextMenuSelectionListener(&all));
        fire();
        EXPECT_EQ(all.calls, 9);
    }
    fire();
    // The same nine calls are made again without a listener. The adapters must take them, null
    // arguments included, and the counter stays at 9.
    EXPECT_EQ(all.calls, 9);
    const ControlCore::CanvasListenerSlots& table = *body.listeners;
    // Not covered by fire, so its slot is looked at directly.
    EXPECT_EQ(table.contextMenu, nullptr);
}

}  // namespace canvas_tool_settings_test
