// The selection form over a real note and a recording object panel connector: the mode buttons
// and the stored selection type, the object buttons by selection and object types, the colours
// of the property panes' messages, the palette pop-ups' reports and the stacking order.

#include "Note/NoteToolFormSelection.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/ColorButton.h"
#include "Common/SelectButton.h"
#include "Note/NoteObjectPanelConnector.h"
#include "NoteHelper/NoteHelper.h"
#include "RegisteredWindow.h"
#include "ToolPaneTestRig.h"
#include "orvi/OrviView.h"

namespace {

using tool_pane_test::ToolPaneTest;

// The object panels' connector as the form sees it: answers set by the test, every call recorded.
class RecordingConnector : public INoteObjectPanelConnector {
public:
    bool HasFillableType() override { return fillable; }
    bool HasOutlinedType() override { return outlined; }
    int getFillColor() override { return fill; }
    int getLineColor() override { return line; }
    void setFillColor(int argb) override { calls.push_back("fill " + std::to_string(argb)); }
    void setLineColor(int argb) override { calls.push_back("line " + std::to_string(argb)); }
    float getLineSize() override { return size; }
    float getMinLineSize() override { return minSize; }
    float getMaxLineSize() override { return maxSize; }
    void setLineSize(float value) override {
        calls.push_back("size " + std::to_string(static_cast<int>(value)));
    }
    bool isCheckVideoPlayState() override { return playing; }
    void StopAndCloseVideoPlayers() override {
        calls.push_back("stop players");
        playing = false;
    }
    bool HasPanelManager() override { return manager; }
    void setBringToFront() override { calls.push_back("front"); }
    void setSendToBack() override { calls.push_back("back"); }

    bool fillable = true;
    bool outlined = true;
    int fill = 0;
    int line = 0;
    float size = 3;
    float minSize = 1;
    float maxSize = 20;
    bool playing = false;
    bool manager = true;
    std::vector<std::string> calls;
};

class SelectionFormTest : public ToolPaneTest {
protected:
    void SetUp() override {
        ToolPaneTest::SetUp();
        CNoteObjectPanelConnection::SetConnectorLookup(
            [this] { return connectorOn_ ? &connector_ : nullptr; });
        CNoteToolFormSelection::SetPaletteRunner([this](const CNoteSelectionPaletteRequest& request,
                                                        INoteSelectionPaletteReports& reports) {
            requests_.push_back(request);
            if (duringPopup_) duringPopup_(reports);
        });
    }
    void TearDown() override {
        CNoteToolFormSelection::SetPaletteRunner({});
        CNoteObjectPanelConnection::SetConnectorLookup({});
        ToolPaneTest::TearDown();
    }
    // A one-page note with the strokes, shown, in selection mode; its note.
    ControlCore::NoteHelper* OpenInSelectionMode(const std::string& name, int strokes = 0) {
        CNoteEditView* view = Open(name, 1);
        if (view == nullptr) return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        ControlCore::NoteHelper* note = view->GetNoteHelper();
        UseThinInkPen(note);
        for (int i = 0; i < strokes; ++i) {
            PenStroke(note->getView(), QPointF(80.5, 100.5 + 50 * i),
                      QPointF(200.5, 120.5 + 50 * i));
            QCoreApplication::sendPostedEvents();
        }
        EXPECT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kSelection), 1);
        QCoreApplication::sendPostedEvents();
        return note;
    }
    CNoteToolFormSelection* Form() const {
        return dynamic_cast<CNoteToolFormSelection*>(
            Dialog()->GetForm(CNoteEditModeBar::kSelection));
    }
    bool On(int id) const {
        if (CSelectButton* button = Form()->GetButton(id)) return button->isEnabled();
        return Form()->GetColorButton(id)->isEnabled();
    }
    int Checked(int id) const { return Form()->GetButton(id)->m_bChecked; }
    // The rectangle tool dragged over both strokes.
    static void SelectBoth(ControlCore::NoteHelper* note) {
        note->setSettingSelectionType(1);
        PenStroke(note->getView(), QPointF(40.5, 60.5), QPointF(300.5, 260.5));
        QCoreApplication::sendPostedEvents();
    }

    RecordingConnector connector_;
    bool connectorOn_ = true;
    std::vector<CNoteSelectionPaletteRequest> requests_;
    std::function<void(INoteSelectionPaletteReports&)> duringPopup_;
};

TEST_F(SelectionFormTest, TheDialogHoldsTheFormWithItsButtonsInPlace) {
    ASSERT_NE(OpenInSelectionMode("form.kvx"), nullptr);
    ASSERT_NE(Form(), nullptr);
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
        if (button == nullptr) button = Form()->GetColorButton(row.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), row.place);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(row.tip));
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
    ASSERT_FALSE(note->hasSelectedObject());
    Form()->RefreshControls();
    for (int id : {32946, 32947, 32948, 32949}) EXPECT_FALSE(On(id)) << id;
    EXPECT_TRUE(On(32944));
    EXPECT_TRUE(On(32945));
    // The lasso still works with nothing selected.
    Form()->GetButton(32945)->click();
    EXPECT_EQ(note->getSettingSelectionType(), 1);
    Form()->GetButton(32944)->click();
    EXPECT_EQ(note->getSettingSelectionType(), 0);
    EXPECT_EQ(Checked(32944), 1);
    EXPECT_EQ(Checked(32945), 0);
}

TEST_F(SelectionFormTest, TheSelectionAndItsTypesEnableTheObjectButtons) {
    ControlCore::NoteHelper* note = OpenInSelectionMode("types.kvx", 2);
    ASSERT_NE(note, nullptr);
    SelectBoth(note);
    ASSERT_TRUE(note->hasSelectedObject());
    struct Row {
        bool fillable;
        bool outlined;
        bool connector;
        bool fillOn;
        bool lineOn;
    };
    const Row rows[] = {{true, true, true, true, true},
                        {false, true, true, false, true},
                        {true, false, true, true, false},
                        {false, false, true, false, false},
                        {true, true, false, false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.fillable << row.outlined << row.connector);
        connector_.fillable = row.fillable;
        connector_.outlined = row.outlined;
        connectorOn_ = row.connector;
        Form()->RefreshControls();
        EXPECT_EQ(On(32946), row.fillOn);
        EXPECT_EQ(On(32947), row.lineOn);
        EXPECT_TRUE(On(32948));
        EXPECT_TRUE(On(32949));
    }
    EXPECT_EQ(Checked(32945), 1);
}

TEST_F(SelectionFormTest, ColoursFromTheConnectorAndThePanesMessagesShowOnTheButtons) {
    ControlCore::NoteHelper* note = OpenInSelectionMode("colours.kvx", 2);
    ASSERT_NE(note, nullptr);
    SelectBoth(note);
    CColorButton* fill = Form()->GetColorButton(32946);
    CColorButton* line = Form()->GetColorButton(32947);
    // Mixed outline colours: a transparent line button.
    connector_.line = -1;
    connector_.fill = static_cast<int>(0x80FF0000u);
    Form()->RefreshControls();
    EXPECT_EQ(line->m_nAlpha, 0);
    EXPECT_EQ(fill->m_nAlpha, 0x80);
    EXPECT_EQ(fill->m_clrSwatch, 0xFF0000);
    struct Row {
        intptr_t wParam;
        int alpha;
        int swatch;
    };
    const Row rows[] = {{-1, 0, 0},
                        {0, 0, 0},
                        {static_cast<intptr_t>(0x80FF0000u), 0x80, 0xFF0000},
                        {static_cast<intptr_t>(static_cast<int>(0x80FF0000u)), 0x80, 0xFF0000},
                        {static_cast<intptr_t>(0xFF00FF00u), 0xFF, 0x00FF00}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wParam);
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
    note->setSettingSelectionType(1);
    Form()->RefreshControls();
    ASSERT_EQ(Checked(32945), 1);
    for (int type : {2, -1, INT_MAX}) {
        SCOPED_TRACE(type);
        Orvi::OrviSettingSelectionInfo info = note->getView()->GetSelectionSettingInfo();
        info.type = type;
        note->getView()->SetSelectionSettingInfo(info);
        Form()->RefreshControls();
        Form()->SetSelectedButton(type);
        EXPECT_EQ(Checked(32944), 0);
        EXPECT_EQ(Checked(32945), 1);
    }
}

TEST_F(SelectionFormTest, WithoutACanvasViewTheModeButtonsChangeNothing) {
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
    ControlCore::NoteHelper* note = OpenInSelectionMode("fill.kvx", 2);
    ASSERT_NE(note, nullptr);
    SelectBoth(note);
    Form()->RefreshControls();
    duringPopup_ = [](INoteSelectionPaletteReports& reports) {
        // Palette words: red with alpha 0x80, then "No fill".
        reports.OnColorWord(0x800000FFu);
        reports.OnColorWord(0);
    };
    Form()->GetColorButton(32946)->click();
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].target, 1);
    EXPECT_TRUE(requests_[0].noFillBox);
    EXPECT_FALSE(requests_[0].slider);
    EXPECT_EQ(Form()->GetColorTarget(), 1);
    EXPECT_EQ(connector_.calls,
              (std::vector<std::string>{"fill " + std::to_string(static_cast<int>(0x80FF0000u)),
                                        "fill 0"}));
    EXPECT_EQ(Form()->GetColorButton(32946)->m_nAlpha, 0);
}

TEST_F(SelectionFormTest, TheLinePopUpsSliderAndItsReportsReachTheConnector) {
    ControlCore::NoteHelper* note = OpenInSelectionMode("line.kvx", 2);
    ASSERT_NE(note, nullptr);
    SelectBoth(note);
    Form()->RefreshControls();
    duringPopup_ = [](INoteSelectionPaletteReports& reports) {
        reports.OnLineSize(7);
        reports.OnColorWord(0xFF00FF00u);
    };
    connector_.size = 3.9f;
    Form()->GetColorButton(32947)->click();
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].target, 2);
    EXPECT_TRUE(requests_[0].slider);
    EXPECT_FALSE(requests_[0].noFillBox);
    EXPECT_TRUE(requests_[0].sliderEnabled);
    EXPECT_EQ(requests_[0].minSize, 1);
    EXPECT_EQ(requests_[0].maxSize, 20);
    EXPECT_EQ(requests_[0].size, 3);
    EXPECT_EQ(connector_.calls,
              (std::vector<std::string>{"size 7",
                                        "line " + std::to_string(static_cast<int>(0xFF00FF00u))}));
}

TEST_F(SelectionFormTest, LineSizeLimitsThatFormNoRangeShowTheSizeAloneDisabled) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float minSize, maxSize, size;
        bool enabled;
        int min, max, value;
    };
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
    SelectBoth(note);
    Form()->RefreshControls();
    duringPopup_ = [this](INoteSelectionPaletteReports& reports) {
        // The note's connector goes while the pop-up's loop runs.
        connectorOn_ = false;
        reports.OnColorWord(0xFF0000FFu);
        reports.OnLineSize(5);
    };
    Form()->GetColorButton(32947)->click();
    EXPECT_EQ(requests_.size(), 1u);
    EXPECT_TRUE(connector_.calls.empty());
}

TEST_F(SelectionFormTest, TheStackingOrderStopsPlayingVideosFirst) {
    ControlCore::NoteHelper* note = OpenInSelectionMode("order.kvx", 2);
    ASSERT_NE(note, nullptr);
    SelectBoth(note);
    Form()->RefreshControls();
    connector_.playing = true;
    Form()->GetButton(32948)->click();
    EXPECT_EQ(connector_.calls, (std::vector<std::string>{"stop players", "front"}));
    connector_.calls.clear();
    Form()->GetButton(32949)->click();
    EXPECT_EQ(connector_.calls, (std::vector<std::string>{"back"}));
    // Without a panel manager only the players are stopped.
    connector_.calls.clear();
    connector_.manager = false;
    connector_.playing = true;
    Form()->OnNoteSelectionBringForward();
    EXPECT_EQ(connector_.calls, (std::vector<std::string>{"stop players"}));
    // Without a connector nothing is called.
    connector_.calls.clear();
    connectorOn_ = false;
    Form()->OnNoteSelectionSendBackward();
    EXPECT_TRUE(connector_.calls.empty());
}

}  // namespace
