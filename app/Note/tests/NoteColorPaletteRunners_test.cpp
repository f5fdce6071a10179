// The colour pop-up as the Toolbox installs it for the selection and text forms: a colour, a
// "No fill" and a width chosen in the pop-up while it runs reach the form and, through it, the
// selected objects of a real note (through its own panel connector) or the canvas's text setting;
// the pop-up is gone when the press returns.

#include "Note/NoteColorPaletteRunners.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/ColorButton.h"
#include "Note/NoteColorPalette.h"
#include "Note/NoteColorPaletteDlg.h"
#include "Note/NoteObjectPanelConnector.h"
#include "Note/NoteTextObjectConnector.h"
#include "Note/NoteToolFormSelection.h"
#include "Note/NoteToolFormText.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/ObjectPanelConnector.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "SelectOnNote.h"
#include "SliderDrag.h"
#include "ToolPaneTestRig.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviPenManager.h"
#include "orvi/PageDoc.h"

namespace {

using tool_pane_test::ToolPaneTest;

using Kind = Orvi::ObjectBase::Type;
using kavel_test::Str;

// What the test saw of the pop-up while it ran.
struct Seen {
    bool opened = false;
    // The pop-up is a top-level window, so its pos() is in screen coordinates and can be compared
    // directly with what Below() returns.
    QPoint at;
    bool noFill = false;
    bool slider = false;
    // This and the three numbers below are filled in only when the slider is shown. Their defaults
    // otherwise say nothing about the pop-up.
    bool sliderEnabled = false;
    int sliderMin = 0;
    int sliderMax = 0;
    int sliderValue = 0;
};

// Only a visible pop-up counts, so one that was hidden but still exists is passed over. Null means
// that none is showing at this moment.
CNoteColorPaletteDlg* OpenPopup() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* popup = qobject_cast<CNoteColorPaletteDlg*>(w);
        if (popup != nullptr && popup->isVisible()) return popup;
    }
    return nullptr;
}

// Unlike OpenPopup() this also counts hidden pop-ups and those with a parent, so a dialog that was
// merely hidden and never destroyed is still found.
int PopupsLeft() {
    int count = 0;
    for (QWidget* w : QApplication::allWidgets()) {
        if (qobject_cast<CNoteColorPaletteDlg*>(w) != nullptr) ++count;
    }
    return count;
}

// The swatch word of the pop-up's first page as the pop-up reports it.
unsigned SwatchWord(int index) {
    // The OR sets the alpha byte to full and leaves the colour bytes alone: an entry 0x00123456
    // becomes 0xFF123456. Table and pop-up words can then be compared.
    return CNoteColorPalette::kColorTable[1][index] | 0xFF000000u;
}

int ArgbOf(unsigned word) {
    // Expected colours go through the selection form's own conversion. The text form has its own,
    // WordToArgb, and its tests use that one instead.
    return CNoteToolFormSelection::ArgbFromPaletteWord(word);
}

// The custom colour and the connector lookup are reached through static functions and so outlive a
// single test. Both SetUp and TearDown therefore reset them, which keeps the tests independent of
// their order.
class ColorPaletteRunnersTest : public ToolPaneTest {
protected:
    void SetUp() override {
        // The flag is set ahead of the base class's SetUp so that it already holds while the rig
        // is being built.
        keepPalettePopup_ = true;
        ToolPaneTest::SetUp();
        CNoteColorPaletteDlg::ResetCustomColor();
        // The program's lookups of the active note's connector.
        CObjectPanelConnector::Install();
        view_ = Open("palette.kvx", 1);
        ASSERT_NE(view_, nullptr);
        connector_ = CObjectPanelConnector::ForView(view_);
        ASSERT_NE(connector_, nullptr);
    }
    void TearDown() override {
        // One test empties the connector lookup while its pop-up runs. Installing again here keeps
        // that from leaking into whichever test comes next.
        CObjectPanelConnector::Install();
        CNoteColorPaletteDlg::ResetCustomColor();
        ToolPaneTest::TearDown();
    }
    Orvi::PageDoc* Page() const { return view_->GetNoteHelper()->getCurrentPageDoc(); }
    Orvi::ObjectBase* Add(Kind kind, int type, Orvi::RectF rect) {
        return note_test::AddToPage(Page(), kind, type, rect);
    }
    // A 60 by 60 image object at height 300, dressed up as a panel shape. Its fill starts as
    // opaque white, which is not 0, so a later fill of 0 can only come from a change.
    Orvi::ObjectBase* Shape(float x) {
        Orvi::ObjectBase* shape = Add(Kind::TYPE_IMAGE, 7, {x, 300, x + 60, 360});
        shape->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE),
                                  Str("panel_shape_icon_02_01_normal.html").get());
        EXPECT_TRUE(shape->SetOorDataString(Str("strokeColor").get(), Str("#ff0000ff").get()));
        EXPECT_TRUE(shape->SetOorDataString(Str("fillColor").get(), Str("#ffffffff").get()));
        shape->SetOorDataInt(Str("strokeWeight").get(), 4000);
        return shape;
    }
    // An ink stroke 3 page units wide (10 tenths at the page's ratio of 3).
    Orvi::ObjectStroke* Stroke(float y) {
        const Orvi::OrviPenManager::PenNames pens;
        auto* stroke = new Orvi::ObjectStroke;
        EXPECT_TRUE(stroke->Construct());
        // Six points on a straight slant, from (100, y) to (130, y + 15). Strokes at y = 100 and y
        // = 200 therefore don't overlap.
        for (int i = 0; i < 6; ++i) stroke->AddPoint({100 + 6.0f * i, y + 3.0f * i}, 1, i);
        EXPECT_TRUE(setObjectType(stroke, 26));
        EXPECT_TRUE(stroke->SetPenName(&pens.InkPen));
        EXPECT_TRUE(stroke->SetPenSize(3.0f));
        EXPECT_TRUE(Page()->AppendObject(stroke));
        return stroke;
    }
    // Selects the objects on the view: the object layer asks the connector for their panel.
    void Select(const std::vector<Orvi::ObjectBase*>& objects) {
        // A failed ASSERT leaves only this function, not the test that called it, so the test goes
        // on with whatever selection there is.
        ControlCore::NoteHelper* note = view_->GetNoteHelper();
        ASSERT_TRUE(note_test::SelectOnNote(note, objects));
        ASSERT_TRUE(note->hasSelectedObject());
    }
    // Two shapes selected: the selection's fill is theirs.
    void SelectShapes() { Select({Shape(100), Shape(200)}); }
    // Presses a colour button; while the pop-up runs, notes what it shows, does what the test
    // asks and closes it.
    Seen WhileOpen(const std::function<void()>& press,
                   const std::function<void(CNoteColorPaletteDlg&)>& choose) {
        // The press is expected to block in the pop-up's own event loop, so the work on the pop-up
        // has to be queued first. The zero timer fires inside that loop, and hiding the pop-up at
        // the end lets the press return.
        Seen seen;
        QTimer::singleShot(0, qApp, [&] {
            CNoteColorPaletteDlg* popup = OpenPopup();
            // With no pop-up the lambda ends here and choose is never called. Expectations inside
            // choose are then skipped silently, which is why tests check seen.opened.
            if (popup == nullptr) return;
            seen.opened = true;
            // Everything is read before choose runs, because a drag or a click may change the
            // values the pop-up opened with.
            seen.at = popup->pos();
            seen.noFill = popup->GetNoFill() != nullptr && !popup->GetNoFill()->isHidden();
            CNoteZoomInStatusSlider* slider = popup->GetSlider();
            seen.slider = slider != nullptr && !slider->isHidden();
            if (seen.slider) {
                seen.sliderEnabled = slider->isEnabled();
                seen.sliderMin = slider->GetMinimum();
                seen.sliderMax = slider->GetMaximum();
                seen.sliderValue = slider->GetPosition();
            }
            choose(*popup);
            popup->hide();
        });
        press();
        // If the press opened nothing, the timer is still pending and its lambda refers to locals
        // of this function. Processing events here makes it run while they still exist.
        QCoreApplication::processEvents();
        return seen;
    }
    static QPoint Below(QWidget* button) {
        // The expected corner lies at the button's left edge, 3 pixels above its lower end: for a
        // button 30 high the local point is (0, 27), then mapped to the screen.
        return button->mapToGlobal(QPoint(0, button->height() - 3));
    }
    CNoteToolFormSelection* Selection() {
        // The form is fetched only after the dialog has been switched to its mode. A form of
        // another type gives null, which the tests check before they use it.
        EXPECT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kSelection), 1);
        return dynamic_cast<CNoteToolFormSelection*>(
            Dialog()->GetForm(CNoteEditModeBar::kSelection));
    }
    CNoteToolFormText* Text() {
        EXPECT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kText), 1);
        return qobject_cast<CNoteToolFormText*>(Dialog()->GetForm(CNoteEditModeBar::kText));
    }

    CNoteEditView* view_ = nullptr;
    CObjectPanelConnector* connector_ = nullptr;
};

TEST_F(ColorPaletteRunnersTest, ASwatchInTheFillPopupSetsTheSelectionsFill) {
    CNoteToolFormSelection* form = Selection();
    ASSERT_NE(form, nullptr);
    // The form is opened before the objects are selected, and the selection is in place before the
    // press, so the choice has something to act on.
    SelectShapes();
    const Seen seen = WhileOpen(
        [form] { form->OnNoteSelectionFillcolor(); },
        [](CNoteColorPaletteDlg& popup) { QTest::mouseClick(popup.GetSwatch(3), Qt::LeftButton); });
    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(seen.noFill);
    EXPECT_FALSE(seen.slider);
    // The position was noted while the pop-up ran; the button is asked for its place only now, so
    // it must not have moved in between.
    EXPECT_EQ(seen.at, Below(form->GetColorButton(CNoteToolFormSelection::kFillColorId)));
    EXPECT_EQ(connector_->getFillColor(), ArgbOf(SwatchWord(3)));
    EXPECT_EQ(PopupsLeft(), 0);
}

TEST_F(ColorPaletteRunnersTest, NoFillInTheFillPopupClearsTheSelectionsFill) {
    CNoteToolFormSelection* form = Selection();
    ASSERT_NE(form, nullptr);
    SelectShapes();
    // Guards against an empty pass: if the fill were already 0, the final check would hold even
    // when the click on "No fill" did nothing.
    ASSERT_NE(connector_->getFillColor(), 0);
    WhileOpen([form] { form->OnNoteSelectionFillcolor(); },
              [](CNoteColorPaletteDlg& popup) { popup.GetNoFill()->click(); });
    EXPECT_EQ(connector_->getFillColor(), 0);
}

TEST_F(ColorPaletteRunnersTest, TheLinePopupsSliderSetsTheWidthWithinTheConnectorsLimits) {
    CNoteToolFormSelection* form = Selection();
    ASSERT_NE(form, nullptr);
    Orvi::ObjectStroke* a = Stroke(100);
    Orvi::ObjectStroke* b = Stroke(200);
    Select({a, b});
    const Seen seen = WhileOpen([form] { form->OnNoteSelectionLinecolor(); },
                                [](CNoteColorPaletteDlg& popup) {
                                    // The width and the colour are both chosen in one run of the
                                    // pop-up, and the loop at the end checks that each stroke
                                    // received both.
                                    EXPECT_TRUE(note_test::DragSliderTo(popup.GetSlider(), 30));
                                    QTest::mouseClick(popup.GetSwatch(0), Qt::LeftButton);
                                });
    ASSERT_TRUE(seen.opened);
    EXPECT_FALSE(seen.noFill);
    ASSERT_TRUE(seen.slider);
    EXPECT_TRUE(seen.sliderEnabled);
    // The ink pen's limits, 1 and 16, in tenths, and the strokes' width.
    EXPECT_EQ(seen.sliderMin, 10);
    EXPECT_EQ(seen.sliderMax, 160);
    EXPECT_EQ(seen.sliderValue, 10);
    for (Orvi::ObjectStroke* s : {a, b}) {
        // The slider's 30 tenths are a width of 3.0, and the page's ratio of 3 makes that 9.0 page
        // units. The same sum run backwards turns the initial 3.0 units into the slider value 10.
        EXPECT_FLOAT_EQ(s->GetPenSize(), 9.0f);
        EXPECT_EQ(s->GetColor(), static_cast<uint32_t>(ArgbOf(SwatchWord(0))));
    }
}

TEST_F(ColorPaletteRunnersTest, AChoiceAfterTheNoteLostItsConnectorReachesNothing) {
    CNoteToolFormSelection* form = Selection();
    ASSERT_NE(form, nullptr);
    SelectShapes();
    const int before = connector_->getFillColor();
    WhileOpen([form] { form->OnNoteSelectionFillcolor(); },
              [](CNoteColorPaletteDlg& popup) {
                  // The lookup is emptied after the pop-up has opened but before the swatch is
                  // clicked, so the choice arrives with no connector to find. The test keeps its
                  // own pointer and can still read the fill through it.
                  CNoteObjectPanelConnection::SetConnectorLookup({});
                  QTest::mouseClick(popup.GetSwatch(2), Qt::LeftButton);
              });
    EXPECT_EQ(connector_->getFillColor(), before);
}

TEST_F(ColorPaletteRunnersTest, ATextColourChosenInThePopupIsTheCanvasTextColour) {
    CNoteToolFormText* form = Text();
    ASSERT_NE(form, nullptr);
    QWidget* button = form->GetControl(CNoteToolFormText::IDC_TEXT_COLOR);
    const Seen seen = WhileOpen(
        [form] { form->OnCommand(CNoteToolFormText::IDC_TEXT_COLOR); },
        [](CNoteColorPaletteDlg& popup) { QTest::mouseClick(popup.GetSwatch(5), Qt::LeftButton); });
    ASSERT_TRUE(seen.opened);
    EXPECT_FALSE(seen.noFill);
    EXPECT_FALSE(seen.slider);
    EXPECT_EQ(seen.at, Below(button));
    const int argb = CNoteToolFormText::WordToArgb(SwatchWord(5));
    // The colour has to arrive in two places, the form's own setting and the canvas's text
    // setting, which is read back separately below.
    EXPECT_EQ(form->GetSetting().color, argb);
    ControlCore::CanvasHelper* canvas = CNoteActiveNote::GetActiveCanvasHelper();
    ASSERT_NE(canvas, nullptr);
    Orvi::OrviSettingTextInfo info;
    canvas->getTextSettingInfo(info);
    EXPECT_EQ(info.color, argb);
    EXPECT_EQ(PopupsLeft(), 0);
}

TEST_F(ColorPaletteRunnersTest, TheTextFormsFillAndLinePopupsReachTheSelectedTextBox) {
    CNoteToolFormText* form = Text();
    ASSERT_NE(form, nullptr);
    auto* box =
        static_cast<Orvi::ObjectTextBox*>(Add(Kind::TYPE_TEXT_BOX, 17, {100, 100, 300, 160}));
    ASSERT_TRUE(box->SetText(Str("Kavel").get()));
    // An opaque green background gives "No fill" something to clear; the check for 0 further down
    // would otherwise prove nothing.
    ASSERT_TRUE(box->SetBackgroundColor(0xFF00FF00u));
    // The box is selected before the connector is fetched and given a line size, so that the size
    // lands on this box.
    Select({box});
    INoteTextObjectConnector* connector = CNoteTextObjectConnector::Get();
    ASSERT_NE(connector, nullptr);
    // The box's outline is 4 tenths wide.
    connector->setLineSize(4);
    form->SetTextObjectState(1);
    const Seen fill = WhileOpen([form] { form->OnCommand(CNoteToolFormText::IDC_FILL_COLOR); },
                                [](CNoteColorPaletteDlg& popup) { popup.GetNoFill()->click(); });
    ASSERT_TRUE(fill.opened);
    EXPECT_TRUE(fill.noFill);
    EXPECT_FALSE(fill.slider);
    EXPECT_EQ(box->GetBackgroundColor(), 0u);
    const Seen line = WhileOpen([form] { form->OnCommand(CNoteToolFormText::IDC_LINE_COLOR); },
                                [](CNoteColorPaletteDlg& popup) {
                                    EXPECT_TRUE(note_test::DragSliderTo(popup.GetSlider(), 20));
                                    QTest::mouseClick(popup.GetSwatch(1), Qt::LeftButton);
                                });
    ASSERT_TRUE(line.opened);
    EXPECT_FALSE(line.noFill);
    ASSERT_TRUE(line.slider);
    // Widths 0 to 100, starting at the text box's width.
    EXPECT_EQ(line.sliderMin, 0);
    EXPECT_EQ(line.sliderMax, 100);
    // The text form's slider uses the line size as it is, with no page ratio: 4 opens at 4, and a
    // drag to 20 is read back as 20.
    EXPECT_EQ(line.sliderValue, 4);
    EXPECT_EQ(connector->getLineSize(), 20);
    EXPECT_EQ(box->GetLineBorderColor(),
              static_cast<uint32_t>(CNoteToolFormText::WordToArgb(SwatchWord(1))));
}

TEST_F(ColorPaletteRunnersTest, WithoutThePopupInstalledTheColourButtonsOpenNothing) {
    // The runners are taken away after SetUp and before the first press. Both forms must cope with
    // that, so the selection form and the text form are each pressed once.
    RemoveNoteColorPaletteRunners();
    CNoteToolFormSelection* form = Selection();
    ASSERT_NE(form, nullptr);
    const Seen seen =
        WhileOpen([form] { form->OnNoteSelectionFillcolor(); }, [](CNoteColorPaletteDlg&) {});
    EXPECT_FALSE(seen.opened);
    CNoteToolFormText* text = Text();
    ASSERT_NE(text, nullptr);
    const Seen textSeen = WhileOpen([text] { text->OnCommand(CNoteToolFormText::IDC_TEXT_COLOR); },
                                    [](CNoteColorPaletteDlg&) {});
    EXPECT_FALSE(textSeen.opened);
}

}  // namespace
