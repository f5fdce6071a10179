/*
 * Checks the panel that edits the size, colour and box of one stroke, and the paste panel, which
 * shows its menu over a placeholder stroke at a given point. Tests either build a panel directly
 * and bind it to a stroke on the page, or let the generator make one from the selection and a list
 * of kinds. Sizes go in as tenths, are clamped to the limits found for the pen's name, and are
 * stored on the stroke scaled by the page width ratio. Results are therefore mostly read from the
 * stroke itself and compared with values from the same scaling helper. Where a test makes panels
 * in a loop, each is released and given a turn to be deleted before the next one.
 */
#include "ObjectPanelStroke/ObjectPanelStroke.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "PanelTestRig.h"
#include "kavel_test/ScratchPluginFolder.h"
#include "orvi/List.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviControlBase.h"
#include "orvi/String.h"

namespace {

using namespace panel_test;
using ControlCore::ObjectPanelStroke;
using ControlCore::ObjectPanelStrokePaste;
using ObjectPanelTable::PanelClass;

// A full pen name is this prefix followed by a short name. The short name alone does not count as
// the same pen, as the MagicPen cases below show.
constexpr const char* kPenPrefix = "com.velmora.mobile.sdk.pen.pen.preload.";

// A stroke panel whose pen gives fixed limits.
class FixedLimits : public ObjectPanelStroke {
public:
    // Lets clamping be tested without any pen plug-in. It works because the panel asks for its
    // limits through the two virtual getters overridden here.
    FixedLimits(Orvi::PageDoc* page, ControlCore::NoteHelper* note, QWidget* window, float min,
                float max)
        : ObjectPanelStroke(page, note, window), m_min(min), m_max(max) {}
    float getMinPenSize() override { return m_min; }
    float getMaxPenSize() override { return m_max; }

private:
    // Held in whole pen size units, while setStrokeSize takes tenths: a minimum of 0.5 here is 5
    // there.
    float m_min, m_max;
};

class ObjectPanelStrokeTest : public PanelTest {
protected:
    // A stroke of the pen (none for an empty name) and colour on the page.
    Orvi::ObjectStroke* AddPenStroke(const std::string& penName, uint32_t color = 0xFF000000u) {
        auto* stroke = static_cast<Orvi::ObjectStroke*>(AddStroke(10, 10));
        // An empty name is left unset, not stored as an empty string, so the panel meets a stroke
        // that has no pen name at all.
        if (!penName.empty()) {
            Orvi::String name;
            EXPECT_TRUE(name.Construct(penName.c_str()));
            EXPECT_TRUE(stroke->SetPenName(&name));
        }
        EXPECT_TRUE(stroke->SetColor(color));
        EXPECT_TRUE(stroke->SetPenSize(2));
        return stroke;
    }
    // The caller owns the panel. With a null stroke it stays unbound, which is how the defaults
    // are tested.
    std::unique_ptr<ObjectPanelStroke> Panel(Orvi::ObjectStroke* stroke) {
        auto panel = std::make_unique<ObjectPanelStroke>(Page(), &note_, Canvas()->getView());
        if (stroke) panel->SetControlObject(stroke);
        return panel;
    }
    // A ratio of 0 would turn each expected size into 0 and let the comparisons pass for nothing,
    // so it is checked here for all callers.
    float Ratio() {
        const float r = ObjectUtil::getPageWidthRatio(&note_);
        EXPECT_GT(r, 0);
        return r;
    }
};

TEST_F(ObjectPanelStrokeTest, SizesAreClampedToThePensLimitsInTenths) {
    Orvi::ObjectStroke* stroke = AddPenStroke(std::string(kPenPrefix) + "InkPen");
    FixedLimits panel(Page(), &note_, Canvas()->getView(), 0.5f, 3.0f);
    panel.SetControlObject(stroke);
    const float r = Ratio();
    struct Case {
        float asked, set;
    };
    // The limits 0.5 and 3.0 are 5 and 30 in tenths. So 40 comes down to 30, 2 goes up to 5, and
    // the bounds themselves pass unchanged. A negative size such as -4 is also raised to 5: with
    // known limits it is clamped, not refused.
    for (const Case& c : {Case{40, 30}, Case{2, 5}, Case{20, 20}, Case{30, 30}, Case{5, 5},
                          Case{1e9f, 30}, Case{-4, 5}}) {
        SCOPED_TRACE(c.asked);
        // The expected size uses the page's own ratio and not the 99 passed here, so the second
        // argument must not affect the result.
        panel.setStrokeSize(c.asked, 99);
        EXPECT_FLOAT_EQ(stroke->GetPenSize(), ObjectUtil::scaleLineWidth(r, c.set));
        // The getter gives the stored, scaled size, not the tenths that were asked for.
        EXPECT_FLOAT_EQ(panel.getStrokeSize(), stroke->GetPenSize());
    }
}

// Strokes from other devices: no pen name, names of pens this system has no module for, names
// that are no pen at all. Their limits cannot be had, so sizes go unclamped; sizes that are no
// sizes are refused.
TEST_F(ObjectPanelStrokeTest, APenWithoutLimitsDoesNotClampAndRefusesNoSizes) {
    const float r = Ratio();
    for (const std::string& name :
         {std::string(), std::string("x."), std::string(kPenPrefix) + "Marker",
          std::string(kPenPrefix) + "FountainPen", std::string(10 * 1024, 'p')}) {
        SCOPED_TRACE(name.size() > 64 ? std::string("10 KB name") : name);
        Orvi::ObjectStroke* stroke = AddPenStroke(name);
        auto panel = Panel(stroke);
        // An answer of -1 means that the limit is not known, and then setStrokeSize has to skip
        // the clamp. Clamping to -1 would make each size negative.
        EXPECT_EQ(panel->getMinPenSize(), -1);
        EXPECT_EQ(panel->getMaxPenSize(), -1);
        EXPECT_FALSE(panel->isTransperentPen());
        panel->setStrokeSize(50, 0);
        // Nothing clamps here, so 50 tenths is stored as 5 times the ratio.
        EXPECT_FLOAT_EQ(stroke->GetPenSize(), 50 * r / 10);
        // Each of these has to leave the 50 from above in place, which is why the expected size
        // stays the same through the loop.
        for (float bad : {0.0f, -10.0f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()}) {
            panel->setStrokeSize(bad, 0);
            EXPECT_FLOAT_EQ(stroke->GetPenSize(), 50 * r / 10) << bad;
        }
        // Huge but finite and above 0, so it still counts as a size and is stored.
        panel->setStrokeSize(1e9f, 0);
        EXPECT_FLOAT_EQ(stroke->GetPenSize(), ObjectUtil::scaleLineWidth(r, 1e9f));
    }
}

// The build's ink pen in a scratch plug-in folder: the limits are the pen plug-in's own.
TEST_F(ObjectPanelStrokeTest, APensOwnLimitsComeFromItsPlugin) {
    // Being static, the load runs once per process. RTLD_NOW resolves the symbols at once, so a
    // library that cannot be linked fails here and not at some later call, and RTLD_NODELETE keeps
    // it mapped even if a handle to it is closed.
    static void* engine =
        dlopen(KAVEL_BINARY_DIR "/lib/libOrviengine.so", RTLD_NOW | RTLD_NODELETE);
    ASSERT_NE(engine, nullptr) << dlerror();
    kavel_test::ScratchPluginFolder folder{kavel_test::ScratchPluginFolder::kListUnchanged};
    folder.Copy(std::string(KAVEL_BINARY_DIR) + "/lib/libOrviInkPen.so", "OrviInkPen");
    Orvi::ObjectStroke* stroke = AddPenStroke(std::string(kPenPrefix) + "InkPen");
    Orvi::String name;
    ASSERT_TRUE(name.Construct((std::string(kPenPrefix) + "InkPen").c_str()));
    // The expected limits are read through the helper and not written down, so the test does not
    // depend on the plug-in's numbers.
    const float min = ObjectUtil::getPenMinSize(Canvas()->getView(), &name);
    const float max = ObjectUtil::getPenMaxSize(Canvas()->getView(), &name);
    // Shows that real limits were found. Without these two checks, a pen with unknown limits could
    // give the same answer on both sides and pass the comparisons below.
    ASSERT_GT(max, min);
    ASSERT_GT(min, 0);
    auto panel = Panel(stroke);
    EXPECT_FLOAT_EQ(panel->getMinPenSize(), min);
    EXPECT_FLOAT_EQ(panel->getMaxPenSize(), max);
    const float r = Ratio();
    // Goes beyond each limit in turn: max * 10 + 100 tenths is 10 units above the maximum, and min
    // * 10 / 2 is half the minimum.
    panel->setStrokeSize(max * 10 + 100, 0);
    EXPECT_FLOAT_EQ(stroke->GetPenSize(), ObjectUtil::scaleLineWidth(r, max * 10));
    panel->setStrokeSize(min * 10 / 2, 0);
    EXPECT_FLOAT_EQ(stroke->GetPenSize(), ObjectUtil::scaleLineWidth(r, min * 10));
}

TEST_F(ObjectPanelStrokeTest, AColourKeepsTheStrokesAlpha) {
    struct Case {
        uint32_t stroke, asked, result;
    };
    // The top byte comes from the stroke and the lower three from the colour asked for: 0x80000000
    // asked to take 0xFFFF0000 becomes 0x80FF0000. The alpha asked for has no effect, so
    // 0x00FF0000 gives the same result, and a stroke with alpha 0 keeps it.
    for (const Case& c :
         {Case{0x80000000u, 0xFFFF0000u, 0x80FF0000u}, Case{0x80000000u, 0x00FF0000u, 0x80FF0000u},
          Case{0xFF123456u, 0u, 0xFF000000u}, Case{0x00123456u, 0xFFFFFFFFu, 0x00FFFFFFu}}) {
        SCOPED_TRACE(c.asked);
        Orvi::ObjectStroke* stroke = AddPenStroke("", c.stroke);
        auto panel = Panel(stroke);
        // The panel passes colours as int, so one with its top bit set goes in as a negative
        // number. The getter's answer is cast back before it is compared.
        panel->setStrokeColor(static_cast<int>(c.asked));
        EXPECT_EQ(stroke->GetColor(), c.result);
        EXPECT_EQ(static_cast<uint32_t>(panel->getStrokeColor()), c.result);
    }
}

TEST_F(ObjectPanelStrokeTest, OnlyTheMagicPenIsTransparent) {
    struct Case {
        std::string pen;
        uint32_t color;
        bool transparent;
    };
    const std::string magic = std::string(kPenPrefix) + "MagicPen";
    // The whole name decides. Leaving out the prefix or adding a 2 makes it another pen, and the
    // colour's alpha plays no part: the ink pen at alpha 0x40 is not transparent, while the magic
    // pen is at both 0xFF and 0x00.
    for (const Case& c :
         {Case{magic, 0xFF000000u, true}, Case{magic, 0x00FFFFFFu, true},
          Case{std::string(kPenPrefix) + "InkPen", 0x40000000u, false},
          Case{"MagicPen", 0xFF000000u, false}, Case{magic + "2", 0, false}, Case{"", 0, false}}) {
        SCOPED_TRACE(c.pen);
        auto panel = Panel(AddPenStroke(c.pen, c.color));
        EXPECT_EQ(panel->isTransperentPen(), c.transparent);
    }
}

TEST_F(ObjectPanelStrokeTest, WithoutAStrokeGettersAnswerDefaultsAndSettersDoNothing) {
    auto panel = Panel(nullptr);
    EXPECT_EQ(panel->getStrokeSize(), 0);
    EXPECT_EQ(panel->getStrokeColor(), 0);
    EXPECT_EQ(panel->getMinPenSize(), -1);
    EXPECT_EQ(panel->getMaxPenSize(), -1);
    EXPECT_FALSE(panel->isTransperentPen());
    // These values would be accepted on a bound stroke, so their lack of effect comes from the
    // missing stroke alone.
    panel->setStrokeSize(40, 1);
    panel->setStrokeColor(-1);
    panel->setStrokeRect(10, 10);
    EXPECT_EQ(panel->getStrokeSize(), 0);
}

TEST_F(ObjectPanelStrokeTest, TheBoxIsResizedAboutItsCentreAndNoSizesAreRefused) {
    Orvi::ObjectStroke* stroke = AddPenStroke("");
    stroke->SetRect(Orvi::RectF{100, 100, 140, 120}, true);
    auto panel = Panel(stroke);
    PanelRecorder recorder;
    panel->setOnControlSizeChanged(&recorder);
    // The box {100, 100, 140, 120} has its centre at (120, 110). A size of 60 by 40 reaches 30 to
    // each side and 20 up and down, which gives 90 to 150 and 90 to 130.
    panel->setStrokeRect(60, 40);
    const Orvi::RectF r = stroke->GetRect();
    EXPECT_FLOAT_EQ(r.left, 90);
    EXPECT_FLOAT_EQ(r.top, 90);
    EXPECT_FLOAT_EQ(r.right, 150);
    EXPECT_FLOAT_EQ(r.bottom, 130);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One bad side refuses the whole call, so the good 10 next to it must not be applied either.
    // The box stays as the first resize left it.
    for (auto [w, h] :
         std::vector<std::pair<float, float>>{{0, 10}, {10, 0}, {-5, 10}, {nan, 10}, {10, inf}}) {
        SCOPED_TRACE(w);
        panel->setStrokeRect(w, h);
        const Orvi::RectF after = stroke->GetRect();
        EXPECT_FLOAT_EQ(after.left, 90);
        EXPECT_FLOAT_EQ(after.right, 150);
        EXPECT_FLOAT_EQ(after.bottom, 130);
    }
}

TEST_F(ObjectPanelStrokeTest, MenuPicksAndSizesGoToTheManagersListeners) {
    auto panel = Panel(AddPenStroke(""));
    PanelRecorder recorder;
    // No listener is set yet, so this pick and size change are dropped and not kept for later: the
    // recorder ends up with the second pick and one size only.
    panel->OnMenuSelected(59400);
    panel->OnSizeChanged(10, 10, 5, 5);
    EXPECT_TRUE(recorder.stroke.empty());
    panel->setOnMenuSelected(&recorder);
    panel->setOnControlSizeChanged(&recorder);
    panel->OnMenuSelected(59402);
    panel->OnSizeChanged(10, 10, 5, 5);
    EXPECT_EQ(recorder.stroke, std::vector<int>{59402});
    // The pick has to arrive as a stroke pick and not under another kind of panel as well.
    EXPECT_EQ(recorder.othersThan(recorder.stroke), 0u);
    EXPECT_EQ(recorder.sizes, 1);
}

// One stroke selected, drawn with any pen, the magic pen too: the generator makes the stroke
// panel, and the manager's size limits come from it.
TEST_F(ObjectPanelStrokeTest, TheGeneratorMakesTheStrokePanelForOneStroke) {
    for (int type : {24, 26}) {
        SCOPED_TRACE(type);
        Orvi::ObjectStroke* stroke = AddPenStroke(std::string(kPenPrefix) + "MagicPen");
        // The stroke's own type is made to agree with the kind handed to the generator below.
        ASSERT_TRUE(setObjectType(stroke, type));
        Select({stroke});
        Types types({type});
        Orvi::OrviControlBase* panel =
            generator_->onCreatePanel(&types.list, nullptr, 0, panels_.get(), &manager_);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(generator_->getCurrentPanelClass(), PanelClass::Stroke);
        auto* strokePanel = dynamic_cast<ObjectPanelStroke*>(panel);
        ASSERT_NE(strokePanel, nullptr);
        EXPECT_EQ(panel->GetStyle(), 0);
        // The view has to hold the very panel the generator returned, not another control.
        EXPECT_EQ(Canvas()->getControl(), panel);
        EXPECT_EQ(strokePanel->GetControlObject(), stroke);
        EXPECT_TRUE(strokePanel->isTransperentPen());
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

// Adds a way to ask the generator for a paste panel, which is made from a place on the page and
// not from selected objects.
class ObjectPanelStrokePasteTest : public ObjectPanelStrokeTest {
protected:
    Orvi::OrviControlBase* Paste(Orvi::Rect rect, int pressType = 0) {
        // The selection is emptied so that no object left from an earlier step can take part in
        // the choice of panel.
        Select({});
        Types types({27});
        Orvi::List rects;
        EXPECT_TRUE(rects.Construct());
        rects.Add(&rect);
        Orvi::OrviControlBase* panel =
            generator_->onCreatePanel(&types.list, &rects, pressType, panels_.get(), &manager_);
        // The list was given the address of a parameter of this function, so it is emptied before
        // that parameter goes out of scope.
        rects.RemoveAll();
        return panel;
    }
};

TEST_F(ObjectPanelStrokePasteTest, ThePlaceholderIsAOneUnitStrokeAtTheCentre) {
    struct Case {
        Orvi::Rect rect;
        float x, y;
    };
    const int pageObjects = Count(0xFF);
    // The centre is found in whole numbers and halved toward zero: {10, 20, 31, 41} gives 41 / 2 =
    // 20 and 61 / 2 = 30, and a left edge of -5 with a right edge of 0 gives -2. Swapped corners
    // give the same point. With INT_MAX on both sides the sum does not fit an int, so the halving
    // has to avoid that overflow.
    for (const Case& c : {Case{{10, 20, 31, 41}, 20, 30}, Case{{-5, 0, 0, 0}, -2, 0},
                          Case{{31, 41, 10, 20}, 20, 30},
                          Case{{INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                               static_cast<float>(INT_MAX),
                               static_cast<float>(INT_MAX)}}) {
        SCOPED_TRACE(c.x);
        for (int pressType : {0, 1}) {
            Orvi::OrviControlBase* panel = Paste(c.rect, pressType);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(generator_->getCurrentPanelClass(), PanelClass::StrokePaste);
            auto* paste = dynamic_cast<ObjectPanelStrokePaste*>(panel);
            ASSERT_NE(paste, nullptr);
            Orvi::ObjectStroke* placeholder = paste->GetControlObject();
            ASSERT_NE(placeholder, nullptr);
            EXPECT_EQ(getObjectType(placeholder), 27);
            const Orvi::RectF r = placeholder->GetRect();
            EXPECT_FLOAT_EQ(r.left, c.x);
            EXPECT_FLOAT_EQ(r.top, c.y);
            // A float near INT_MAX cannot hold the added 1, so in that case the expected right
            // edge rounds to the left one.
            EXPECT_FLOAT_EQ(r.right, c.x + 1);
            EXPECT_FLOAT_EQ(r.bottom, c.y + 1);
            // The press type does not hide the paste menu.
            EXPECT_TRUE(panel->IsContextMenuVisible());
            // Never on the page; it goes with its panel.
            EXPECT_EQ(Count(0xFF), pageObjects);
            // The panel is not deleted inside this call. It counts as pending until the next turn,
            // so the check for 0 has to come after NextTurn.
            generator_->releaseObjectPanel();
            NextTurn();
            EXPECT_EQ(generator_->pendingDeletions(), 0);
        }
    }
}

TEST_F(ObjectPanelStrokePasteTest, ThePastePanelForwardsEveryPickAndReportsNoSize) {
    Orvi::OrviControlBase* panel = Paste({10, 20, 31, 41});
    ASSERT_NE(panel, nullptr);
    auto* paste = dynamic_cast<ObjectPanelStrokePaste*>(panel);
    ASSERT_NE(paste, nullptr);
    PanelRecorder recorder;
    // Made before the listener is set, so this pick is lost and must not show up among the four
    // recorded below.
    paste->OnMenuSelected(59405);
    paste->setOnMenuSelected(&recorder);
    paste->setOnControlSizeChanged(&recorder);
    // Ids that belong to no menu, such as -1 and INT_MAX, are passed on like the others, as the
    // paste panel does not filter them.
    for (int id : {59405, 59400, -1, INT_MAX}) paste->OnMenuSelected(id);
    // A size listener is set at this point, so the count of 0 shows that the paste panel itself
    // holds the report back.
    paste->OnSizeChanged(20, 20, 10, 10);
    EXPECT_EQ(recorder.paste, (std::vector<int>{59405, 59400, -1, INT_MAX}));
    EXPECT_EQ(recorder.othersThan(recorder.paste), 0u);
    EXPECT_EQ(recorder.sizes, 0);
}

}  // namespace
