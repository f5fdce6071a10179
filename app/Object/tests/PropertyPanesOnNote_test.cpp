// The Font, Paragraph, Size and Effect panes on a real note: the property window that the
// Properties command opens over the note's panel manager restyles a selected text box (size, bold,
// spacing), sizes it in centimetres, and gives a selected picture a sketch effect with its six
// previews and takes it away again.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/ComboBoxEdit.h"
#include "ConnectorNoteTestRig.h"
#include "EditorTestRig.h"
#include "Note/NoteTextObjectConnector.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/ObjectPanelConnector.h"
#include "Object/PropertyFont.h"
#include "Object/PropertyMain.h"
#include "Object/PropertyParagraph.h"
#include "Object/PropertySize.h"
#include "Object/PropertySketch.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "SelectOnNote.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlBase.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using editor_test::EditorTest;
using kavel_test::Str;
using Kind = Orvi::ObjectBase::Type;
using G = CObjectPropertyMain;

// Each test opens a note, appends one object, selects it and then works the panes inside
// Properties. The window runner and the text lookup are static hooks shared by the whole process,
// so the fixture resets them around each test. The steps act on the real object, which the test
// then reads directly.
class PropertyPanesOnNoteTest : public object_test::ConnectorNoteTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        CNoteTextObjectConnector::SetLookup({});
    }
    void TearDown() override {
        CObjectPanelConnector::SetPropertyWindowRunner(nullptr);
        CNoteTextObjectConnector::SetLookup({});
        EditorTest::TearDown();
    }
    // An ASSERT that fails here leaves only this helper, and the calling test goes on. The control
    // must exist because the menu command that follows works on the selection.
    void SelectOnView(std::initializer_list<Orvi::ObjectBase*> objects) {
        ASSERT_TRUE(note_test::SelectOnNote(note_, objects));
        ASSERT_NE(note_->getCanvasHelper()->getControl(), nullptr);
    }
    // Picks Properties on the selection's menu; the window runs the steps instead of its loop.
    void Properties(std::function<void(CObjectPropertyMain&)> steps) {
        // The steps hold the real checks, and if the command opened no window they would be
        // skipped without a failure. This flag turns that case into one.
        bool ran = false;
        CObjectPanelConnector::SetPropertyWindowRunner([&](CObjectPropertyMain& window) {
            // The runner stands in for the window's own loop, so it initialises the dialog itself,
            // before the steps ask for panes.
            window.OnInitDialog();
            ran = true;
            steps(window);
        });
        connector_->onMenuSelected(59403);
        // The runner refers to locals of this call, so it must not stay installed after the call
        // returns.
        CObjectPanelConnector::SetPropertyWindowRunner(nullptr);
        EXPECT_TRUE(ran);
    }
    // The first pixel word of the object's picture.
    static uint32_t FirstPixel(const Orvi::ObjectImage* image) {
        // GetImage is paired with ReleaseImage, and the word is copied out before the release. An
        // object without a picture gives 0.
        const Orvi::Bitmap* picture = image->GetImage();
        uint32_t word = 0;
        if (picture && picture->GetBuffer()) std::memcpy(&word, picture->GetBuffer(), 4);
        if (picture) image->ReleaseImage();
        return word;
    }
};

TEST_F(PropertyPanesOnNoteTest, TheTextBoxTakesSizeStyleSpacingAndWidth) {
    ASSERT_TRUE(OpenNote("text.kvx"));
    auto* box = static_cast<Orvi::ObjectTextBox*>(Orvi::PageDoc::CreateObject(Kind::TYPE_TEXT_BOX));
    ASSERT_TRUE(setObjectType(box, 17));
    box->SetRect({100, 100, 400, 200}, true);
    ASSERT_TRUE(box->SetText(Str("Kavel").get()));
    ASSERT_TRUE(Page()->AppendObject(box));
    SelectOnView({box});
    Properties([&](CObjectPropertyMain& w) {
        CObjectPropertyMain* window = &w;
        EXPECT_EQ(window->propertyMask() & 0x301u, 0x301u);
        const float density = window->getDensity();

        auto* font = static_cast<CObjectPropertyFont*>(window->pane(G::kGroupFont));
        ASSERT_NE(font, nullptr);
        // The object stores density units, not points, cut to a whole number: at a density of
        // 1.33, 24 points are 31.92 and stored as 31.
        font->sizeBox()->SelectIndex(14);  // "24"
        EXPECT_FLOAT_EQ(box->GetFontSize(), static_cast<float>(static_cast<int>(24 * density)));
        font->boldBox()->click();
        EXPECT_EQ(box->GetTextStyle() & 1, 1);

        auto* paragraph = static_cast<CObjectPropertyParagraph*>(window->pane(G::kGroupParagraph));
        ASSERT_NE(paragraph, nullptr);
        // The mode comes first because the row's meaning depends on it: row 14 is "1.5" among the
        // multiples but "15" in the fixed list.
        paragraph->multipleButton()->click();
        paragraph->spacingBox()->SelectIndex(14);  // "1.5"
        EXPECT_EQ(box->GetTextLineSpacingType(), 1);
        EXPECT_FLOAT_EQ(box->GetTextLineSpacing(), 1.5f);

        auto* size = static_cast<CObjectPropertySize*>(window->pane(G::kGroupSize));
        ASSERT_NE(size, nullptr);
        ASSERT_TRUE(size->widthBox()->isEnabled());
        // Setting the text alone applies nothing; the entry takes effect when the box is left,
        // which the next call stands for.
        size->widthBox()->setText(QStringLiteral("10.00"));
        size->OnWidthLeft();
        EXPECT_EQ(size->widthBox()->text(), "10.00");
        const double pageWidth = connector_->getPanelManager()->getObjectManager()->getNoteWidth();
        // The page width corresponds to 2100 hundredths of a centimetre. On a page of 1080 units,
        // 10.00 cm would be 1000 / (2100 / 1080), about 514.3 units; one unit of tolerance covers
        // rounding.
        EXPECT_NEAR(box->GetRect().right - box->GetRect().left, 10.00 * 100 / (2100 / pageWidth),
                    1.0);
    });
}

TEST_F(PropertyPanesOnNoteTest, APictureTakesTheSketchAndLosesItAgain) {
    ASSERT_TRUE(OpenNote("picture.kvx"));
    auto* image = static_cast<Orvi::ObjectImage*>(Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE));
    ASSERT_TRUE(setObjectType(image, 2));
    image->SetRect({100, 100, 420, 340}, true);
    std::vector<uint32_t> words(size_t(320) * 240);
    // The multiplier scatters the colours so that neighbouring pixels differ and a sketch has
    // edges to find, while each run gets the same picture. The alpha is full throughout.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = 0xFF000000u | static_cast<uint32_t>((i * 2654435761u) & 0xFFFFFFu);
    const Orvi::Bitmap* picture =
        Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(words.data()), 320, 240,
                                          320 * 4, Orvi::Bitmap::FORMAT_ARGB32, true);
    ASSERT_TRUE(image->SetImage(picture));
    Orvi::BitmapFactory::DestroyBitmap(picture);
    ASSERT_TRUE(Page()->AppendObject(image));
    SelectOnView({image});
    // Taken before the window opens, so it is the reference both for the change and for the
    // return.
    const uint32_t before = FirstPixel(image);

    Properties([&](CObjectPropertyMain& w) {
        CObjectPropertyMain* window = &w;
        auto* sketch = static_cast<CObjectPropertySketch*>(window->pane(G::kGroupEffect));
        ASSERT_NE(sketch, nullptr);
        sketch->effectButton()->click();
        // Waiting also processes events, which the previews need to reach the list. Six items
        // alone are not enough: the run must have ended too.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return sketch->effectList()->count() == 6 && !sketch->previewRunning(); },
            60000));
        for (int i = 0; i < 6; ++i)
            EXPECT_FALSE(sketch->effectList()->item(i)->icon().isNull()) << i;
        // Choosing a row applies the effect at once, without a confirming step.
        sketch->effectList()->setCurrentRow(4);  // "Pencil sketch"
        EXPECT_NE(FirstPixel(image), before);
        // The pixel must return exactly, which a sketch could not be reversed into; the picture
        // from before the effect has to be put back.
        sketch->noEffectButton()->click();
        EXPECT_EQ(FirstPixel(image), before);
    });
}

}  // namespace
