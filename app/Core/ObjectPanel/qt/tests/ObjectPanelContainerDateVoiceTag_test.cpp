/*
 * Checks the date, voice tag and schedule panels on real containers placed on a test page. A
 * fixture builds a container from a list of children, selects it and has the generator make its
 * panel; the tests then call setText or setDate and read the children back. Date parts are matched
 * by child position, voice tag parts by the ContainerID stored on the child. Tests that loop
 * release the panel before the next pass builds its own.
 */
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ObjectPanelContainer/ObjectPanelContainer.h"
#include "ObjectPanelContainerDate/ObjectPanelContainerDate.h"
#include "ObjectPanelContainerSchedule/ObjectPanelContainerSchedule.h"
#include "ObjectPanelContainerVoiceTag/ObjectPanelContainerVoiceTag.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "PanelTestRig.h"
#include "kavel_test/Golden.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/List.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace container_leaf_test {

using namespace panel_test;
using ControlCore::ObjectPanelContainer;
using ControlCore::ObjectPanelContainerDate;
using ControlCore::ObjectPanelContainerVoiceTag;
using kavel_test::Str;
using kavel_test::Utf8;
using Kind = Orvi::ObjectBase::Type;
using Box = Orvi::ObjectTextBox;
using C = ObjectPanelTable::PanelClass;

// One child to build. Its place in the list becomes its index in the container, which the date
// tests rely on.
struct Child {
    Kind kind;
    int containerId;  // 0: none
    Orvi::RectF rect;
};

class ContainerLeafTest : public PanelTest {
protected:
    // A container of the children in order, of the Type, on the page.
    Orvi::ObjectContainer* AddContainer(int type, const std::vector<Child>& children) {
        // The container is owned here until the page has taken it; release then leaves the caller
        // with a plain pointer for looking at it.
        auto container = std::make_unique<Orvi::ObjectContainer>();
        EXPECT_TRUE(container->Construct());
        for (const Child& c : children) {
            Orvi::ObjectBase* child = Orvi::PageDoc::CreateObject(c.kind);
            EXPECT_NE(child, nullptr);
            child->SetRect(c.rect, true);
            // A child with ID 0 gets no ContainerID entry at all, rather than one holding 0.
            if (c.containerId != 0) {
                EXPECT_TRUE(child->SetExtraDataInt(Str("ContainerID").get(), c.containerId));
            }
            if (c.kind == Kind::TYPE_TEXT_BOX) {
                // A known starting text lets a test tell a box that was left alone from one that
                // was emptied.
                EXPECT_TRUE(static_cast<Box*>(child)->SetText(Str("old").get()));
            }
            EXPECT_TRUE(container->AppendObject(child));
        }
        container->SetRect(Orvi::RectF{100, 100, 400, 200}, true);
        EXPECT_TRUE(setObjectType(container.get(), type));
        EXPECT_TRUE(Page()->AppendObject(container.get()));
        return container.release();
    }
    // Selects the container, has a panel made for the given type and registers it. The result is
    // null when no panel was made or it is no container panel, so callers assert on it. It must
    // not be used after releaseObjectPanel.
    ObjectPanelContainer* PanelFor(Orvi::ObjectContainer* container, int type) {
        Select({container});
        Types list({type});
        auto* panel = dynamic_cast<ObjectPanelContainer*>(
            generator_->onCreatePanel(&list.list, nullptr, 0, panels_.get(), &manager_));
        if (panel) panels_->setContainerObjectPanel(panel);
        return panel;
    }
    // Keeps two cases apart: a missing child or another kind gives the marker text, while a text
    // box without text gives an empty string.
    static std::string TextOf(Orvi::ObjectBase* child) {
        if (!child || child->GetType() != Kind::TYPE_TEXT_BOX) return "<no text box>";
        const Orvi::String* text = static_cast<Box*>(child)->GetText();
        return text ? Utf8(text) : std::string();
    }
    static void ExpectRect(const Orvi::RectF& r, float left, float top, float right, float bottom) {
        EXPECT_FLOAT_EQ(r.left, left);
        EXPECT_FLOAT_EQ(r.top, top);
        EXPECT_FLOAT_EQ(r.right, right);
        EXPECT_FLOAT_EQ(r.bottom, bottom);
    }
};

constexpr Orvi::RectF kChildRect{110, 110, 150, 130};

TEST_F(ContainerLeafTest, TheGeneratorMakesEachContainerPanelWithItsStyle) {
    struct Case {
        int type;
        C panelClass;
        int style;
    };
    for (const Case& c :
         {Case{23, C::ContainerVoiceTag, ObjectPanelTable::kStyleFrameOnly},
          Case{25, C::ContainerDate, ObjectPanelTable::kStyleFrameOnly},
          Case{30, C::ContainerScheduleDay, ObjectPanelTable::kStyleBodyOnly},
          Case{31, C::ContainerSchedule, ObjectPanelTable::kStyleBodyOnly},
          Case{32, C::ContainerScheduleCalendar, ObjectPanelTable::kStyleBodyOnly}}) {
        SCOPED_TRACE(c.type);
        Orvi::ObjectContainer* container =
            AddContainer(c.type, {{Kind::TYPE_TEXT_BOX, 0, kChildRect}});
        ObjectPanelContainer* panel = PanelFor(container, c.type);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(generator_->getCurrentPanelClass(), c.panelClass);
        EXPECT_EQ(panel->GetStyle(), c.style);
        EXPECT_EQ(panel->getContainerObject(), container);
        // Comparing the cast with the expected class checks both directions: type 23 must give a
        // voice tag panel, and the other four types must not.
        EXPECT_EQ(dynamic_cast<ObjectPanelContainerVoiceTag*>(panel) != nullptr,
                  c.panelClass == C::ContainerVoiceTag);
        EXPECT_EQ(dynamic_cast<ObjectPanelContainerDate*>(panel) != nullptr,
                  c.panelClass == C::ContainerDate);
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

// The four parts go to the text boxes at positions 0 to 3; other children are skipped.
TEST_F(ContainerLeafTest, ADateFillsTheTextBoxesAtItsFirstFourPositions) {
    const Kind T = Kind::TYPE_TEXT_BOX;
    const Kind I = Kind::TYPE_IMAGE;
    const Kind S = Kind::TYPE_STROKE;
    struct Case {
        std::vector<Kind> kinds;
        std::vector<std::string> texts;
    };
    // A part whose position holds another kind is dropped and not moved on. In the third case the
    // image at position 2 swallows "28", and "Monday" still goes to position 3. A fifth text box
    // keeps "old".
    const Case cases[] = {
        {{}, {}},
        {{T}, {"2026"}},
        {{T, T, I, T}, {"2026", "December", "<no text box>", "Monday"}},
        {{I, S}, {"<no text box>", "<no text box>"}},
        {{T, T, T, T, T}, {"2026", "December", "28", "Monday", "old"}},
        {{S, T, T}, {"<no text box>", "December", "28"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds.size());
        std::vector<Child> children;
        // The children have no ID and share one rect, so position is all that can tell them apart.
        for (Kind k : c.kinds) children.push_back({k, 0, kChildRect});
        Orvi::ObjectContainer* container = AddContainer(25, children);
        auto* panel = dynamic_cast<ObjectPanelContainerDate*>(PanelFor(container, 25));
        ASSERT_NE(panel, nullptr);
        // The last argument is the whole date as one text; as no expected list contains it, the
        // test also shows that it lands in none of the boxes.
        panel->setDate(Str("2026").get(), Str("December").get(), Str("28").get(),
                       Str("Monday").get(), 12, Str("Monday, 28 December 2026").get());
        ASSERT_EQ(container->GetObjectCount(true), static_cast<int>(c.texts.size()));
        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(TextOf(container->GetObject(static_cast<int>(i))), c.texts[i]) << i;
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

class VoiceTagTest : public ContainerLeafTest {
protected:
    // A tag of a body (ID 1) at {100, 100} and a name box (ID 3) at {130, 110}.
    Orvi::ObjectContainer* AddTag(Kind nameKind = Kind::TYPE_TEXT_BOX, bool body = true) {
        std::vector<Child> children;
        if (body) children.push_back({Kind::TYPE_IMAGE, 1, {100, 100, 200, 196}});
        children.push_back({nameKind, 3, {130, 110, 190, 185}});
        return AddContainer(23, children);
    }
    ObjectPanelContainerVoiceTag* TagPanel(Orvi::ObjectContainer* tag) {
        return dynamic_cast<ObjectPanelContainerVoiceTag*>(PanelFor(tag, 23));
    }
};

TEST_F(VoiceTagTest, ANameLaysTheTagOutAtThePageRatio) {
    for (float r : {1.0f, 3.0f}) {
        SCOPED_TRACE(r);
        Orvi::ObjectContainer* tag = AddTag();
        ObjectPanelContainerVoiceTag* panel = TagPanel(tag);
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->getTagBody(), nullptr);
        ASSERT_NE(panel->getNameBox(), nullptr);
        const int w = 150;
        panel->setText(Str("Voice_1").get(), w, r);
        // The left top corners stay and the sizes scale. For w = 150 and r = 3 the body is 173 x 3
        // = 519 wide and 288 high, so it ends at (619, 388); the name box is 85 x 3 = 255 wide and
        // 225 high and ends at (385, 335).
        ExpectRect(panel->getTagBody()->GetRect(), 100, 100, 100 + (w + 23) * r, 100 + 96 * r);
        Box* name = panel->getNameBox();
        ExpectRect(name->GetRect(), 130, 110, 130 + (w - 65) * r, 110 + 75 * r);
        EXPECT_EQ(Utf8(panel->getText()), "Voice_1");
        EXPECT_EQ(name->GetEllipsisType(), Box::ELLIPSIS_DOTS);
        const Orvi::List* spans = name->GetSpans();
        ASSERT_NE(spans, nullptr);
        ASSERT_EQ(spans->GetCount(), 1);
        const auto* span = static_cast<const Box::TextSpanInfo*>(spans->Get(0));
        EXPECT_EQ(span->type, Box::SPAN_TYPE_FONT_SIZE);
        EXPECT_EQ(span->start, 0);
        // The end is exclusive: the seven letters of "Voice_1" are 0 to 6. The one span must cover
        // them all, or part of the name would keep another size.
        EXPECT_EQ(span->end, 7);
        EXPECT_FLOAT_EQ(span->value.size, 42 * r);
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

// A name box wider than 542 x r is cut to that width and the body loses the same amount.
TEST_F(VoiceTagTest, ALongNameIsCutAtTheWidthLimit) {
    for (float r : {1.0f, 1.7f}) {
        SCOPED_TRACE(r);
        Orvi::ObjectContainer* tag = AddTag();
        ObjectPanelContainerVoiceTag* panel = TagPanel(tag);
        ASSERT_NE(panel, nullptr);
        const int w = 900;
        panel->setText(Str(std::string(40, 'L')).get(), w, r);
        // The limit is cut to a whole number. For r = 1.7 it is 921 from 921.4; the name box would
        // be 835 x 1.7 = 1419.5 wide, so the excess is 498.5 and the body ends at 100 + 1569.1 -
        // 498.5 = 1170.6.
        const float limit = std::trunc(542 * r);
        const float excess = (w - 65) * r - limit;
        const Orvi::RectF name = panel->getNameBox()->GetRect();
        EXPECT_FLOAT_EQ(name.right - name.left, limit);
        // A cut name box reaches down to the bottom of the tag, unlike a short one, which ends at
        // 110 + 75 x r.
        EXPECT_FLOAT_EQ(name.bottom, tag->GetRect().bottom);
        const Orvi::RectF body = panel->getTagBody()->GetRect();
        // The expected value is a sum of several rounded floats, so a small fixed tolerance is
        // used here.
        EXPECT_NEAR(body.right, 100 + (w + 23) * r - excess, 1e-3);
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

TEST_F(VoiceTagTest, WithoutBodyTheNameBoxIsStillLaidOut) {
    Orvi::ObjectContainer* tag = AddTag(Kind::TYPE_TEXT_BOX, false);
    ObjectPanelContainerVoiceTag* panel = TagPanel(tag);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getTagBody(), nullptr);
    panel->setText(Str("Voice_2").get(), 200, 2);
    // The name box needs nothing from the body: (200 - 65) x 2 = 270 wide and 75 x 2 = 150 high,
    // from its own corner.
    ExpectRect(panel->getNameBox()->GetRect(), 130, 110, 130 + 135 * 2, 110 + 150);
    EXPECT_EQ(Utf8(panel->getText()), "Voice_2");
}

// A short name would give the box a negative width: it keeps 0.
TEST_F(VoiceTagTest, AShortNameGivesTheNameBoxNoNegativeWidth) {
    Orvi::ObjectContainer* tag = AddTag();
    ObjectPanelContainerVoiceTag* panel = TagPanel(tag);
    ASSERT_NE(panel, nullptr);
    panel->setText(Str("i").get(), 20, 2);
    const Orvi::RectF name = panel->getNameBox()->GetRect();
    // (20 - 65) x 2 would be -90. Only the name box is held at 0; the body still gets its normal
    // width of (20 + 23) x 2 = 86.
    EXPECT_FLOAT_EQ(name.right, name.left);
    EXPECT_FLOAT_EQ(panel->getTagBody()->GetRect().right, 100 + 43 * 2);
}

// Only a text box can be the name box; an image with ID 3 is none.
TEST_F(VoiceTagTest, AnImageWithTheNameIdIsNoNameBox) {
    Orvi::ObjectContainer* tag = AddTag(Kind::TYPE_IMAGE);
    ObjectPanelContainerVoiceTag* panel = TagPanel(tag);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getNameBox(), nullptr);
    EXPECT_EQ(panel->getText(), nullptr);
    // Index 1 is the image with ID 3. It must keep its rect although the body beside it is laid
    // out as usual, to 150 + 23 = 173 wide.
    const Orvi::RectF before = tag->GetObject(1)->GetRect();
    panel->setText(Str("Voice_3").get(), 150, 1);
    const Orvi::RectF after = tag->GetObject(1)->GetRect();
    EXPECT_FLOAT_EQ(after.right, before.right);
    EXPECT_FLOAT_EQ(panel->getTagBody()->GetRect().right, 100 + 173);
}

// The later of two children with ID 1 is the body.
TEST_F(VoiceTagTest, TheLastChildOfAnIdWins) {
    // The two bodies differ in index, so comparing pointers with child 1 shows which of them was
    // taken.
    Orvi::ObjectContainer* tag = AddContainer(23, {{Kind::TYPE_IMAGE, 1, {100, 100, 200, 196}},
                                                   {Kind::TYPE_IMAGE, 1, {100, 100, 210, 196}},
                                                   {Kind::TYPE_TEXT_BOX, 3, {130, 110, 190, 185}}});
    ObjectPanelContainerVoiceTag* panel = TagPanel(tag);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getTagBody(), tag->GetObject(1));
    EXPECT_EQ(panel->getNameBox(), tag->GetObject(2));
}

TEST_F(VoiceTagTest, NamesOfEveryLengthAndOddArgumentsAreHandled) {
    Orvi::ObjectContainer* tag = AddTag();
    ObjectPanelContainerVoiceTag* panel = TagPanel(tag);
    ASSERT_NE(panel, nullptr);
    // A name longer than a box holds is cut by the box; the span ends at the text's end.
    panel->setText(Str(std::string(70000, 'n')).get(), 2000, 1);
    const int stored = panel->getText()->GetLength();
    EXPECT_GT(stored, 0);
    // The span must follow the length the box kept, not the 70000 letters passed in, or it would
    // run past the text.
    const auto* span =
        static_cast<const Box::TextSpanInfo*>(panel->getNameBox()->GetSpans()->Get(0));
    EXPECT_EQ(span->end, stored);
    panel->setText(Str("").get(), 0, 1);
    // An empty name may read back as no text or as a text of length 0; both are accepted.
    EXPECT_EQ(panel->getText() ? panel->getText()->GetLength() : 0, 0);

    // Ratios that are no size change nothing.
    const Orvi::RectF before = panel->getTagBody()->GetRect();
    // NaN, zero, a negative and an infinite ratio must each leave the layout alone. A ratio of 1
    // would move the edge to 100 + 173 = 273, so a layout that did run would show.
    for (float r : {std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f,
                    std::numeric_limits<float>::infinity()}) {
        panel->setText(Str("Voice_9").get(), 150, r);
        EXPECT_FLOAT_EQ(panel->getTagBody()->GetRect().right, before.right);
    }
    // These extremes have no expected rect; the calls just have to return. They press on the sums
    // w + 23 and w - 65 at both ends of the int range.
    panel->setText(Str("Voice_9").get(), INT_MAX, 1e12f);
    panel->setText(Str("Voice_9").get(), INT_MIN, 1);
}

// The laid-out tag as the page draws it, at page ratios 1 and 3, for a short and a 40-letter
// name; the names are measured in DejaVu Sans.
TEST_F(VoiceTagTest, TheLaidOutTagMatchesItsReferencePictures) {
    struct Case {
        const char* picture;
        std::string name;
        float ratio;
    };
    const std::string longName = "VoiceMemoOfTheWeeklyMeetingWithTheTeam40";
    // The length is part of what the reference pictures show, so a changed name fails here and not
    // as a puzzling picture difference.
    ASSERT_EQ(longName.size(), 40u);
    Orvi::ObjectContainer* previous = nullptr;
    for (const Case& c :
         {Case{"voice_tag_short_r1", "Voice_1", 1}, Case{"voice_tag_short_r3", "Voice_1", 3},
          Case{"voice_tag_long_r1", longName, 1}, Case{"voice_tag_long_r3", longName, 3}}) {
        SCOPED_TRACE(c.picture);
        // One tag on the page at a time.
        if (previous) Page()->RemoveObject(previous);
        Orvi::ObjectContainer* tag =
            AddContainer(23, {{Kind::TYPE_IMAGE, 1, {20, 20, 120, 116}},
                              {Kind::TYPE_TEXT_BOX, 3, {50, 30, 110, 105}}});
        previous = tag;
        // A plain body picture, so the layout shows without the program's artwork.
        std::vector<uint32_t> words(64 * 32, 0xFF3070C0u);
        Orvi::Bitmap* body =
            Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(words.data()), 64,
                                              32, 64 * 4, Orvi::Bitmap::FORMAT_ARGB32, true);
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(static_cast<Orvi::ObjectImage*>(tag->GetObject(0))->SetImage(body));
        // The test made this bitmap and must destroy it itself; the words it was made from live
        // until the end of the pass.
        Orvi::BitmapFactory::DestroyBitmap(body);
        ObjectPanelContainerVoiceTag* panel = TagPanel(tag);
        ASSERT_NE(panel, nullptr);
        // The width is measured in a named font, since the layout, and with it the picture,
        // depends on the number.
        const int width =
            ObjectUtil::getVoiceTagLabelWidth(QString::fromStdString(c.name), "DejaVu Sans");
        ASSERT_GT(width, 55);
        panel->setText(Str(c.name).get(), width, c.ratio);
        // The panel goes before the capture while the tag stays on the page, so the picture shows
        // the tag by itself.
        generator_->releaseObjectPanel();
        NextTurn();
        Orvi::Bitmap* page = note_.captureCurrentPage(1.0f);
        ASSERT_NE(page, nullptr);
        const Orvi::RectF r = tag->GetRect();
        // Cuts out the tag with a margin of 4 pixels; at scale 1 page units serve as pixels.
        // Clamping keeps the cut on the page, and using left and top as lower bounds keeps the
        // size from going negative. A tag wholly off the page gives size 0, which the checks below
        // catch.
        const int left = std::clamp(static_cast<int>(r.left) - 4, 0, page->GetWidth());
        const int top = std::clamp(static_cast<int>(r.top) - 4, 0, page->GetHeight());
        const int right = std::clamp(static_cast<int>(r.right) + 4, left, page->GetWidth());
        const int bottom = std::clamp(static_cast<int>(r.bottom) + 4, top, page->GetHeight());
        // The start address is the cut's first pixel at 4 bytes each, but the row step stays that
        // of the whole page, so each row begins at the same column. The page bitmap may go only
        // after this has read it.
        const kavel_test::Picture picture = kavel_test::PictureOf(
            page->GetBuffer() + static_cast<size_t>(top) * page->GetRowBytes() + left * 4,
            right - left, bottom - top, page->GetRowBytes());
        Orvi::BitmapFactory::DestroyBitmap(page);
        ASSERT_GT(picture.width, 0);
        ASSERT_GT(picture.height, 0);
        kavel_test::ExpectGolden(kavel_test::kGoldenDir, "objectpanel_qt", c.picture, picture);
    }
}

TEST_F(VoiceTagTest, BeforeBindingThereIsNoName) {
    // This panel is built directly and never gets a container, so setText has no children to look
    // up and must do nothing.
    ObjectPanelContainerVoiceTag panel(Page(), &note_);
    EXPECT_EQ(panel.getText(), nullptr);
    panel.setText(Str("x").get(), 100, 1);
    EXPECT_EQ(panel.getTagBody(), nullptr);
}

TEST_F(VoiceTagTest, AContainerWithoutChildrenIsLeftAsItIs) {
    Orvi::ObjectContainer* tag = AddContainer(23, {});
    ObjectPanelContainerVoiceTag* panel = TagPanel(tag);
    ASSERT_NE(panel, nullptr);
    // Unlike the unbound panel above, this one has a container, but neither ID is found in it. No
    // child may be created to hold the name.
    panel->setText(Str("Voice_1").get(), 150, 1);
    EXPECT_EQ(panel->getText(), nullptr);
    EXPECT_EQ(tag->GetObjectCount(true), 0);
}

// The schedules answer as the container base: no text, no date, the base's resize.
TEST_F(ContainerLeafTest, SchedulesBehaveAsTheContainerBase) {
    for (int type : {30, 31, 32}) {
        SCOPED_TRACE(type);
        Orvi::ObjectContainer* container =
            AddContainer(type, {{Kind::TYPE_TEXT_BOX, 3, kChildRect}});
        ObjectPanelContainer* panel = PanelFor(container, type);
        ASSERT_NE(panel, nullptr);
        panel->setText(Str("name").get(), 100, 1);
        panel->setDate(Str("2026").get(), nullptr, nullptr, nullptr, 1, nullptr);
        EXPECT_EQ(TextOf(container->GetObject(0)), "old");
        EXPECT_EQ(panel->getText(), nullptr);
        EXPECT_EQ(panel->getImageBorder(), -1);
        // The recorder is declared inside the pass and lives until its end, so it is still there
        // when the panel is released.
        PanelRecorder recorder;
        panel->setOnMenuSelected(&recorder);
        panel->OnMenuSelected(ObjectPanelTable::kMenuDelete);
        EXPECT_EQ(recorder.container, std::vector<int>{ObjectPanelTable::kMenuDelete});
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

}  // namespace container_leaf_test
