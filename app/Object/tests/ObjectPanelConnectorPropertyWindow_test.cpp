// The Properties command on real notes: the group mask from the selection and the window it
// opens over the note's panel manager.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QListWidget>
#include <QRadioButton>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "EditorTestRig.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/AssetPaths.h"
#include "Object/ObjectColorPaletteButton.h"
#include "Object/ObjectColorPaletteDlg.h"
#include "Object/ObjectListBoxEx.h"
#include "Object/ObjectPanelConnector.h"
#include "Object/PropertyFill.h"
#include "Object/PropertyFrame.h"
#include "Object/PropertyMain.h"
#include "Object/PropertySize.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "SelectOnNote.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlBase.h"
#include "orvi/PageDoc.h"

namespace {

using W = CObjectPropertyMain;

// The mask is the union of the groups each type brings, except that bit 0x20 is dropped once there
// is more than one object. Types 2 and 17 give 0x31 | 0x345 = 0x375, less 0x20 = 0x355; two of
// type 2 give 0x11 where one gives 0x31. Type 23, unknown numbers such as -1 and INT_MAX, and an
// empty list add nothing, and a mask of 0 means no window.
TEST(PropertyPagesMask, JoinsTheGroupsOfEveryTypeAsTheTableSays) {
    struct Case {
        // The two flags describe the selection beyond its types. In the rows below keepRatio goes
        // with bit 0x1000, as in 0x45 becoming 0x1045 for type 7, and strokeLine turns type 26
        // from 0x1 into 0x40. Types 13 and 14 carry 0x1000 even without the flag.
        std::vector<int> types;
        bool strokeLine;
        bool keepRatio;
        unsigned mask;
    };
    const Case cases[] = {
        {{1}, false, false, 0x31},     {{2}, false, false, 0x31},    {{3}, false, false, 0x31},
        {{5}, false, false, 0x31},     {{9}, false, false, 0x31},    {{8}, false, false, 0x31},
        {{10}, false, false, 0x31},    {{7}, false, false, 0x45},    {{7}, false, true, 0x1045},
        {{11}, false, false, 0x61},    {{12}, false, true, 0x1001},  {{13}, false, false, 0x1001},
        {{14}, false, false, 0x1001},  {{17}, false, false, 0x345},  {{21}, false, false, 0x345},
        {{24}, false, false, 0x1},     {{26}, true, false, 0x40},    {{26}, false, false, 0x1},
        {{23}, false, false, 0},       {{-1}, false, false, 0},      {{INT_MAX}, false, false, 0},
        {{}, false, false, 0},         {{2, 2}, false, false, 0x11}, {{2, 17}, false, false, 0x355},
        {{11, 2}, false, false, 0x51}, {{23, 23}, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.types));
        EXPECT_EQ(CObjectPanelConnector::PropertyPagesMask(c.types, c.strokeLine, c.keepRatio),
                  c.mask);
    }
}

// Opens a real note and catches each property window at the point where it would be run. A test
// selects objects, sets then_ if it wants to act on the open window, and sends the menu command.
// Afterwards masks_ holds one entry for every window opened so far, while titles_ holds the groups
// of the latest one only.
class PropertyCommandTest : public editor_test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        view_ = Open("properties.kvx");
        ASSERT_NE(view_, nullptr);
        note_ = view_->GetNoteHelper();
        connector_ = CObjectPanelConnector::ForView(view_);
        ASSERT_NE(connector_, nullptr);
        // The mask is noted first, then OnInitDialog fills the menu, and only after that can the
        // titles be read and the panes be used by then_. The window reference is used only during
        // this call, so a test must do its work on the window inside then_.
        CObjectPanelConnector::SetPropertyWindowRunner([this](W& window) {
            masks_.push_back(window.propertyMask());
            window.OnInitDialog();
            titles_.clear();
            for (int i = 0; i < window.menuList()->count(); ++i)
                titles_.push_back(window.menuList()->item(i)->text().toStdString());
            if (then_) then_(window);
        });
    }
    void TearDown() override {
        // The runner holds a pointer to this fixture and must be gone before the fixture is.
        CObjectPanelConnector::SetPropertyWindowRunner(nullptr);
        EditorTest::TearDown();
    }
    Orvi::ObjectBase* AddImage(int type, Orvi::RectF rect) {
        Orvi::ObjectBase* image = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_IMAGE);
        // The helper returns a value, so it can use only the EXPECT macros; the ASSERT ones return
        // without a value and need a void function.
        EXPECT_TRUE(setObjectType(image, type));
        image->SetRect(rect, true);
        EXPECT_TRUE(note_->getCurrentPageDoc()->AppendObject(image));
        return image;
    }
    Orvi::ObjectBase* AddTextBox() {
        auto* box = static_cast<Orvi::ObjectTextBox*>(
            Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX));
        EXPECT_TRUE(setObjectType(box, 17));
        EXPECT_TRUE(box->SetText(kavel_test::Str("boxed").get()));
        box->SetRect(Orvi::RectF{100, 300, 300, 360}, true);
        EXPECT_TRUE(note_->getCurrentPageDoc()->AppendObject(box));
        return box;
    }
    Orvi::ObjectBase* AddVoiceTag() {
        // A voice tag is a container object of type 23, built with new and Construct rather than
        // through CreateObject.
        auto* tag = new Orvi::ObjectContainer;
        EXPECT_TRUE(tag->Construct());
        EXPECT_TRUE(setObjectType(tag, 23));
        tag->SetRect(Orvi::RectF{400, 100, 600, 196}, true);
        EXPECT_TRUE(note_->getCurrentPageDoc()->AppendObject(tag));
        return tag;
    }
    // An empty list leaves nothing selected. A failed check here returns from this helper only,
    // and the calling test goes on.
    void Select(std::initializer_list<Orvi::ObjectBase*> objects) {
        ASSERT_TRUE(note_test::SelectOnNote(note_, objects));
    }

    editor_test::TestEditView* view_ = nullptr;
    ControlCore::NoteHelper* note_ = nullptr;
    CObjectPanelConnector* connector_ = nullptr;
    std::vector<unsigned> masks_;
    std::vector<std::string> titles_;
    std::function<void(W&)> then_;
};

TEST_F(PropertyCommandTest, ATextBoxOpensItsFiveGroupsWithTheFontPane) {
    Select({AddTextBox()});
    then_ = [](W& window) {
        EXPECT_EQ(window.windowTitle(), "Properties");
        ASSERT_NE(window.pane(W::kGroupFont), nullptr);
        // The window opens on its first group, so the Font pane is showing while the Size pane
        // exists but is hidden.
        EXPECT_FALSE(window.pane(W::kGroupFont)->isHidden());
        EXPECT_TRUE(window.pane(W::kGroupSize)->isHidden());
        // The open note's density.
        EXPECT_EQ(window.getDensity(), 3.0f);
    };
    connector_->onMenuSelected(59403);
    // The five titles match the five bits of 0x345: 0x200, 0x100, 0x40, 0x4 and 0x1. The command
    // has run the window by the time it returns, so the results can be checked at once.
    ASSERT_EQ(masks_, std::vector<unsigned>{0x345});
    EXPECT_EQ(titles_, (std::vector<std::string>{"Font", "Paragraph", "Fill", "Line", "Size"}));
}

TEST_F(PropertyCommandTest, PicturesOpenFrameEffectSizeAndTwoLoseEffect) {
    Orvi::ObjectBase* a = AddImage(2, Orvi::RectF{100, 100, 200, 200});
    Orvi::ObjectBase* b = AddImage(2, Orvi::RectF{300, 300, 400, 380});
    // Both pictures are already on the page, so the first window shows that the mask follows the
    // selection and not the page's contents. One picture gives 0x31; adding the second takes away
    // 0x20, which is the Effect group.
    Select({a});
    connector_->onMenuSelected(59403);
    EXPECT_EQ(titles_, (std::vector<std::string>{"Frame", "Effect", "Size"}));
    Select({a, b});
    connector_->onMenuSelected(59403);
    EXPECT_EQ(titles_, (std::vector<std::string>{"Frame", "Size"}));
    EXPECT_EQ(masks_, (std::vector<unsigned>{0x31, 0x11}));
}

TEST_F(PropertyCommandTest, AVideoOpensOnlySizeWithTheRatioLocked) {
    Select({AddImage(12, Orvi::RectF{100, 100, 260, 190})});
    then_ = [](W& window) {
        auto* size = static_cast<CObjectPropertySize*>(window.pane(W::kGroupSize));
        ASSERT_NE(size, nullptr);
        EXPECT_TRUE(size->IsKeepRatioLocked());
    };
    connector_->onMenuSelected(59403);
    ASSERT_EQ(masks_.size(), 1u);
    // Only the size bit 0x1 and the ratio bit 0x1000 are required here. The title list then proves
    // that the ratio bit adds no group of its own.
    EXPECT_EQ(masks_[0] & 0x1001u, 0x1001u);
    EXPECT_EQ(titles_, std::vector<std::string>{"Size"});
}

TEST_F(PropertyCommandTest, AVoiceTagOrNothingSelectedOpensNothing) {
    Select({AddVoiceTag()});
    connector_->onMenuSelected(59403);
    // masks_ is not cleared between the two commands, so the last check covers both selections.
    EXPECT_TRUE(masks_.empty());
    Select({});
    connector_->onMenuSelected(59403);
    EXPECT_TRUE(masks_.empty());
}

TEST_F(PropertyCommandTest, SolidFillAndASwatchFillTheShape) {
    // A triangle shape: its definition in the shape folder, the object naming it.
    std::error_code error;
    std::filesystem::create_directories(ObjectUtil::getShapeFolder(), error);
    const std::string file = "panel_shape_icon_02_01_normal.html";
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // definition is complete on disk before the shape is created.
    std::ofstream(ObjectUtil::getShapeFolder() + "/" + file, std::ios::binary)
        << "<v:shape coordsize=\"21600,21600\" path=\"m10800,l,21600r21600,xe\"></v:shape>";
    Orvi::ObjectBase* shape = AddImage(7, Orvi::RectF{100, 100, 300, 260});
    ASSERT_TRUE(shape->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE),
                                          kavel_test::Str("preload/shape/" + file).get()));
    Select({shape});
    ControlCore::ObjectPanelManager* panels = connector_->getPanelManager();
    ASSERT_NE(panels, nullptr);
    then_ = [](W& window) {
        auto* fill = static_cast<CObjectPropertyFill*>(window.pane(W::kGroupFill));
        ASSERT_NE(fill, nullptr);
        // Solid fill is chosen before the swatch, so the swatch supplies the colour of a fill that
        // is already solid. The panel manager then holds it with full alpha, 0xFFFF3B5B.
        fill->SolidFillButton()->click();
        fill->Palette()->Swatch(3)->click();  // #FF3B5B
    };
    connector_->onMenuSelected(59403);
    ASSERT_EQ(masks_, std::vector<unsigned>{0x45});
    EXPECT_EQ(panels->getFill(), 0xFFFF3B5Bu);
}

TEST_F(PropertyCommandTest, APresetFramesThePictureAndNoFrameRemovesIt) {
    // The same index 2 names the picture file here and the preset row picked in the window, so
    // changing one means changing the other.
    const QString path = GetFrameImagePath(2);
    ASSERT_FALSE(path.isEmpty());
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()).parent_path(),
                                        error);
    ControlCore::ObjectPanelManager* panels = connector_->getPanelManager();
    Orvi::ObjectBase* picture = AddImage(2, Orvi::RectF{100, 100, 400, 380});
    Select({picture});
    std::vector<int> types;
    // Each opening adds two border types, the first after picking the preset and the second after
    // "No frame". Two openings therefore give four entries, with the preset results at 0 and 2.
    // The lambda refers to locals of this test, so it may run only while the test body does.
    then_ = [&](W& window) {
        auto* frame = static_cast<CObjectPropertyFrame*>(window.pane(W::kGroupFrame));
        ASSERT_NE(frame, nullptr);
        frame->Button(CObjectPropertyFrame::kPresetFrameId)->click();
        frame->PresetList()->setCurrentRow(2);
        types.push_back(panels->getBorderType());
        frame->Button(CObjectPropertyFrame::kNoFrameId)->click();
        types.push_back(panels->getBorderType());
    };
    // A missing and an empty frame picture change nothing.
    std::filesystem::remove(path.toStdString(), error);
    connector_->onMenuSelected(59403);
    // Opening the stream creates the file with no content, which turns the missing picture into an
    // empty one for the second try.
    std::ofstream(path.toStdString(), std::ios::binary).flush();
    connector_->onMenuSelected(59403);
    ASSERT_EQ(types.size(), 4u);
    EXPECT_NE(types[0], 4);
    EXPECT_NE(types[2], 4);
    // A real nine-patch picture frames it; "No frame" takes the frame away.
    QImage nine(120, 140, QImage::Format_ARGB32);
    // A new QImage has undefined pixels until it is filled.
    nine.fill(QColor(120, 80, 40));
    ASSERT_TRUE(nine.save(path, "PNG"));
    // Starting again from an empty list puts the framed result at 0 and the unframed one at 1.
    // Border type 4 marks a picture framed by a preset.
    types.clear();
    connector_->onMenuSelected(59403);
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0], 4);
    EXPECT_NE(types[1], 4);
    // The picture is taken away again so that it does not stay behind for whatever uses the same
    // path next.
    std::filesystem::remove(path.toStdString(), error);
}

}  // namespace
