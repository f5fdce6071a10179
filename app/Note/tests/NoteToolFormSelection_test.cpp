// The selection form over a real note and the note's own object panel connector: the mode buttons
// and the stored selection type, the object buttons by selection and object types, the colours
// of the property panes' messages, the palette pop-ups' reports and the stacking order.

#include "Note/NoteToolFormSelection.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QProcess>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/ColorButton.h"
#include "Common/RegisteredWindow.h"
#include "Common/SelectButton.h"
#include "Note/NoteObjectPanelConnector.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/ObjectPanelConnector.h"
#include "Object/PlayVideoDlg.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "SelectOnNote.h"
#include "ToolPaneTestRig.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviPenManager.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using tool_pane_test::ToolPaneTest;

using Kind = Orvi::ObjectBase::Type;
using kavel_test::Str;

// Object colours here are 0xAARRGGBB, so opaque red is 0xFFFF0000. The palette's reports carry red
// in the low byte instead, where 0xFFFF0000 means opaque blue. Check which of the two a call takes
// before reusing these constants.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// The fixture puts a recorder in place of the palette pop-up, so a click on a colour button runs
// the whole pop-up exchange inside the click. Page, Strokes, Select and OrderOf work on note_ and
// need a successful OpenInSelectionMode first; Form, On and Checked also work with no note open.
class SelectionFormTest : public ToolPaneTest {
protected:
    void SetUp() override {
        ToolPaneTest::SetUp();
        // The program's own lookup of the active note's connector.
        CObjectPanelConnector::Install();
        // The runner is set on the class, not on one form, and captures this fixture. TearDown has
        // to take it off again, or the next pop-up would call into a fixture that is gone.
        CNoteToolFormSelection::SetPaletteRunner([this](const CNoteSelectionPaletteRequest& request,
                                                        INoteSelectionPaletteReports& reports) {
            // The request is stored before the scripted reports run, so a test can check what the
            // pop-up was asked to show as well as what the reports then changed. With no script
            // set, the pop-up closes without a report.
            requests_.push_back(request);
            if (duringPopup_) duringPopup_(reports);
        });
    }
    void TearDown() override {
        CNoteToolFormSelection::SetPaletteRunner({});
        // Some tests empty the connector lookup halfway through. Installing it again keeps that
        // from reaching the next test.
        CObjectPanelConnector::Install();
        ToolPaneTest::TearDown();
    }
    // A one-page note with the strokes, shown, in selection mode; its note.
    ControlCore::NoteHelper* OpenInSelectionMode(const std::string& name, int strokes = 0) {
        // Failure comes back as null, which the tests assert on. The checks in here are EXPECTs
        // because gtest's ASSERT macros return without a value and so do not fit a function that
        // returns a pointer.
        CNoteEditView* view = Open(name, 1);
        if (view == nullptr) return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        ControlCore::NoteHelper* note = view->GetNoteHelper();
        UseThinInkPen(note);
        for (int i = 0; i < strokes; ++i) {
            // Each stroke lies 50 lower than the one before: the first spans y 100.5 to 120.5, the
            // second 150.5 to 170.5. They do not touch, so each is an object that can be selected
            // by itself.
            PenStroke(note->getView(), QPointF(80.5, 100.5 + 50 * i),
                      QPointF(200.5, 120.5 + 50 * i));
            QCoreApplication::sendPostedEvents();
        }
        // The mode is switched after the drawing. In selection mode the same drag would select,
        // which is what SelectBoth uses it for.
        EXPECT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kSelection), 1);
        QCoreApplication::sendPostedEvents();
        note_ = note;
        // The connector is kept here so that a test can still question it directly after emptying
        // the lookup that the form goes through.
        connector_ = CObjectPanelConnector::ForView(view);
        EXPECT_NE(connector_, nullptr);
        return connector_ != nullptr ? note : nullptr;
    }
    CNoteToolFormSelection* Form() const {
        // The cast gives null when the dialog has no selection form, and two tests assert on that.
        // The helpers below use the result unchecked.
        return dynamic_cast<CNoteToolFormSelection*>(
            Dialog()->GetForm(CNoteEditModeBar::kSelection));
    }
    bool On(int id) const {
        // The form's six ids are split over two kinds of button. 32944 is found here, while 32946
        // gives null and is looked up among the colour buttons on the next line.
        if (CSelectButton* button = Form()->GetButton(id)) return button->isEnabled();
        return Form()->GetColorButton(id)->isEnabled();
    }
    int Checked(int id) const { return Form()->GetButton(id)->m_bChecked; }
    Orvi::PageDoc* Page() const { return note_->getCurrentPageDoc(); }
    // The strokes drawn on the page, in page order.
    std::vector<Orvi::ObjectStroke*> Strokes() const {
        std::vector<Orvi::ObjectStroke*> out;
        // The page may give no list at all, hence the null test in the loop. The cast in the loop
        // checks no type, so the list asked for here must hold strokes and nothing else.
        const Orvi::ObjectList* all = Page()->GetObjectList(1);
        for (int i = 0; all && i < all->GetCount(); ++i)
            out.push_back(static_cast<Orvi::ObjectStroke*>(all->Get(i)));
        return out;
    }
    Orvi::ObjectBase* Add(Kind kind, int type, Orvi::RectF rect) {
        return note_test::AddToPage(Page(), kind, type, rect);
    }
    // A shape with the outline and fill texts ("#AARRGGBB").
    Orvi::ObjectBase* Shape(const char* strokeColor, const char* fillColor) {
        // A photo is a TYPE_IMAGE object too; a shape differs from it by the type number and the
        // data set below. Two shapes made in one test cover the same rectangle, which does no harm
        // because Select goes by pointer and not by place.
        Orvi::ObjectBase* shape = Add(Kind::TYPE_IMAGE, 7, {300, 300, 360, 360});
        shape->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE),
                                  Str("panel_shape_icon_02_01_normal.html").get());
        // The colours are stored as text with alpha first: "#80ff0000" is red at alpha 0x80 and
        // shows on the button as alpha 0x80 with swatch 0xFF0000.
        EXPECT_TRUE(shape->SetOorDataString(Str("strokeColor").get(), Str(strokeColor).get()));
        EXPECT_TRUE(shape->SetOorDataString(Str("fillColor").get(), Str(fillColor).get()));
        shape->SetOorDataInt(Str("strokeWeight").get(), 4000);
        return shape;
    }
    static std::string Oor(const Orvi::ObjectBase* o, const char* key) {
        // A missing key gives an empty string, so callers need no null check but cannot tell a
        // missing text from an empty one.
        std::string out;
        if (const Orvi::String* text = o->GetOorDataString(Str(key).get())) Orvi::ToUtf8(text, out);
        return out;
    }
    // Selects the objects on the view: the object layer asks the connector for their panel.
    void Select(const std::vector<Orvi::ObjectBase*>& objects) {
        // A failed ASSERT leaves this helper only; the calling test runs on and fails again at its
        // own checks.
        ASSERT_TRUE(note_test::SelectOnNote(note_, objects));
        ASSERT_TRUE(note_->hasSelectedObject());
    }
    // The rectangle tool dragged over both strokes.
    static void SelectBoth(ControlCore::NoteHelper* note) {
        // Type 1 is the rectangle and has to be stored before the drag, which would otherwise be
        // read with whatever tool was chosen last. The drag from (40.5, 60.5) to (300.5, 260.5)
        // encloses the two strokes, which span x 80.5 to 200.5 and y 100.5 to 170.5.
        note->setSettingSelectionType(1);
        PenStroke(note->getView(), QPointF(40.5, 60.5), QPointF(300.5, 260.5));
        QCoreApplication::sendPostedEvents();
    }
    // Where the object stands in the page's order; -1 when it is not there.
    int OrderOf(const Orvi::ObjectBase* o) const {
        // A higher index is nearer the front: after Bring to front the strokes' indexes are
        // greater than the photo's.
        const Orvi::ObjectList* order = Page()->GetObjectList(15);
        for (int i = 0; order && i < order->GetCount(); ++i)
            if (order->Get(i) == o) return i;
        return -1;
    }

    ControlCore::NoteHelper* note_ = nullptr;
    CObjectPanelConnector* connector_ = nullptr;
    // One entry for each pop-up opened, so its size also tells whether a click opened one at all.
    std::vector<CNoteSelectionPaletteRequest> requests_;
    // Plays the user's part while the pop-up counts as open. It has to be set before the click,
    // because the click returns only after the script has run.
    std::function<void(INoteSelectionPaletteReports&)> duringPopup_;
};

TEST_F(SelectionFormTest, TheDialogHoldsTheFormWithItsButtonsInPlace) {
    ASSERT_NE(OpenInSelectionMode("form.kvx"), nullptr);
    ASSERT_NE(Form(), nullptr);
    // isVisibleTo asks whether the form would show if the dialog did, so the check does not depend
    // on the dialog being on screen.
    EXPECT_TRUE(Form()->isVisibleTo(Dialog()));
    EXPECT_EQ(Form()->geometry(), QRect(10, 62, 182, 69));
    struct Row {
        int id;
        QRect place;
        const char* tip;
    };
    const Row rows[] = {{32944, QRect(7, 2, 85, 27), "Lasso"},
                        {32945, QRect(91, 2, 85, 27), "Rectangle"},
                        {32946, QRect(7, 29, 41, 32), "Shape fill"},
                        {32947, QRect(50, 29, 41, 32), "Shape outline"},
                        {32948, QRect(93, 29, 30, 32), "Bring to front"},
                        {32949, QRect(125, 29, 30, 32), "Send to back"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        QWidget* button = Form()->GetButton(row.id);
        // The fill and outline ids belong to colour buttons, so a null from GetButton is not yet a
        // failure.
        if (button == nullptr) button = Form()->GetColorButton(row.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), row.place);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(row.tip));
        // Only the select buttons are asked for pictures. Each state's picture must have exactly
        // the button's size, for example 85 by 27 for the lasso, so that changing state never
        // moves or rescales the drawing.
        if (CSelectButton* select = Form()->GetButton(row.id)) {
            for (int slot : {CSelectButton::kSlotNormal, CSelectButton::kSlotPressed,
                             CSelectButton::kSlotHover, CSelectButton::kSlotDisabled}) {
                const QImage* picture = select->Picture(slot);
                ASSERT_NE(picture, nullptr) << slot;
                EXPECT_EQ(picture->size(), row.place.size()) << slot;
            }
        }
    }
}

TEST_F(SelectionFormTest, NothingSelectedDisablesTheObjectButtonsAndLeavesTheModesUsable) {
    ControlCore::NoteHelper* note = OpenInSelectionMode("empty.kvx", 2);
    ASSERT_NE(note, nullptr);
    // The page holds two strokes, so the disabled buttons below are due to the missing selection
    // and not to an empty page.
    ASSERT_FALSE(note->hasSelectedObject());
    Form()->RefreshControls();
    for (int id : {32946, 32947, 32948, 32949}) EXPECT_FALSE(On(id)) << id;
    EXPECT_TRUE(On(32944));
    EXPECT_TRUE(On(32945));
    // The lasso still works with nothing selected.
    Form()->GetButton(32945)->click();
    // A click stores the type in the note at once. The rectangle goes first so that the 0 expected
    // after the lasso click is a real change and not a value left from before.
    EXPECT_EQ(note->getSettingSelectionType(), 1);
    Form()->GetButton(32944)->click();
    EXPECT_EQ(note->getSettingSelectionType(), 0);
    // The two mode buttons work as a pair: checking one has to uncheck the other.
    EXPECT_EQ(Checked(32944), 1);
    EXPECT_EQ(Checked(32945), 0);
}

TEST_F(SelectionFormTest, TheSelectionAndItsTypesEnableTheObjectButtons) {
    ControlCore::NoteHelper* note = OpenInSelectionMode("types.kvx", 2);
    ASSERT_NE(note, nullptr);
    const std::vector<Orvi::ObjectStroke*> strokes = Strokes();
    ASSERT_EQ(strokes.size(), 2u);
    Orvi::ObjectBase* shape = Shape("#ff0000ff", "#ffffffff");
    Orvi::ObjectBase* photo = Add(Kind::TYPE_IMAGE, 1, {400, 100, 460, 160});
    Orvi::ObjectBase* box = Add(Kind::TYPE_TEXT_BOX, 17, {100, 400, 300, 460});
    const Orvi::OrviPenManager::PenNames pens;
    auto* magic = new Orvi::ObjectStroke;
    ASSERT_TRUE(magic->Construct());
    // Six points from (500, 500) to (530, 515), well away from the other objects. The stroke is
    // built by hand because the drawing helper uses the thin ink pen, and this row needs another
    // pen name.
    for (int i = 0; i < 6; ++i) magic->AddPoint({500 + 6.0f * i, 500 + 3.0f * i}, 1, i);
    ASSERT_TRUE(setObjectType(magic, 26));
    ASSERT_TRUE(magic->SetPenName(&pens.MagicPen));
    ASSERT_TRUE(Page()->AppendObject(magic));
    struct Row {
        const char* what;
        std::vector<Orvi::ObjectBase*> selection;
        bool fillOn;
        bool lineOn;
    };
    // In a mixed selection one object that can be filled is enough: the photo alone leaves fill
    // off, photo and shape together turn it on. The transparent pen's stroke turns off the outline
    // as well, though it is a stroke like the ink ones.
    const Row rows[] = {{"ink strokes", {strokes[0], strokes[1]}, false, true},
                        {"shape", {shape}, true, true},
                        {"photo", {photo}, false, true},
                        {"text box", {box}, true, true},
                        {"transparent pen", {magic}, false, false},
                        {"photo and shape", {photo, shape}, true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Select(row.selection);
        Form()->RefreshControls();
        EXPECT_EQ(On(32946), row.fillOn);
        EXPECT_EQ(On(32947), row.lineOn);
        // The order buttons depend on there being a selection, not on its types, so they are
        // expected on for each row.
        EXPECT_TRUE(On(32948));
        EXPECT_TRUE(On(32949));
    }
    // Without the note's connector neither fill nor line.
    CNoteObjectPanelConnection::SetConnectorLookup({});
    Form()->RefreshControls();
    EXPECT_FALSE(On(32946));
    EXPECT_FALSE(On(32947));
    // Photo and shape are still selected from the last row. The order button follows the selection
    // alone and stays on without a connector.
    EXPECT_TRUE(On(32948));
}

TEST_F(SelectionFormTest, ColoursFromTheConnectorAndThePanesMessagesShowOnTheButtons) {
    ControlCore::NoteHelper* note = OpenInSelectionMode("colours.kvx", 2);
    ASSERT_NE(note, nullptr);
    CColorButton* fill = Form()->GetColorButton(32946);
    CColorButton* line = Form()->GetColorButton(32947);
    // A red border and blue strokes: no one outline colour, a transparent line button.
    const std::vector<Orvi::ObjectStroke*> strokes = Strokes();
    ASSERT_EQ(strokes.size(), 2u);
    for (Orvi::ObjectStroke* s : strokes) s->SetColor(kBlue);
    auto* photo = static_cast<Orvi::ObjectImage*>(Add(Kind::TYPE_IMAGE, 1, {400, 100, 460, 160}));
    photo->SetBorderType(static_cast<Orvi::ObjectImage::BorderType>(1));
    photo->SetLineBorderColor(kRed);
    Select({strokes[0], strokes[1], photo});
    Form()->RefreshControls();
    // -1 is the connector's answer for objects that disagree, here a red border against blue
    // strokes. The button shows that as alpha 0.
    EXPECT_EQ(connector_->getLineColor(), -1);
    EXPECT_EQ(line->m_nAlpha, 0);
    // The border made blue too: one colour.
    photo->SetLineBorderColor(kBlue);
    Form()->RefreshControls();
    // The button keeps alpha and colour apart: 0xFF0000FF becomes alpha 0xFF and swatch 0x0000FF.
    EXPECT_EQ(line->m_nAlpha, 0xFF);
    EXPECT_EQ(line->m_clrSwatch, 0x0000FF);
    // Two shapes with one outline and one half-transparent fill.
    Select({Shape("#ff0000ff", "#80ff0000"), Shape("#ff0000ff", "#80ff0000")});
    Form()->RefreshControls();
    EXPECT_EQ(fill->m_nAlpha, 0x80);
    EXPECT_EQ(fill->m_clrSwatch, 0xFF0000);
    EXPECT_EQ(line->m_nAlpha, 0xFF);
    EXPECT_EQ(line->m_clrSwatch, 0x0000FF);
    struct Row {
        intptr_t wParam;
        int alpha;
        int swatch;
    };
    // The mark -1 and the word 0 both show as transparent. 0x80FF0000 comes twice, since in 64
    // bits it can arrive zero-extended as 0x0000000080FF0000 or sign-extended as
    // 0xFFFFFFFF80FF0000. Both must show alpha 0x80 and red, so only the low 32 bits may count.
    const Row rows[] = {{-1, 0, 0},
                        {0, 0, 0},
                        {static_cast<intptr_t>(0x80FF0000u), 0x80, 0xFF0000},
                        {static_cast<intptr_t>(static_cast<int>(0x80FF0000u)), 0x80, 0xFF0000},
                        {static_cast<intptr_t>(0xFF00FF00u), 0xFF, 0x00FF00}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wParam);
        // The message goes out to subscribers and not to the form by name, so this also checks
        // that the form has subscribed.
        SendToSubscribedWindows(CNoteToolFormSelection::UM_SELECTION_FILL_COLOR, row.wParam, 0);
        SendToSubscribedWindows(CNoteToolFormSelection::UM_SELECTION_LINE_COLOR, row.wParam, 0);
        for (CColorButton* button : {fill, line}) {
            EXPECT_EQ(button->m_nAlpha, row.alpha);
            EXPECT_EQ(button->m_clrSwatch, row.swatch);
        }
    }
}

TEST_F(SelectionFormTest, AStoredTypeOtherThanLassoOrRectangleLeavesBothButtons) {
    ControlCore::NoteHelper* note = OpenInSelectionMode("stored.kvx");
    ASSERT_NE(note, nullptr);
    // The rectangle is chosen first so that a form which fell back to the lasso on an unknown type
    // would be noticed.
    note->setSettingSelectionType(1);
    Form()->RefreshControls();
    ASSERT_EQ(Checked(32945), 1);
    for (int type : {2, -1, INT_MAX}) {
        SCOPED_TRACE(type);
        // The type is written straight into the view's settings, past the buttons and the note's
        // own setter, as a stored value from elsewhere would be.
        Orvi::OrviSettingSelectionInfo info = note->getView()->GetSelectionSettingInfo();
        info.type = type;
        note->getView()->SetSelectionSettingInfo(info);
        Form()->RefreshControls();
        // The refresh reads the type from the view, this call gets it as an argument. Both paths
        // have to ignore a value that has no button.
        Form()->SetSelectedButton(type);
        EXPECT_EQ(Checked(32944), 0);
        EXPECT_EQ(Checked(32945), 1);
    }
}

TEST_F(SelectionFormTest, WithoutACanvasViewTheModeButtonsChangeNothing) {
    // No note is open here, so note_ is null and only the form itself is used. Each handler is
    // called with the opposite button checked, in both directions, so an unchanged pair cannot be
    // mistaken for a default.
    ASSERT_NE(Form(), nullptr);
    Form()->SetSelectedButton(0);
    Form()->OnNoteSelectionRectangle();
    EXPECT_EQ(Checked(32944), 1);
    EXPECT_EQ(Checked(32945), 0);
    Form()->SetSelectedButton(1);
    Form()->OnNoteSelectionLasso();
    EXPECT_EQ(Checked(32944), 0);
    EXPECT_EQ(Checked(32945), 1);
}

TEST_F(SelectionFormTest, TheFillPopUpOffersNoFillAndItsReportsSetTheFill) {
    ControlCore::NoteHelper* note = OpenInSelectionMode("fill.kvx");
    ASSERT_NE(note, nullptr);
    Orvi::ObjectBase* shape = Shape("#ff0000ff", "#ffffffff");
    // The second shape starts with a green fill and the first with a white one, so equal fills at
    // the end show that the report reached both.
    Orvi::ObjectBase* other = Shape("#ff0000ff", "#ff00ff00");
    Select({shape, other});
    Form()->RefreshControls();
    std::vector<uint32_t> fills;
    duringPopup_ = [&](INoteSelectionPaletteReports& reports) {
        // Palette words: red with alpha 0x80, then "No fill".
        reports.OnColorWord(0x800000FFu);
        // The fill is read while the pop-up still runs, because a report has to take effect at
        // once and not on closing. The word 0x800000FF has red in its low byte and arrives as
        // 0x80FF0000.
        fills.push_back(static_cast<uint32_t>(connector_->getFillColor()));
        reports.OnColorWord(0);
        fills.push_back(static_cast<uint32_t>(connector_->getFillColor()));
    };
    Form()->GetColorButton(32946)->click();
    ASSERT_EQ(requests_.size(), 1u);
    // Target 1 is the fill and 2 the outline. The fill pop-up has the "No fill" box and no slider;
    // the outline's has it the other way round.
    EXPECT_EQ(requests_[0].target, 1);
    EXPECT_TRUE(requests_[0].noFillBox);
    EXPECT_FALSE(requests_[0].slider);
    EXPECT_EQ(Form()->GetColorTarget(), 1);
    EXPECT_EQ(fills, (std::vector<uint32_t>{0x80FF0000u, 0u}));
    EXPECT_EQ(Form()->GetColorButton(32946)->m_nAlpha, 0);
    // Both shapes took it; their outlines kept their colour.
    EXPECT_EQ(Oor(other, "fillColor"), Oor(shape, "fillColor"));
    EXPECT_EQ(Oor(shape, "strokeColor"), "#ff0000ff");
}

TEST_F(SelectionFormTest, TheLinePopUpsSliderAndItsReportsReachTheSelection) {
    ControlCore::NoteHelper* note = OpenInSelectionMode("line.kvx", 2);
    ASSERT_NE(note, nullptr);
    const std::vector<Orvi::ObjectStroke*> strokes = Strokes();
    ASSERT_EQ(strokes.size(), 2u);
    // 3 page units at the page's ratio of 3 are 10 tenths.
    for (Orvi::ObjectStroke* s : strokes) s->SetPenSize(3.0f);
    // Selecting and refreshing follow the change of pen size, so nothing worked out from the
    // selection can still hold the old size.
    SelectBoth(note);
    Form()->RefreshControls();
    duringPopup_ = [](INoteSelectionPaletteReports& reports) {
        reports.OnLineSize(30);
        reports.OnColorWord(0xFF00FF00u);
    };
    Form()->GetColorButton(32947)->click();
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].target, 2);
    EXPECT_TRUE(requests_[0].slider);
    EXPECT_FALSE(requests_[0].noFillBox);
    EXPECT_TRUE(requests_[0].sliderEnabled);
    // The ink pen's limits, 1 and 16, in tenths.
    EXPECT_EQ(requests_[0].minSize, 10);
    EXPECT_EQ(requests_[0].maxSize, 160);
    // The request shows the size from before the reports: 3.0 / 3 * 10 = 10, which is also the
    // lower limit, so the slider starts at its end.
    EXPECT_EQ(requests_[0].size, 10);
    for (Orvi::ObjectStroke* s : strokes) {
        // The report of 30 tenths is 3.0, times the page's ratio of 3 gives 9.0 page units.
        EXPECT_FLOAT_EQ(s->GetPenSize(), 9.0f);
        // Alpha is masked out and only the colour compared. Pure green reads the same in palette
        // and object byte order.
        EXPECT_EQ(s->GetColor() & 0x00FFFFFFu, 0x0000FF00u);
    }
}

TEST_F(SelectionFormTest, LineSizeLimitsThatFormNoRangeShowTheSizeAloneDisabled) {
    // NaN compares false with everything, so a test such as min > max alone would let it through
    // as a limit. That is why it has rows of its own below.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float minSize, maxSize, size;
        bool enabled;
        int min, max, value;
    };
    // With a usable range the size loses its fraction (3.5 gives 3) and is held inside it (1e9 in
    // 1 to 10 gives 10), while a NaN size falls to the minimum. A huge upper limit is cut to
    // 1000000. Limits that are equal, reversed or NaN collapse to the size itself with the slider
    // disabled, and to 0 when the size is NaN as well.
    const Row rows[] = {{1, 20, 3.5f, true, 1, 20, 3},  {0, 0, 4, false, 4, 4, 4},
                        {10, 1, 5, false, 5, 5, 5},     {nan, 10, 5, false, 5, 5, 5},
                        {1, nan, 2, false, 2, 2, 2},    {1, 10, nan, true, 1, 10, 1},
                        {1, 10, 1e9f, true, 1, 10, 10}, {1, 1e30f, 2, true, 1, 1000000, 2},
                        {0, 0, nan, false, 0, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.minSize << " " << row.maxSize << " " << row.size);
        CNoteSelectionPaletteRequest request;
        CNoteToolFormSelection::LineSlider(row.minSize, row.maxSize, row.size, &request);
        EXPECT_EQ(request.sliderEnabled, row.enabled);
        EXPECT_EQ(request.minSize, row.min);
        EXPECT_EQ(request.maxSize, row.max);
        EXPECT_EQ(request.size, row.value);
    }
}

TEST_F(SelectionFormTest, ANoteClosedWhileThePopUpRunsReceivesNoReport) {
    ControlCore::NoteHelper* note = OpenInSelectionMode("closed.kvx", 2);
    ASSERT_NE(note, nullptr);
    const std::vector<Orvi::ObjectStroke*> strokes = Strokes();
    ASSERT_EQ(strokes.size(), 2u);
    for (Orvi::ObjectStroke* s : strokes) {
        s->SetColor(kRed);
        s->SetPenSize(3.0f);
    }
    SelectBoth(note);
    Form()->RefreshControls();
    duringPopup_ = [](INoteSelectionPaletteReports& reports) {
        // The active note's connector goes while the pop-up's loop runs.
        CNoteObjectPanelConnection::SetConnectorLookup({});
        // As a palette word this is blue, so a report that got through would show on the red
        // strokes. In the same way 50 tenths would make the pen size 15.0 instead of 3.0.
        reports.OnColorWord(0xFFFF0000u);
        reports.OnLineSize(50);
    };
    Form()->GetColorButton(32947)->click();
    // The pop-up did open, so the unchanged strokes below mean that the reports were dropped and
    // not that the click did nothing.
    EXPECT_EQ(requests_.size(), 1u);
    for (Orvi::ObjectStroke* s : strokes) {
        EXPECT_EQ(s->GetColor(), kRed);
        EXPECT_FLOAT_EQ(s->GetPenSize(), 3.0f);
    }
}

TEST_F(SelectionFormTest, TheStackingOrderStopsPlayingVideosFirst) {
    ControlCore::NoteHelper* note = OpenInSelectionMode("order.kvx", 2);
    ASSERT_NE(note, nullptr);
    const std::vector<Orvi::ObjectStroke*> strokes = Strokes();
    ASSERT_EQ(strokes.size(), 2u);
    // The photo is added after the strokes and so starts above them, which gives Bring to front
    // something to change.
    Orvi::ObjectBase* photo = Add(Kind::TYPE_IMAGE, 1, {400, 400, 460, 460});
    SelectBoth(note);
    Form()->RefreshControls();
    // A video of an object plays over the canvas.
    const std::string video = m_dir.path() + "/clip.avi";
    // The clip is made on the spot: 90 frames at 30 a second play for three seconds, long enough
    // to be running when the button is clicked. The machine needs gst-launch-1.0 with the elements
    // named here.
    QProcess gst;
    gst.start(
        QStringLiteral("gst-launch-1.0"),
        {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=90"),
         QStringLiteral("!"), QStringLiteral("video/x-raw,width=64,height=48,framerate=30/1"),
         QStringLiteral("!"), QStringLiteral("vp8enc"), QStringLiteral("!"),
         QStringLiteral("avimux"), QStringLiteral("!"), QStringLiteral("filesink"),
         QStringLiteral("location=%1").arg(QString::fromStdString(video))});
    // The wait also fails when the program cannot be started, so a missing tool shows up here and
    // not as a player that never appears.
    ASSERT_TRUE(gst.waitForFinished(60000));
    ASSERT_EQ(gst.exitCode(), 0) << gst.readAllStandardError().toStdString();
    connector_->onPlayVideo(QString::fromStdString(video), 300, 300, 64, 48);
    // Stopping may hide the player or delete it. QPointer turns null on deletion, so the check
    // after the click can accept either.
    QPointer<CObjectPlayVideoDlg> player = connector_->videoPlayer();
    ASSERT_FALSE(player.isNull());
    ASSERT_TRUE(player->isVisible());
    // Without this, a video that never started would pass the check that it was stopped.
    ASSERT_TRUE(connector_->isCheckVideoPlayState());
    Form()->GetButton(32948)->click();
    EXPECT_TRUE(player.isNull() || !player->isVisible());
    for (Orvi::ObjectStroke* s : strokes) EXPECT_GT(OrderOf(s), OrderOf(photo));
    Form()->GetButton(32949)->click();
    for (Orvi::ObjectStroke* s : strokes) EXPECT_LT(OrderOf(s), OrderOf(photo));
    // Without the note's connector the order stays.
    CNoteObjectPanelConnection::SetConnectorLookup({});
    // The handler is called directly, so the button's enabled state plays no part. The strokes
    // were last sent to the back; had the call worked, the comparison below would turn round.
    Form()->OnNoteSelectionBringForward();
    for (Orvi::ObjectStroke* s : strokes) EXPECT_LT(OrderOf(s), OrderOf(photo));
}

}  // namespace
