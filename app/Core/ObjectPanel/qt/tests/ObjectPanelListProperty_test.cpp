/*
 * Runs ObjectPanelList, the panel for a selection of several objects, through its property getters
 * and setters. Each test puts strokes, text boxes, shapes, photos or containers on the rig's page,
 * lets Panel() select them and have the generator build a panel, then calls that panel and reads
 * the stored values back from the objects. The order of the objects handed to Panel() is part of
 * the test, because several getters answer from the first or the last object that has the
 * property. A second Panel() call replaces the selection and the registered list panel, so values
 * left by an earlier step stay on the objects and later steps count on them.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "AppFont/AppFont.h"
#include "FramePanelTestRig.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelList/ObjectPanelList.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "kavel_test/ScratchPluginFolder.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviFont.h"
#include "orvi/OrviPenManager.h"
#include "orvi/String.h"

namespace {

using ControlCore::ObjectPanelList;
using frame_test::ExtraText;
using frame_test::SetExtraText;
using kavel_test::Str;
using Kind = Orvi::ObjectBase::Type;

// Serves as the pen with known size limits in the limits test and as the pen that is not
// transparent in the last property test.
constexpr const char* kInkPen = "com.velmora.mobile.sdk.pen.pen.preload.InkPen";

// Holds the makers for the objects the tests mix. Their default arguments give an object without
// the property, such as no fill or no border, so a test names only what it is about.
class ObjectPanelListPropertyTest : public frame_test::FramePanelTest {
protected:
    // The multi-selection panel over the objects, in that order.
    ObjectPanelList* Panel(std::initializer_list<Orvi::ObjectBase*> objects) {
        Select(objects);
        panel_test::Types list({});
        for (Orvi::ObjectBase* o : objects) list.values.push_back(getObjectType(o));
        list.values.push_back(0);  // two or more types always give the list panel
        // The addresses of the vector's elements are handed over, so this must run after the last
        // push_back: growing the vector later would move the elements and leave the list with
        // stale pointers.
        for (int& v : list.values) list.list.Add(&v);
        Orvi::OrviControlBase* panel =
            generator_->onCreatePanel(&list.list, nullptr, 0, panels_.get(), &manager_);
        if (panel) panels_->setListObjectPanel(panel);
        // The cast also checks the generator's choice: a panel of any other class becomes nullptr
        // here and fails the expectation.
        auto* out = dynamic_cast<ObjectPanelList*>(panel);
        EXPECT_NE(out, nullptr);
        if (out) {
            Orvi::ObjectList selected;
            EXPECT_TRUE(selected.Construct());
            for (Orvi::ObjectBase* o : objects) selected.Add(o);
            out->SetControlObject(&selected);
        }
        return out;
    }
    // A background of 0 counts as no fill in getFill(), and a border of 0 is a line of no width.
    Orvi::ObjectTextBox* Text(uint32_t background = 0, float border = 0) {
        auto* box =
            static_cast<Orvi::ObjectTextBox*>(Add(Kind::TYPE_TEXT_BOX, 2, {10, 10, 90, 40}));
        box->SetBackgroundColor(background);
        box->SetLineBorderWidth(border);
        return box;
    }
    // With pen null the stroke keeps the name it was made with, which the limits test uses as a
    // pen without known limits. The colour is ARGB, opaque black by default.
    Orvi::ObjectStroke* PenStroke(const char* pen, float size, uint32_t color = 0xFF000000u) {
        auto* stroke = static_cast<Orvi::ObjectStroke*>(AddStroke(20, 20));
        if (pen) {
            EXPECT_TRUE(stroke->SetPenName(Str(pen).get()));
        }
        EXPECT_TRUE(stroke->SetPenSize(size));
        EXPECT_TRUE(stroke->SetColor(color));
        return stroke;
    }
    // A detached stroke for a container.
    Orvi::ObjectStroke* LooseStroke(uint32_t color = 0xFF000000u) {
        // Unlike PenStroke(), this does not add the stroke to the page, so it can become a child
        // of Container(). The loop gives it the points (0,0), (5,4), (10,8) and (15,12).
        auto* stroke = new Orvi::ObjectStroke;
        EXPECT_TRUE(stroke->Construct());
        for (int i = 0; i < 4; ++i) stroke->AddPoint({5.0f * i, 4.0f * i}, 1, i);
        EXPECT_TRUE(stroke->SetPenSize(1));
        EXPECT_TRUE(stroke->SetColor(color));
        return stroke;
    }
    Orvi::ObjectImage* Photo(int borderType = 0) {
        auto* image =
            static_cast<Orvi::ObjectImage*>(Add(Kind::TYPE_IMAGE, 1, {100, 100, 160, 150}));
        // The type is taken as an int so that tests can list raw values such as 0, 1 and 4.
        image->SetBorderType(static_cast<Orvi::ObjectImage::BorderType>(borderType));
        return image;
    }
    Orvi::ObjectBase* Shape(const char* fill = nullptr) {
        // A shape is an image of type 7 that names a shape file in its extra data. Its fill is
        // text in the Oor data, "#" and then ARGB in hex, and the key stays unset when fill is
        // null, which getFill() treats as a missing fill.
        Orvi::ObjectBase* shape = Add(Kind::TYPE_IMAGE, 7, {200, 50, 260, 110});
        shape->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE),
                                  Str("panel_shape_icon_02_01_normal.html").get());
        if (fill) {
            EXPECT_TRUE(shape->SetOorDataString(Str("fillColor").get(), Str(fill).get()));
        }
        return shape;
    }
    // A photo frame: picture, mask and frame image.
    Orvi::ObjectContainer* Frame() {
        return Container(10, {Image(nullptr, {0, 0, 50, 50}), Image(nullptr, {0, 0, 50, 50}),
                              Image(nullptr, {0, 0, 50, 50})});
    }
    // The cast is unchecked, so i must point at an image child. In a Frame(), 0 is the picture
    // that carries the border and 2 is the frame image drawn with it.
    static Orvi::ObjectImage* ImageChild(Orvi::ObjectContainer* c, int i) {
        return static_cast<Orvi::ObjectImage*>(c->GetObjectList()->Get(i));
    }
    float Ratio() {
        const float r = ObjectUtil::getPageWidthRatio(&note_);
        EXPECT_GT(r, 0);
        return r;
    }
};

TEST_F(ObjectPanelListPropertyTest, TheFirstObjectWithALineGivesTheLineSize) {
    Orvi::ObjectStroke* stroke = PenStroke(nullptr, 3);
    Orvi::ObjectTextBox* box = Text(0, 7);
    // The same two objects in both orders: 3 from the stroke when it leads, 7 from the box when it
    // leads.
    EXPECT_FLOAT_EQ(Panel({stroke, box})->getStrokeSize(), 3);
    EXPECT_FLOAT_EQ(Panel({box, stroke})->getStrokeSize(), 7);
    Orvi::ObjectBase* shape = Shape();
    // A shape keeps its line width in thousandths, so 2500 reads as 2.5.
    shape->SetOorDataInt(Str("strokeWeight").get(), 2500);
    EXPECT_FLOAT_EQ(Panel({shape, stroke})->getStrokeSize(), 2.5f);
    // Photos take no part in the line size, and -1 says that no object had one.
    EXPECT_FLOAT_EQ(Panel({Photo(), Photo()})->getStrokeSize(), -1);
}

TEST_F(ObjectPanelListPropertyTest, LimitsOfTheLineSize) {
    // The static makes this run once per process. RTLD_NOW binds all symbols at the call, so a
    // missing one shows up in the assertion below, and RTLD_NODELETE keeps the library mapped for
    // the rest of the run.
    static void* engine =
        dlopen(KAVEL_BINARY_DIR "/lib/libOrviengine.so", RTLD_NOW | RTLD_NODELETE);
    ASSERT_NE(engine, nullptr) << dlerror();
    kavel_test::ScratchPluginFolder folder{kavel_test::ScratchPluginFolder::kListUnchanged};
    folder.Copy(std::string(KAVEL_BINARY_DIR) + "/lib/libOrviInkPen.so", "OrviInkPen");
    // The plug-in is copied before the limits are asked for. The two assertions guard the rest of
    // the test, since the expected values are all built from min and max.
    const float min = ObjectUtil::getPenMinSize(Canvas()->getView(), Str(kInkPen).get());
    const float max = ObjectUtil::getPenMaxSize(Canvas()->getView(), Str(kInkPen).get());
    ASSERT_GT(min, 0);
    ASSERT_GT(max, min);
    Orvi::ObjectStroke* ink = PenStroke(kInkPen, 1);
    Orvi::ObjectStroke* unknown = PenStroke(nullptr, 1);

    // The panel works in tenths of the pen's unit, hence min * 10. The smallest minimum of the
    // selection wins: a text box brings 0, a shape brings 10.
    EXPECT_FLOAT_EQ(Panel({Text(), ink})->getMinStrokeSize(), 0);
    EXPECT_FLOAT_EQ(Panel({Shape(), ink})->getMinStrokeSize(), std::min(10.0f, min * 10));
    EXPECT_FLOAT_EQ(Panel({ink, unknown})->getMinStrokeSize(), min * 10);
    EXPECT_FLOAT_EQ(Panel({ink, unknown})->getMaxStrokeSize(), max * 10);
    // The maximum goes the other way, to the largest: the text box's 100 or the pen's own,
    // whichever is greater.
    EXPECT_FLOAT_EQ(Panel({Text(), ink})->getMaxStrokeSize(), std::max(100.0f, max * 10));
    // A pen whose limits cannot be had takes no part.
    EXPECT_FLOAT_EQ(Panel({unknown, Photo()})->getMinStrokeSize(), 500);
    // With nobody to give limits the minimum reads 500 and the maximum -1, so a minimum above the
    // maximum means there is no range.
    EXPECT_FLOAT_EQ(Panel({unknown, Photo()})->getMaxStrokeSize(), -1);
    EXPECT_FLOAT_EQ(Panel({Photo(), Photo()})->getMaxStrokeSize(), -1);

    // A stroke is clamped to its own pen's range, the others are not.
    const float r = 2.5f;
    // The request lies 50 above the ink pen's maximum. The cast drops a fraction of max * 10,
    // while the expectation for the other stroke does not, so the two agree only when max * 10 is
    // a whole number.
    Panel({ink, unknown})->setStrokeSize(static_cast<int>(max * 10) + 50, r);
    EXPECT_FLOAT_EQ(ink->GetPenSize(), ObjectUtil::scaleLineWidth(r, max * 10));
    EXPECT_FLOAT_EQ(unknown->GetPenSize(), ObjectUtil::scaleLineWidth(r, max * 10 + 50));
}

TEST_F(ObjectPanelListPropertyTest, SizeFiftyAtRatioTwoAndAHalf) {
    Orvi::ObjectTextBox* box = Text();
    Orvi::ObjectBase* shape = Shape();
    Orvi::ObjectStroke* stroke = PenStroke(nullptr, 1);
    // Sizes come in tenths and are multiplied by the ratio: 50 * 2.5 / 10 = 12.5. The box and the
    // stroke store that number, the shape stores it in thousandths as 12500.
    Panel({box, shape, stroke})->setStrokeSize(50, 2.5f);
    EXPECT_FLOAT_EQ(box->GetLineBorderWidth(), 12.5f);
    // Giving a text box a line size also turns its border on, as type 1.
    EXPECT_EQ(static_cast<int>(box->GetBorderType()), 1);
    EXPECT_EQ(shape->GetOorDataInt(Str("strokeWeight").get()), 12500);
    EXPECT_FLOAT_EQ(stroke->GetPenSize(), 12.5f);
    // Out of range for a text box and a shape: 0..100 and 10..100.
    Panel({box, shape})->setStrokeSize(500, 2.5f);
    // 500 is cut to 100 for both, and 100 * 2.5 / 10 = 25.
    EXPECT_FLOAT_EQ(box->GetLineBorderWidth(), 25);
    EXPECT_EQ(shape->GetOorDataInt(Str("strokeWeight").get()), 25000);
    Panel({box, shape})->setStrokeSize(2, 2.5f);
    // The shape raises 2 to its minimum of 10, which gives 2.5 or 2500 thousandths. The box has no
    // such floor and takes 2 * 2.5 / 10 = 0.5, the value the loop below expects to find untouched.
    EXPECT_EQ(shape->GetOorDataInt(Str("strokeWeight").get()), 2500);
    // Sizes of 0 or less are refused.
    for (int size : {0, -5}) {
        Panel({box, stroke})->setStrokeSize(size, 2.5f);
        EXPECT_FLOAT_EQ(box->GetLineBorderWidth(), 0.5f);
        // The stroke was not in the two selections before this loop, so it still has the 12.5 of
        // the first call.
        EXPECT_FLOAT_EQ(stroke->GetPenSize(), 12.5f);
    }
}

TEST_F(ObjectPanelListPropertyTest, AContainersStrokesGetOneSizeAndTheFullColour) {
    // The first child is half transparent, to show that its alpha does not survive
    // setStrokeColor() below.
    Orvi::ObjectContainer* group =
        Container(0, {LooseStroke(0x80000000u), LooseStroke(), LooseStroke()});
    Orvi::ObjectStroke* alone = PenStroke(nullptr, 1, 0x80000000u);
    ObjectPanelList* panel = Panel({group, alone});
    // Each child is reached and gets the same width, 30 * 2 / 10 = 6.
    panel->setStrokeSize(30, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(
            static_cast<Orvi::ObjectStroke*>(group->GetObjectList()->Get(i))->GetPenSize(), 6);
    // The alpha passed is 00 on purpose. A stroke of its own keeps its alpha, so 80 stays in front
    // of 112233, while a container's strokes take all four bytes and end with alpha 00.
    panel->setStrokeColor(0x00112233);
    EXPECT_EQ(alone->GetColor(), 0x80112233u);
    EXPECT_EQ(static_cast<Orvi::ObjectStroke*>(group->GetObjectList()->Get(0))->GetColor(),
              0x00112233u);
    // The container's first stroke answers, the scan goes on to the later stroke.
    EXPECT_EQ(static_cast<uint32_t>(panel->getStrokeColor()), 0x80112233u);
    // Without the single stroke the container's first child is the only one to answer.
    EXPECT_EQ(static_cast<uint32_t>(Panel({group, Photo()})->getStrokeColor()), 0x00112233u);
}

TEST_F(ObjectPanelListPropertyTest, FillIsTheLastOneUnlessOneIsMissing) {
    // Colours with a high alpha do not fit a positive int, so the getter's int is cast back before
    // it is compared.
    EXPECT_EQ(static_cast<uint32_t>(Panel({Text(0xFFFF0000u), Text(0xFF00FF00u)})->getFill()),
              0xFF00FF00u);
    // One box without a fill makes the answer 0 wherever it stands, as the swapped order in the
    // next check shows.
    EXPECT_EQ(Panel({Text(0xFFFF0000u), Text(0)})->getFill(), 0);
    EXPECT_EQ(Panel({Text(0), Text(0xFFFF0000u)})->getFill(), 0);
    // A shape without a "fillColor" entry counts as a missing fill, just like a background of 0.
    EXPECT_EQ(Panel({Text(0xFFFF0000u), Shape()})->getFill(), 0);
    EXPECT_EQ(static_cast<uint32_t>(Panel({Text(0xFFFF0000u), Shape("#ff0000ff")})->getFill()),
              0xFF0000FFu);
    // A "#" with no digits after it is no colour and also reads as 0.
    EXPECT_EQ(Panel({Shape("#"), Photo()})->getFill(), 0);
    EXPECT_EQ(Panel({Photo(), Photo()})->getFill(), 0);

    Orvi::ObjectTextBox* box = Text(0xFFFF0000u);
    Orvi::ObjectBase* shape = Shape("#ff000000");
    // One value ends in two forms: a number on the box, and on the shape lower-case hex text with
    // alpha first, here "#ff00ff00".
    Panel({box, shape})->setFill(static_cast<int>(0xFF00FF00u));
    EXPECT_EQ(box->GetBackgroundColor(), 0xFF00FF00u);
    EXPECT_EQ(ExtraText(shape, "fillColor"), "");  // Oor data, not extra data
    std::string fill;
    Orvi::ToUtf8(shape->GetOorDataString(Str("fillColor").get()), fill);
    EXPECT_EQ(fill, "#ff00ff00");
}

TEST_F(ObjectPanelListPropertyTest, BorderTypeReportsDisagreement) {
    struct Case {
        std::vector<int> types;
        int expected;
    };
    // The cases fit one rule: zeros before the first typed photo are passed over, and after it any
    // other type turns the answer into 0. So {0, 4} gives 4, but {1, 0} and {1, 4} give 0.
    for (const Case& c : {Case{{0, 1, 1}, 1}, Case{{1, 0}, 0}, Case{{1, 4}, 0}, Case{{0, 0}, 0},
                          Case{{4, 4}, 4}, Case{{0, 4}, 4}}) {
        std::vector<Orvi::ObjectBase*> photos;
        for (int t : c.types) photos.push_back(Photo(t));
        // An initializer list cannot be built from a vector at run time, so the two lengths are
        // spelled out. A case must have two or three types.
        ObjectPanelList* panel = photos.size() == 2 ? Panel({photos[0], photos[1]})
                                                    : Panel({photos[0], photos[1], photos[2]});
        EXPECT_EQ(panel->getBorderType(), c.expected) << c.types.size() << " " << c.types[0];
    }
}

TEST_F(ObjectPanelListPropertyTest, TextStyleBitsComeAndGoWhole) {
    Orvi::ObjectTextBox* both = Text();
    Orvi::ObjectTextBox* bold = Text();
    both->SetTextStyle(3);
    bold->SetTextStyle(1);
    ObjectPanelList* panel = Panel({both, bold, Photo()});
    // Bits are taken away only from a box that has all of them. The first box has 3 and drops to
    // 0, the second has only bit 1 of the 3 and stays at 1.
    panel->setTextStyle(3, false);
    EXPECT_EQ(both->GetTextStyle(), 0);
    EXPECT_EQ(bold->GetTextStyle(), 1);
    // Setting needs no such match and is a plain or: 0 | 6 = 6 and 1 | 6 = 7.
    panel->setTextStyle(6, true);
    EXPECT_EQ(both->GetTextStyle(), 6);
    EXPECT_EQ(bold->GetTextStyle(), 7);
    EXPECT_EQ(panel->getTextStyle(), 6);
    // -1 cannot be mistaken for a style, since a box with no bits set reads as 0.
    EXPECT_EQ(Panel({Photo(), Photo()})->getTextStyle(), -1);
}

TEST_F(ObjectPanelListPropertyTest, TextSizeAndSpacingRefuseWhatIsNoSize) {
    Orvi::ObjectTextBox* box = Text();
    ObjectPanelList* panel = Panel({Photo(), box});
    panel->setTextSize(24);
    EXPECT_FLOAT_EQ(panel->getTextSize(), 24);
    // NaN compares false with everything and infinity is greater than 0, so neither is caught by a
    // test for sizes of 0 or less alone.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), 0.0f, -5.0f,
                      std::numeric_limits<float>::infinity()}) {
        panel->setTextSize(bad);
        panel->setTextLineSpacing(bad, 1);
    }
    EXPECT_FLOAT_EQ(box->GetFontSize(), 24);
    EXPECT_FLOAT_EQ(Panel({Photo(), Photo()})->getTextSize(), -1);
    EXPECT_FLOAT_EQ(Panel({Photo(), Photo()})->getTextLineSpacing(), -1);
    EXPECT_EQ(Panel({Photo(), Photo()})->getTextLineSpacingMode(), -1);
}

TEST_F(ObjectPanelListPropertyTest, APhotoFramesBorderAndItsFrameImage) {
    Orvi::ObjectContainer* frame = Frame();
    Orvi::ObjectImage* picture = ImageChild(frame, 0);
    Orvi::ObjectImage* look = ImageChild(frame, 2);
    // An image border needs both parts: border type 4 on the picture and the index as text in
    // "imageBorder".
    picture->SetBorderType(static_cast<Orvi::ObjectImage::BorderType>(4));
    SetExtraText(picture, "imageBorder", "3");
    ObjectPanelList* panel = Panel({frame, Text()});
    EXPECT_EQ(panel->getImageBorder(), 3);
    // A line border replaces the image border: the type becomes 1, the index reads -1, the width
    // is stored as 20 * 2 / 10 = 4, and the frame image is hidden.
    panel->setBorderWidth(20, 2);
    EXPECT_EQ(panel->getImageBorder(), -1);
    EXPECT_EQ(static_cast<int>(picture->GetBorderType()), 1);
    // The getter takes no ratio and hands out the stored width, so this is 4 and not the 20 that
    // was set.
    EXPECT_FLOAT_EQ(panel->getBorderWidth(), 4);
    EXPECT_FALSE(look->IsVisible());
    // A width of 0 means no line border, so the frame image comes back.
    panel->setBorderWidth(0, 2);
    EXPECT_TRUE(look->IsVisible());
    panel->setBorderColor(static_cast<int>(0xFF00FF00u));
    EXPECT_EQ(static_cast<uint32_t>(panel->getBorderColor()), 0xFF00FF00u);
    panel->setBorderNone();
    EXPECT_EQ(static_cast<int>(picture->GetBorderType()), 0);
    // The index text is emptied along with the type, so no old index is left behind on the
    // picture.
    EXPECT_EQ(ExtraText(picture, "imageBorder"), "");
    EXPECT_TRUE(look->IsVisible());
}

TEST_F(ObjectPanelListPropertyTest, ImageBorderIndexesFromNotes) {
    struct Case {
        const char* text;
        int expected;
    };
    // Leading blanks are skipped and reading stops at the first character that is no digit. Text
    // without a number, a number past the int range and a missing entry give 0, and a negative one
    // is kept.
    for (const Case& c : {Case{"7", 7}, Case{" 12x", 12}, Case{"-", 0}, Case{"x1", 0},
                          Case{"99999999999", 0}, Case{"-1", -1}, Case{nullptr, 0}}) {
        Orvi::ObjectImage* photo = Photo(4);
        if (c.text) SetExtraText(photo, "imageBorder", c.text);
        EXPECT_EQ(Panel({photo, Text()})->getImageBorder(), c.expected) << (c.text ? c.text : "-");
    }
    // With no image in the selection the answer is -1, which differs from the 0 of a photo whose
    // text cannot be read.
    EXPECT_EQ(Panel({Text(), Text()})->getImageBorder(), -1);
}

TEST_F(ObjectPanelListPropertyTest, OnlyStrokesCountForTheTransparentPen) {
    const Orvi::OrviPenManager::PenNames names;
    std::string magic;
    Orvi::ToUtf8(&names.MagicPen, magic);
    // Objects that are not strokes are passed over, so a selection without any stroke answers
    // true.
    EXPECT_TRUE(Panel({Photo(), Text()})->isAllTransparentPen());
    EXPECT_TRUE(Panel({PenStroke(magic.c_str(), 1), Photo()})->isAllTransparentPen());
    EXPECT_FALSE(
        Panel({PenStroke(magic.c_str(), 1), PenStroke(kInkPen, 1)})->isAllTransparentPen());
    // A stroke that was never given a pen name does not count as transparent, and one such stroke
    // is enough for false.
    EXPECT_FALSE(Panel({PenStroke(nullptr, 1), Photo()})->isAllTransparentPen());
}

class ObjectPanelListFontTest : public ObjectPanelListPropertyTest {
protected:
    void TearDown() override {
        // The font folders are static state that outlives the test. They are cleared first and the
        // table is then rebuilt, so that later tests do not look into this test's scratch folder.
        Orvi::OrviFont::SetSdkFontFolder(nullptr);
        Orvi::OrviFont::SetApplicationFontFolder(nullptr);
        AppFont::construct();
        ObjectPanelListPropertyTest::TearDown();
    }
    // The program's font table over a scratch folder holding Courier New (a DejaVu file under
    // the SDK's file name).
    void UseFonts() {
        namespace fs = std::filesystem;
        const fs::path sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        ASSERT_TRUE(fs::exists(sans)) << "the tests read the DejaVu fonts of fonts-dejavu-core";
        const std::string sdk = fonts_.path() + "/OrviFonts";
        // The folders and the copied file must exist before the two setters and construct(), which
        // builds the table from them.
        fs::create_directories(sdk);
        fs::create_directories(fonts_.path() + "/fonts");
        fs::copy_file(sans, sdk + "/Cour.ttf");
        Orvi::OrviFont::SetSdkFontFolder(sdk.c_str());
        Orvi::OrviFont::SetApplicationFontFolder((fonts_.path() + "/fonts").c_str());
        AppFont::construct();
    }
    static std::string Utf8(const Orvi::String* s) {
        std::string out;
        if (s) Orvi::ToUtf8(s, out);
        return out;
    }
    // Being a member, the folder lasts through the test body and TearDown().
    kavel_test::TempDir fonts_;
};

TEST_F(ObjectPanelListFontTest, FontsByFamilyOverEveryBox) {
    UseFonts();
    Orvi::ObjectTextBox* a = Text();
    Orvi::ObjectTextBox* b = Text();
    ObjectPanelList* panel = Panel({Photo(), a, b});
    EXPECT_EQ(panel->getTextFont(), nullptr);  // no font yet
    panel->setTextFont(Str("Courier New").get());
    // The box stores "Cour", the name of the font file without its ending, and the getter turns it
    // back into the family name.
    EXPECT_EQ(Utf8(a->GetFont()), "Cour");
    EXPECT_EQ(Utf8(b->GetFont()), "Cour");
    EXPECT_EQ(Utf8(panel->getTextFont()), "Courier New");
    // The manager asks the list panel while no text panel is active.
    QString family;
    ASSERT_TRUE(panels_->getTextFontName(family));
    EXPECT_EQ(family, "Courier New");
    ASSERT_NE(panels_->getFontList(), nullptr);
    // The pointers are compared, so the manager must hand out the program's own list and not a
    // copy.
    EXPECT_EQ(panels_->getFontList(), AppFont::getFontList());
    for (const std::string& name :
         {std::string("Unknown Sans"), std::string(""), std::string(10 * 1024, 'n')}) {
        panel->setTextFont(Str(name).get());
        // An unknown, an empty and a 10 KB name are all refused and leave the font as it was.
        EXPECT_EQ(Utf8(a->GetFont()), "Cour");
    }
    // A font the table has no name for reads as stored.
    ASSERT_TRUE(a->SetFont(Str("Nowhere").get()));
    // The name was set on the object itself, past the panel's check. The first text box answers,
    // although the second one still has "Cour".
    EXPECT_EQ(Utf8(panel->getTextFont()), "Nowhere");
    EXPECT_EQ(Panel({Photo(), Photo()})->getTextFont(), nullptr);
}

}  // namespace
