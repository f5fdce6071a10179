// The colour pop-up as the Toolbox installs it for the selection and text forms: a colour, a
// "No fill" and a width chosen in the pop-up while it runs reach the form and, through it, the
// object connector or the canvas's text setting; the pop-up is gone when the press returns.

#include "Note/NoteColorPaletteRunners.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QSlider>
#include <QTest>
#include <QTimer>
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
#include "ToolPaneTestRig.h"

namespace {

using tool_pane_test::ToolPaneTest;

class RecordingObjectConnector : public INoteObjectPanelConnector {
public:
    bool HasFillableType() override { return true; }
    bool HasOutlinedType() override { return true; }
    int getFillColor() override { return 0; }
    int getLineColor() override { return 0; }
    void setFillColor(int argb) override { calls.push_back("fill " + std::to_string(argb)); }
    void setLineColor(int argb) override { calls.push_back("line " + std::to_string(argb)); }
    float getLineSize() override { return size; }
    float getMinLineSize() override { return minSize; }
    float getMaxLineSize() override { return maxSize; }
    void setLineSize(float value) override {
        calls.push_back("size " + std::to_string(static_cast<int>(value)));
    }
    bool isCheckVideoPlayState() override { return false; }
    void StopAndCloseVideoPlayers() override {}
    bool HasPanelManager() override { return false; }
    void setBringToFront() override {}
    void setSendToBack() override {}

    float size = 3;
    float minSize = 1;
    float maxSize = 20;
    std::vector<std::string> calls;
};

class RecordingTextConnector : public INoteTextObjectConnector {
public:
    void setFontName(const QString&) override {}
    void setFontSize(float) override {}
    void setFontStyle(int, bool) override {}
    void setFontAlign(int) override {}
    void setFontColor(int argb) override { calls.push_back("color " + std::to_string(argb)); }
    void setFillColor(int argb) override { calls.push_back("fill " + std::to_string(argb)); }
    void setLineColor(int argb) override { calls.push_back("line " + std::to_string(argb)); }
    int getLineColor() override { return 0; }
    void setLineSize(int size) override { calls.push_back("linesize " + std::to_string(size)); }
    int getLineSize() override { return 4; }
    void setBringToFront() override {}
    void setSendToBack() override {}

    std::vector<std::string> calls;
};

// What the test saw of the pop-up while it ran.
struct Seen {
    bool opened = false;
    QPoint at;
    bool noFill = false;
    bool slider = false;
    bool sliderEnabled = false;
    int sliderMin = 0;
    int sliderMax = 0;
    int sliderValue = 0;
};

CNoteColorPaletteDlg* OpenPopup() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* popup = qobject_cast<CNoteColorPaletteDlg*>(w);
        if (popup != nullptr && popup->isVisible()) return popup;
    }
    return nullptr;
}

int PopupsLeft() {
    int count = 0;
    for (QWidget* w : QApplication::allWidgets()) {
        if (qobject_cast<CNoteColorPaletteDlg*>(w) != nullptr) ++count;
    }
    return count;
}

// The swatch word of the pop-up's first page as the pop-up reports it.
unsigned SwatchWord(int index) {
    return CNoteColorPalette::kColorTable[1][index] | 0xFF000000u;
}

int ArgbOf(unsigned word) {
    return CNoteToolFormSelection::ArgbFromPaletteWord(word);
}

class ColorPaletteRunnersTest : public ToolPaneTest {
protected:
    void SetUp() override {
        keepPalettePopup_ = true;
        ToolPaneTest::SetUp();
        CNoteColorPaletteDlg::ResetCustomColor();
        CNoteObjectPanelConnection::SetConnectorLookup([this] { return &objects_; });
        view_ = Open("palette.kvx", 1);
        ASSERT_NE(view_, nullptr);
    }
    void TearDown() override {
        CNoteObjectPanelConnection::SetConnectorLookup({});
        CNoteTextObjectConnector::SetLookup({});
        CNoteColorPaletteDlg::ResetCustomColor();
        ToolPaneTest::TearDown();
    }
    // Presses a colour button; while the pop-up runs, notes what it shows, does what the test
    // asks and closes it.
    Seen WhileOpen(const std::function<void()>& press,
                   const std::function<void(CNoteColorPaletteDlg&)>& choose) {
        Seen seen;
        QTimer::singleShot(0, qApp, [&] {
            CNoteColorPaletteDlg* popup = OpenPopup();
            if (popup == nullptr) return;
            seen.opened = true;
            seen.at = popup->pos();
            seen.noFill = popup->GetNoFill() != nullptr && !popup->GetNoFill()->isHidden();
            QSlider* slider = popup->GetSlider();
            seen.slider = slider != nullptr && !slider->isHidden();
            if (seen.slider) {
                seen.sliderEnabled = slider->isEnabled();
                seen.sliderMin = slider->minimum();
                seen.sliderMax = slider->maximum();
                seen.sliderValue = slider->value();
            }
            choose(*popup);
            popup->hide();
        });
        press();
        QCoreApplication::processEvents();
        return seen;
    }
    static QPoint Below(QWidget* button) {
        return button->mapToGlobal(QPoint(0, button->height() - 3));
    }
    CNoteToolFormSelection* Selection() {
        EXPECT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kSelection), 1);
        return dynamic_cast<CNoteToolFormSelection*>(
            Dialog()->GetForm(CNoteEditModeBar::kSelection));
    }
    CNoteToolFormText* Text() {
        EXPECT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kText), 1);
        return qobject_cast<CNoteToolFormText*>(Dialog()->GetForm(CNoteEditModeBar::kText));
    }

    CNoteEditView* view_ = nullptr;
    RecordingObjectConnector objects_;
    RecordingTextConnector text_;
};

TEST_F(ColorPaletteRunnersTest, ASwatchInTheFillPopupSetsTheSelectionsFill) {
    CNoteToolFormSelection* form = Selection();
    ASSERT_NE(form, nullptr);
    const Seen seen = WhileOpen(
        [form] { form->OnNoteSelectionFillcolor(); },
        [](CNoteColorPaletteDlg& popup) { QTest::mouseClick(popup.GetSwatch(3), Qt::LeftButton); });
    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(seen.noFill);
    EXPECT_FALSE(seen.slider);
    EXPECT_EQ(seen.at, Below(form->GetColorButton(CNoteToolFormSelection::kFillColorId)));
    const int argb = ArgbOf(SwatchWord(3));
    EXPECT_EQ(objects_.calls, std::vector<std::string>{"fill " + std::to_string(argb)});
    EXPECT_EQ(PopupsLeft(), 0);
}

TEST_F(ColorPaletteRunnersTest, NoFillInTheFillPopupClearsTheSelectionsFill) {
    CNoteToolFormSelection* form = Selection();
    ASSERT_NE(form, nullptr);
    WhileOpen([form] { form->OnNoteSelectionFillcolor(); },
              [](CNoteColorPaletteDlg& popup) { popup.GetNoFill()->click(); });
    EXPECT_EQ(objects_.calls, std::vector<std::string>{"fill 0"});
}

TEST_F(ColorPaletteRunnersTest, TheLinePopupsSliderSetsTheWidthWithinTheConnectorsLimits) {
    CNoteToolFormSelection* form = Selection();
    ASSERT_NE(form, nullptr);
    const Seen seen = WhileOpen([form] { form->OnNoteSelectionLinecolor(); },
                                [](CNoteColorPaletteDlg& popup) {
                                    popup.GetSlider()->setValue(7);
                                    QTest::mouseClick(popup.GetSwatch(0), Qt::LeftButton);
                                });
    ASSERT_TRUE(seen.opened);
    EXPECT_FALSE(seen.noFill);
    ASSERT_TRUE(seen.slider);
    EXPECT_TRUE(seen.sliderEnabled);
    EXPECT_EQ(seen.sliderMin, 1);
    EXPECT_EQ(seen.sliderMax, 20);
    EXPECT_EQ(seen.sliderValue, 3);
    EXPECT_EQ(objects_.calls, (std::vector<std::string>{
                                  "size 7", "line " + std::to_string(ArgbOf(SwatchWord(0)))}));

    // Limits that form no range: the width alone, the slider not to be moved.
    objects_.calls.clear();
    objects_.minSize = 5;
    objects_.maxSize = 5;
    objects_.size = 5;
    const Seen fixed =
        WhileOpen([form] { form->OnNoteSelectionLinecolor(); }, [](CNoteColorPaletteDlg&) {});
    ASSERT_TRUE(fixed.slider);
    EXPECT_FALSE(fixed.sliderEnabled);
    EXPECT_EQ(fixed.sliderValue, 5);
    EXPECT_TRUE(objects_.calls.empty());
}

TEST_F(ColorPaletteRunnersTest, AChoiceAfterTheNoteLostItsConnectorReachesNothing) {
    CNoteToolFormSelection* form = Selection();
    ASSERT_NE(form, nullptr);
    WhileOpen([form] { form->OnNoteSelectionFillcolor(); },
              [](CNoteColorPaletteDlg& popup) {
                  CNoteObjectPanelConnection::SetConnectorLookup({});
                  QTest::mouseClick(popup.GetSwatch(2), Qt::LeftButton);
              });
    EXPECT_TRUE(objects_.calls.empty());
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
    CNoteTextObjectConnector::SetLookup([this] { return &text_; });
    form->SetTextObjectState(1);
    const Seen fill = WhileOpen([form] { form->OnCommand(CNoteToolFormText::IDC_FILL_COLOR); },
                                [](CNoteColorPaletteDlg& popup) { popup.GetNoFill()->click(); });
    ASSERT_TRUE(fill.opened);
    EXPECT_TRUE(fill.noFill);
    EXPECT_FALSE(fill.slider);
    const Seen line = WhileOpen([form] { form->OnCommand(CNoteToolFormText::IDC_LINE_COLOR); },
                                [](CNoteColorPaletteDlg& popup) {
                                    popup.GetSlider()->setValue(9);
                                    QTest::mouseClick(popup.GetSwatch(1), Qt::LeftButton);
                                });
    ASSERT_TRUE(line.opened);
    EXPECT_FALSE(line.noFill);
    ASSERT_TRUE(line.slider);
    // Widths 0 to 100, starting at the text box's width.
    EXPECT_EQ(line.sliderMin, 0);
    EXPECT_EQ(line.sliderMax, 100);
    EXPECT_EQ(line.sliderValue, 4);
    EXPECT_EQ(text_.calls,
              (std::vector<std::string>{
                  "fill 0", "linesize 9",
                  "line " + std::to_string(CNoteToolFormText::WordToArgb(SwatchWord(1)))}));
}

TEST_F(ColorPaletteRunnersTest, WithoutThePopupInstalledTheColourButtonsOpenNothing) {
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
