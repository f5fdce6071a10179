/*
 * Checks the cropping of photos on two levels: the rectangle arithmetic by itself, and the crop
 * mode that the menu starts in the real editor. The arithmetic tests need no note and combine the
 * rect on the page, in floats, with a crop in whole pixels of the picture. The editor tests open a
 * note, add a photo, select it and send 59430 to the connector; the crop panel that appears is
 * ended by its own menu, 59457 to keep the framed part or 59442 to cancel. The photo has to be
 * selected before each crop, also a repeated one. Results are read from the panel manager's crop
 * state and from the photo's rect and crop rect.
 */
#include "Object/ObjectImageCrop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "EditorTestRig.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteOpenInfo.h"
#include "Object/ObjectPanelConnector.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelGenerator/ObjectPanelGenerator.h"
#include "ObjectPanelImageCrop/ObjectPanelImageCrop.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "SelectOnNote.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviControlBase.h"
#include "orvi/PageDoc.h"

// The editor environment of this program is registered once, by the connector's tests.

namespace {

using editor_test::EditorTest;
using Kind = Orvi::ObjectBase::Type;

// The tolerance is absolute and applies to each edge, so a failure names the edge that is off.
void ExpectRect(const Orvi::RectF& r, Orvi::RectF e, float tolerance = 0.01f) {
    EXPECT_NEAR(r.left, e.left, tolerance);
    EXPECT_NEAR(r.top, e.top, tolerance);
    EXPECT_NEAR(r.right, e.right, tolerance);
    EXPECT_NEAR(r.bottom, e.bottom, tolerance);
}

TEST(ObjectImageCropGeometry, TheFirstFrameIsTheMiddleHalf) {
    // A quarter of the size goes from each side: 400 wide loses 100 left and right, 200 high loses
    // 50 above and below.
    ExpectRect(ObjectImageCrop::middleHalf(Orvi::RectF{0, 0, 400, 200}), {100, 50, 300, 150});
    // A rect away from the origin shows that the quarter is added to the rect's own corner: 10 +
    // 20 / 4 = 15 and 20 + 40 / 4 = 30.
    ExpectRect(ObjectImageCrop::middleHalf(Orvi::RectF{10, 20, 30, 60}), {15, 30, 25, 50});
}

TEST(ObjectImageCropGeometry, TheWholePictureFromItsCrop) {
    // The pixels (100, 0)-(300, 100) of 400 x 200 shown at (10, 10)-(110, 60).
    const std::optional<Orvi::RectF> whole =
        ObjectImageCrop::wholePictureRect({10, 10, 110, 60}, {100, 0, 300, 100}, 400, 200, 0);
    ASSERT_TRUE(whole.has_value());
    // 200 pixels are shown 100 wide, so a pixel takes 0.5. The left edge is 10 - 100 * 0.5 = -40
    // and the right one -40 + 400 * 0.5 = 160; the crop starts at pixel row 0, so the top stays at
    // 10 and the bottom is 10 + 200 * 0.5 = 110.
    ExpectRect(*whole, {-40, 10, 160, 110});
    // The whole picture as its own crop gives the rect back.
    const std::optional<Orvi::RectF> same =
        ObjectImageCrop::wholePictureRect({10, 10, 110, 60}, {0, 0, 400, 200}, 400, 200, 0);
    ASSERT_TRUE(same.has_value());
    ExpectRect(*same, {10, 10, 110, 60});
}

TEST(ObjectImageCropGeometry, ATurnedImageKeepsItsCentreLine) {
    // Turned by 90 degrees: the picture grows about the shown part, turned with it; its size
    // stays the picture's share of the rect.
    const std::optional<Orvi::RectF> whole =
        ObjectImageCrop::wholePictureRect({10, 10, 110, 60}, {100, 0, 300, 100}, 400, 200, 90);
    ASSERT_TRUE(whole.has_value());
    // The size is that of the picture before its turn, 400 * 0.5 by 200 * 0.5, so width and height
    // do not change places at 90 degrees.
    EXPECT_NEAR(whole->right - whole->left, 200, 1.5f);
    EXPECT_NEAR(whole->bottom - whole->top, 100, 1.5f);
    // Unturned, the whole picture's centre (60, 60) lies 25 below the shown part's centre (60,
    // 35). A quarter turn swings that distance to the side, which moves left and top by 25 each:
    // about 50 in sum, well over the 5 asked for.
    const std::optional<Orvi::RectF> straight =
        ObjectImageCrop::wholePictureRect({10, 10, 110, 60}, {100, 0, 300, 100}, 400, 200, 0);
    ASSERT_TRUE(straight.has_value());
    // Not where the unturned answer lies: the picture's extra part swings with the turn.
    EXPECT_GT(std::fabs(whole->left - straight->left) + std::fabs(whole->top - straight->top), 5);
}

TEST(ObjectImageCropGeometry, CropsThePictureCannotShowGiveNothing) {
    // Comparisons with NaN are false, so a range test that looks for values outside its limits
    // would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Orvi::RectF rect;
        Orvi::Rect crop;
        int width, height;
        float degrees;
    };
    // Each row breaks one precondition and must give an empty optional, not a clamped rect. In the
    // last one a single pixel is 1e9 wide, which makes the picture of 400 pixels 4e11 wide, far
    // beyond an int.
    const Case cases[] = {
        {"empty crop", {0, 0, 100, 100}, {5, 0, 5, 100}, 400, 200, 0},
        {"inverted crop", {0, 0, 100, 100}, {300, 0, 100, 100}, 400, 200, 0},
        {"past the picture", {0, 0, 100, 100}, {100, 0, 500, 100}, 400, 200, 0},
        {"negative", {0, 0, 100, 100}, {-10, 0, 100, 100}, 400, 200, 0},
        {"no picture", {0, 0, 100, 100}, {0, 0, 10, 10}, 0, 0, 0},
        {"turn not finite", {0, 0, 100, 100}, {0, 0, 10, 10}, 400, 200, nan},
        {"rect not finite", {nan, 0, 100, 100}, {0, 0, 10, 10}, 400, 200, 0},
        {"past the int range", {0, 0, 1e9f, 1e9f}, {0, 0, 1, 1}, 400, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(
            ObjectImageCrop::wholePictureRect(c.rect, c.crop, c.width, c.height, c.degrees));
    }
}

class ObjectImageCropTest : public EditorTest {
protected:
    // A bundle of pointers into the open editor; it owns nothing. Page, Canvas and Panels look
    // their object up at each call and need helper or connector to be set.
    struct Note {
        editor_test::TestEditView* view = nullptr;
        ControlCore::NoteHelper* helper = nullptr;
        CObjectPanelConnector* connector = nullptr;
        Orvi::PageDoc* Page() const { return helper->getCurrentPageDoc(); }
        ControlCore::CanvasHelper* Canvas() const { return helper->getCanvasHelper(); }
        ControlCore::ObjectPanelManager* Panels() const { return connector->getPanelManager(); }
    };
    // When the note does not open, all three pointers stay null. The connector is set last, so a
    // test that asserts on it has covered the view and the helper too.
    Note OpenNote(const std::string& name) {
        Note note;
        note.view = Open(name);
        if (!note.view) return note;
        note.helper = note.view->GetNoteHelper();
        note.connector = CObjectPanelConnector::ForView(note.view);
        return note;
    }
    // The rect and the pixel size are independent: 40 x 20 pixels in a rect of 400 x 200 make 10
    // units a pixel. A width of 0 adds an image without a picture.
    static Orvi::ObjectImage* AddPhoto(const Note& note, Orvi::RectF rect, int width, int height) {
        auto* image =
            static_cast<Orvi::ObjectImage*>(Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE));
        EXPECT_TRUE(setObjectType(image, 2));
        image->SetRect(rect, true);
        if (width > 0) {
            std::vector<uint32_t> words(static_cast<size_t>(width) * height, 0xFF3366CCu);
            const Orvi::Bitmap* picture = Orvi::BitmapFactory::CreateBitmap(
                reinterpret_cast<const uint8_t*>(words.data()), width, height, width * 4,
                Orvi::Bitmap::FORMAT_ARGB32, true);
            EXPECT_TRUE(image->SetImage(picture));
            // The test's own bitmap is given back here, while the image goes on to the page and is
            // used without it.
            Orvi::BitmapFactory::DestroyBitmap(picture);
        }
        EXPECT_TRUE(note.Page()->AppendObject(image));
        return image;
    }
    static void SelectOnView(const Note& note, std::initializer_list<Orvi::ObjectBase*> objects) {
        ASSERT_TRUE(note_test::SelectOnNote(note.helper, objects));
    }
    // Null when the menu does not list the id, so callers assert on the pointer before they read
    // the entry.
    static const Orvi::OrviContextMenuItemInfo* Item(const Note& note, int id) {
        for (const Orvi::OrviContextMenuItemInfo* item : note.connector->menuItems())
            if (item->id == id) return item;
        return nullptr;
    }
    // Keeps the menu's order, so comparing the result checks the sequence as well as the entries.
    static std::vector<int> MenuIds(const Note& note) {
        std::vector<int> ids;
        for (const Orvi::OrviContextMenuItemInfo* item : note.connector->menuItems())
            ids.push_back(item->id);
        return ids;
    }
    // Null as well when the current panel is of another kind, so a result that is not null also
    // shows that the crop panel is up.
    static ControlCore::ObjectPanelImageCrop* CropPanel(const Note& note) {
        return dynamic_cast<ControlCore::ObjectPanelImageCrop*>(
            note.connector->getPanelGenerator()->getCurrentPanel());
    }
    // The first object in the panel's list, whose rect the tests compare with the crop frame. A
    // missing panel, a missing list and an empty list all give null.
    static Orvi::ObjectBase* Placeholder(Orvi::OrviControlBase* panel) {
        Orvi::ObjectList* list = panel ? panel->GetObjectList() : nullptr;
        return list && list->GetCount() > 0 ? list->Get(0) : nullptr;
    }
};

TEST_F(ObjectImageCropTest, CropAndPropertiesAreEnabledOnAPhoto) {
    Note note = OpenNote("crop-menu.kvx");
    ASSERT_NE(note.connector, nullptr);
    Orvi::ObjectImage* photo = AddPhoto(note, Orvi::RectF{0, 0, 400, 200}, 40, 20);
    SelectOnView(note, {photo});
    const Orvi::OrviContextMenuItemInfo* crop = Item(note, 59430);
    ASSERT_NE(crop, nullptr);
    EXPECT_TRUE(crop->enabled);
    const Orvi::OrviContextMenuItemInfo* properties = Item(note, 59403);
    ASSERT_NE(properties, nullptr);
    EXPECT_TRUE(properties->enabled);
}

// A first crop changes nothing on the photo yet: its rect stays as it was, and the manager and the
// panel hold the frame.
TEST_F(ObjectImageCropTest, CropOnAnUncroppedPhotoFramesItsMiddleHalf) {
    Note note = OpenNote("crop-first.kvx");
    ASSERT_NE(note.connector, nullptr);
    Orvi::ObjectImage* photo = AddPhoto(note, Orvi::RectF{0, 0, 400, 200}, 40, 20);
    SelectOnView(note, {photo});
    note.connector->onMenuSelected(59430);
    ControlCore::ObjectPanelManager* panels = note.Panels();
    EXPECT_TRUE(panels->isCropMode());
    EXPECT_EQ(panels->getCropObject(), photo);
    EXPECT_TRUE(panels->isCropStateFirst());
    ASSERT_NE(panels->getCropRectInObjectManager(), nullptr);
    ExpectRect(*panels->getCropRectInObjectManager(), {100, 50, 300, 150});
    ExpectRect(photo->GetRect(), {0, 0, 400, 200});
    ControlCore::ObjectPanelImageCrop* panel = CropPanel(note);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(Placeholder(panel), nullptr);
    ExpectRect(Placeholder(panel)->GetRect(), {100, 50, 300, 150});
    // While cropping, the connector's menu holds just these two entries, cancel before done.
    EXPECT_EQ(MenuIds(note), (std::vector<int>{59442, 59457}));
}

TEST_F(ObjectImageCropTest, CropOnACroppedPhotoShowsTheWholePictureFramingTheKeptPart) {
    Note note = OpenNote("crop-again.kvx");
    ASSERT_NE(note.connector, nullptr);
    Orvi::ObjectImage* photo = AddPhoto(note, Orvi::RectF{10, 10, 110, 60}, 400, 200);
    // In pixels of the 400 x 200 picture. With the rect from (10, 10) to (110, 60) these are the
    // numbers of the geometry test, so the photo must grow to the same result.
    ASSERT_TRUE(photo->SetCropRect(Orvi::Rect{100, 0, 300, 100}));
    SelectOnView(note, {photo});
    note.connector->onMenuSelected(59430);
    ControlCore::ObjectPanelManager* panels = note.Panels();
    EXPECT_TRUE(panels->isCropMode());
    EXPECT_FALSE(panels->isCropStateFirst());
    ExpectRect(photo->GetRect(), {-40, 10, 160, 110});
    const Orvi::Rect cleared = photo->GetCropRect();
    // The edges combined by OR are 0 exactly when all four are 0. The stored crop has to be gone
    // while the whole picture is shown, and the frame takes over the photo's old rect.
    EXPECT_EQ(cleared.left | cleared.top | cleared.right | cleared.bottom, 0);
    ASSERT_NE(panels->getCropRectInObjectManager(), nullptr);
    ExpectRect(*panels->getCropRectInObjectManager(), {10, 10, 110, 60});
    ASSERT_NE(CropPanel(note), nullptr);
}

// The picture has as many pixels as the rect has units, so the frame from (100, 50) to (300, 150)
// is at the same time the crop expected in pixels.
TEST_F(ObjectImageCropTest, DoneKeepsTheFramedPartAndCropAgainFindsIt) {
    Note note = OpenNote("crop-done.kvx");
    ASSERT_NE(note.connector, nullptr);
    Orvi::ObjectImage* photo = AddPhoto(note, Orvi::RectF{0, 0, 400, 200}, 400, 200);
    SelectOnView(note, {photo});
    note.connector->onMenuSelected(59430);
    ControlCore::ObjectPanelImageCrop* panel = CropPanel(note);
    ASSERT_NE(panel, nullptr);
    panel->OnMenuSelected(59457);
    // Work that the panel's command has queued is carried out before the mode and the photo are
    // checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(note.Panels()->isCropMode());
    const Orvi::Rect kept = photo->GetCropRect();
    EXPECT_EQ(kept.left, 100);
    EXPECT_EQ(kept.top, 50);
    EXPECT_EQ(kept.right, 300);
    EXPECT_EQ(kept.bottom, 150);
    // Done shrinks the photo to the frame, so the kept part stays where it was on the page.
    ExpectRect(photo->GetRect(), {100, 50, 300, 150});

    // Crop again: the whole picture, the frame on the kept part; Cancel keeps the crop.
    SelectOnView(note, {photo});
    note.connector->onMenuSelected(59430);
    // The step backwards from the kept part: 200 pixels are 200 wide, so the left edge is 100 -
    // 100 = 0 and the right one 0 + 400.
    ExpectRect(photo->GetRect(), {0, 0, 400, 200});
    ASSERT_NE(note.Panels()->getCropRectInObjectManager(), nullptr);
    ExpectRect(*note.Panels()->getCropRectInObjectManager(), {100, 50, 300, 150});
    // Fetched again, since the panel of the first crop was ended by Done and its pointer must not
    // be used any more.
    panel = CropPanel(note);
    ASSERT_NE(panel, nullptr);
    // Starting the crop had already widened the photo and cleared its crop, so Cancel has to put
    // both back and not merely leave the mode.
    panel->OnMenuSelected(59442);
    QCoreApplication::processEvents();
    EXPECT_FALSE(note.Panels()->isCropMode());
    const Orvi::Rect still = photo->GetCropRect();
    EXPECT_EQ(still.left, 100);
    EXPECT_EQ(still.right, 300);
    ExpectRect(photo->GetRect(), {100, 50, 300, 150});
}

TEST_F(ObjectImageCropTest, WhatCannotBeCroppedIsLeftAlone) {
    Note note = OpenNote("crop-none.kvx");
    ASSERT_NE(note.connector, nullptr);
    // No picture.
    Orvi::ObjectImage* empty = AddPhoto(note, Orvi::RectF{0, 0, 100, 100}, 0, 0);
    // Without a picture there are no pixels to keep, so the command must neither enter crop mode
    // nor touch the rect.
    SelectOnView(note, {empty});
    EXPECT_FALSE(ObjectImageCrop::cropImage(nullptr));
    note.connector->onMenuSelected(59430);
    EXPECT_FALSE(note.Panels()->isCropMode());
    ExpectRect(empty->GetRect(), {0, 0, 100, 100});
    // A stored crop past the picture counts as none: the first crop of the whole picture.
    Orvi::ObjectImage* odd = AddPhoto(note, Orvi::RectF{200, 0, 300, 100}, 40, 40);
    // From 5 to 5 the crop has no width, and its bottom of 100 lies below a picture 40 high. The
    // image accepts such values, so it is the crop command that has to disregard them.
    ASSERT_TRUE(odd->SetCropRect(Orvi::Rect{5, 0, 5, 100}));
    SelectOnView(note, {odd});
    note.connector->onMenuSelected(59430);
    EXPECT_TRUE(note.Panels()->isCropMode());
    EXPECT_TRUE(note.Panels()->isCropStateFirst());
    ExpectRect(odd->GetRect(), {200, 0, 300, 100});
}

}  // namespace

// The kept part lasts: Done, a save, the note closed and opened again, Crop shows the whole
// picture with the frame on the kept part.
TEST_F(ObjectImageCropTest, TheKeptPartSurvivesSavingAndReopening) {
    Note note = OpenNote("crop-saved.kvx");
    ASSERT_NE(note.connector, nullptr);
    Orvi::ObjectImage* photo = AddPhoto(note, Orvi::RectF{0, 0, 400, 200}, 400, 200);
    SelectOnView(note, {photo});
    note.connector->onMenuSelected(59430);
    ControlCore::ObjectPanelImageCrop* panel = CropPanel(note);
    ASSERT_NE(panel, nullptr);
    panel->OnMenuSelected(59457);
    QCoreApplication::processEvents();
    // Marks the note as changed so that there is something to save; the flag being down again
    // afterwards is the sign that the save went through.
    note.helper->setNoteChanged(true);
    note.view->OnSaveNote();
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(note.helper->isNoteChanged());
    // The note has to be closed for the reopening to read the file. After this the photo, the
    // panel and the pointers in note belong to a closed editor and are not used again.
    ASSERT_TRUE(CloseNote());

    const std::string path = data() + "/crop-saved.kvx";
    NoteOpenInfo request;
    request.folder = QString::fromStdString(data());
    request.title = QStringLiteral("crop-saved");
    // The request goes to the template before the open call. Folder and title are given apart, the
    // title without the file's extension.
    template_->SetOpenRequest(request);
    CApplicationDoc* doc = template_->OpenDocumentFile(QString::fromStdString(path));
    ASSERT_NE(doc, nullptr);
    // The fixture's frame pointer still meant the closed note, so it is set to the frame of the
    // reopened one.
    child_ = template_->GetFrameOf(doc);
    QCoreApplication::processEvents();
    Note again;
    // Open() is not used for this second opening, so the view is taken from the rig's record of
    // the latest one.
    again.view = views_->last.data();
    ASSERT_NE(again.view, nullptr);
    again.helper = again.view->GetNoteHelper();
    again.connector = CObjectPanelConnector::ForView(again.view);
    ASSERT_NE(again.connector, nullptr);
    // Exactly one object: the photo was neither lost nor stored twice, and index 0 can be taken
    // for it.
    ASSERT_EQ(again.Page()->GetObjectCount(true), 1);
    auto* reopened = static_cast<Orvi::ObjectImage*>(again.Page()->GetObject(0));
    const Orvi::Rect kept = reopened->GetCropRect();
    EXPECT_EQ(kept.left, 100);
    EXPECT_EQ(kept.top, 50);
    EXPECT_EQ(kept.right, 300);
    EXPECT_EQ(kept.bottom, 150);
    ExpectRect(reopened->GetRect(), {100, 50, 300, 150});
    SelectOnView(again, {reopened});
    again.connector->onMenuSelected(59430);
    // Worked out from what the file holds, the crop and the small rect: at one unit a pixel the
    // picture reaches from 100 - 100 = 0 to 400 again, with the frame on the part that was kept.
    ExpectRect(reopened->GetRect(), {0, 0, 400, 200});
    ASSERT_NE(again.Panels()->getCropRectInObjectManager(), nullptr);
    ExpectRect(*again.Panels()->getCropRectInObjectManager(), {100, 50, 300, 150});
}
