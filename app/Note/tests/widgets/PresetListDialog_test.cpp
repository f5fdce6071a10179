#include "Note/PresetListDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <vector>

#include "Common/KavelDialog.h"
#include "Common/SelectButton.h"
#include "Note/PresetList.h"
#include "Note/PresetListDialogScroll.h"
#include "Note/PresetListItem.h"
#include "Note/PresetListWnd.h"
#include "Note/PresetScrollHandle.h"
#include "kavel_test/Golden.h"

namespace {

// The pen form's side: a stroke preview per preset and every request recorded.
class RecordingOwner : public CPresetListDialog::IPresetListDialogListener {
public:
    void DrawPenPresetPreview(QPainter* painter, int index) override {
        painter->setPen(QPen(QColor(30, 60, 200), 3));
        painter->drawLine(20, 20, 60 + 8 * index, 20);
    }
    void DeletePresetByIndex(int index) override { deleted.push_back(index); }
    void SelectPresetByIndex(int index) override { selected.push_back(index); }
    QString GetPresetPenName(int) override { return QStringLiteral("InkPen"); }
    float GetPresetPenSize(int) override { return 2.0f; }
    int GetPresetPenAlpha(int) override { return 255; }

    std::vector<int> deleted, selected;
};

class PresetListDialogTest : public testing::Test {
protected:
    void SetUp() override {
        InitDialogGlobals();
        UiLogFont.setFamily(QStringLiteral("DejaVu Sans"));
        popup = std::make_unique<CPresetListDialog>();
        popup->SetListener(&owner);
    }
    void TearDown() override { popup.reset(); }

    void Open(int presets) {
        popup->SetPresetCount(presets);
        popup->move(100, 100);
        popup->show();
    }
    CPresetList* List() const { return popup->GetList(); }
    CPresetListDialogScroll* Bar() const { return popup->GetScroll(); }
    CPresetScrollHandle* Handle() const { return Bar()->GetHandle(); }
    // A wheel turn over the popup (the window system hands the popup what its entries leave).
    void Wheel(int delta) {
        QWheelEvent wheel(QPointF(50, 50), popup->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(popup.get(), &wheel);
    }
    void Mouse(QWidget* to, QEvent::Type type, QPoint at) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), to->mapToGlobal(QPointF(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    }
    void Key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(List(), &press);
    }

    RecordingOwner owner;
    std::unique_ptr<CPresetListDialog> popup;
};

TEST_F(PresetListDialogTest, TheWindowsStandWhereThePopupPutsThem) {
    Open(0);
    EXPECT_EQ(popup->size(), QSize(180, 125));
    EXPECT_TRUE(popup->IsInitialised());
    EXPECT_EQ(popup->GetHolder()->geometry(), QRect(3, 1, 168, 122));
    EXPECT_EQ(Bar()->geometry(), QRect(172, 4, 3, 115));
    EXPECT_EQ(Bar()->GetCtrlId(), 1320);
    EXPECT_EQ(Handle()->GetCtrlId(), 1003);
    EXPECT_EQ(Handle()->geometry(), QRect(0, 0, 3, 38));
    EXPECT_EQ(List()->parentWidget(), popup->GetHolder());
    EXPECT_TRUE(popup->windowFlags() & Qt::FramelessWindowHint);
    // The holder's corners are cut.
    EXPECT_FALSE(popup->GetHolder()->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(popup->GetHolder()->mask().contains(QPoint(1, 0)));
    EXPECT_FALSE(popup->GetHolder()->mask().contains(QPoint(167, 121)));
}

TEST_F(PresetListDialogTest, ThreePresetsFitAndDisableTheBar) {
    Open(3);
    EXPECT_FALSE(Bar()->isEnabled());
    EXPECT_FALSE(Handle()->isVisible());
    Wheel(-120);
    EXPECT_EQ(Bar()->GetPosition(), 0);
    EXPECT_EQ(List()->y(), 0);
    Open(4);
    EXPECT_TRUE(Bar()->isEnabled());
    EXPECT_TRUE(Handle()->isVisible());
    Open(0);
    EXPECT_FALSE(Handle()->isVisible());
}

TEST_F(PresetListDialogTest, TheWheelStepsTenAtATime) {
    Open(10);
    Wheel(-120);
    EXPECT_EQ(Bar()->GetPosition(), 10);
    EXPECT_EQ(List()->y(), -27);
    EXPECT_EQ(Handle()->geometry(), Bar()->GetHandleRect(10));
    Wheel(120);
    EXPECT_EQ(Bar()->GetPosition(), 0);
    EXPECT_EQ(List()->y(), 0);
    const struct {
        int delta;
        int position;
        int y;
    } cases[] = {{1, 0, 0},         {-1, 0, 0},      {-119, 0, 0},
                 {-1, 10, -27},     {10000, 0, 0},   {-10000, 100, -278},
                 {-120, 100, -278}, {60, 100, -278}, {60, 90, -250}};
    for (const auto& c : cases) {
        Wheel(c.delta);
        EXPECT_EQ(Bar()->GetPosition(), c.position) << c.delta;
        EXPECT_EQ(List()->y(), c.y) << c.delta;
    }
}

TEST_F(PresetListDialogTest, TheHandleTravelsWithinTheTrack) {
    Open(10);
    const struct {
        int position;
        QRect handle;
    } cases[] = {{0, QRect(0, 0, 3, 38)},
                 {100, QRect(0, 77, 3, 38)},
                 {50, QRect(0, 38, 3, 38)},
                 {13, QRect(0, 10, 3, 38)}};
    for (const auto& c : cases) EXPECT_EQ(Bar()->GetHandleRect(c.position), c.handle);
    // Track presses put the handle's centre under the pointer, within the track.
    const struct {
        int y;
        int position;
        int top;
    } presses[] = {{96, 100, 77}, {5, 0, 0}, {57, 49, 38}, {200, 100, 77}, {-40, 0, 0}};
    QSignalSpy drawn(Bar(), &CPresetListDialogScroll::customDraw);
    for (const auto& p : presses) {
        Mouse(Bar(), QEvent::MouseButtonPress, QPoint(1, p.y));
        EXPECT_EQ(Bar()->GetPosition(), p.position) << p.y;
        EXPECT_EQ(Handle()->y(), p.top) << p.y;
        EXPECT_EQ(List()->y(), -(278 * p.position) / 100) << p.y;
        Mouse(Bar(), QEvent::MouseButtonRelease, QPoint(1, p.y));
    }
    EXPECT_EQ(drawn.size(), 5);
}

TEST_F(PresetListDialogTest, DraggingTheHandleScrollsTheListAndReleasingReportsIt) {
    Open(10);
    QSignalSpy drawn(Bar(), &CPresetListDialogScroll::customDraw);
    QSignalSpy released(Bar(), &CPresetListDialogScroll::releasedCapture);
    Mouse(Handle(), QEvent::MouseButtonPress, QPoint(1, 19));
    EXPECT_EQ(Bar()->GetPosition(), 0);
    // Far outside the strip the handle stops at the bottom.
    Mouse(Handle(), QEvent::MouseMove, QPoint(40, 500));
    EXPECT_EQ(Bar()->GetPosition(), 100);
    EXPECT_EQ(Handle()->y(), 77);
    EXPECT_EQ(List()->y(), -278);
    Mouse(Handle(), QEvent::MouseMove, QPoint(1, -19));  // the handle's centre to 58
    EXPECT_EQ(Handle()->y(), 39);
    EXPECT_EQ(Bar()->GetPosition(), 50);
    EXPECT_EQ(List()->y(), -139);
    EXPECT_EQ(drawn.size(), 3);
    EXPECT_EQ(released.size(), 0);
    Mouse(Handle(), QEvent::MouseButtonRelease, QPoint(1, 19));
    EXPECT_EQ(released.size(), 1);
    EXPECT_EQ(Bar()->GetPosition(), 50);
    // A move without the button does nothing.
    QMouseEvent hover(QEvent::MouseMove, QPointF(1, 30), Handle()->mapToGlobal(QPointF(1, 30)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Handle(), &hover);
    EXPECT_EQ(Bar()->GetPosition(), 50);
}

TEST_F(PresetListDialogTest, ABarNotificationWhileTheListFitsPutsTheBarBack) {
    Open(3);
    Bar()->setEnabled(true);
    Mouse(Bar(), QEvent::MouseButtonPress, QPoint(1, 96));
    EXPECT_EQ(Bar()->GetPosition(), 0);
    EXPECT_EQ(Handle()->geometry(), QRect(0, 0, 3, 38));
    EXPECT_EQ(List()->y(), 0);
}

TEST_F(PresetListDialogTest, ATrackNoLongerThanTheHandleAnswersTheMinimum) {
    Open(10);
    Bar()->resize(3, 38);
    Mouse(Bar(), QEvent::MouseButtonPress, QPoint(1, 30));
    EXPECT_EQ(Bar()->GetPosition(), 0);
    Bar()->resize(3, 20);
    EXPECT_EQ(Bar()->GetPositionFromHandle(), 0);
}

TEST_F(PresetListDialogTest, TheKeyboardMovesTheHandle) {
    Open(10);
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Down);
    EXPECT_EQ(List()->y(), -38);
    EXPECT_EQ(Bar()->GetPosition(), 13);
    EXPECT_EQ(Handle()->geometry(), Bar()->GetHandleRect(13));
}

TEST_F(PresetListDialogTest, DeletingDownToThreeHidesTheHandle) {
    Open(5);
    EXPECT_TRUE(Handle()->isVisible());
    List()->DeleteItemById(60004);
    EXPECT_TRUE(Handle()->isVisible());
    QTest::mouseClick(List()->GetItem(1)->GetDeleteButton(), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(owner.deleted, (std::vector<int>{4, 1}));
    EXPECT_FALSE(Bar()->isEnabled());
    EXPECT_FALSE(Handle()->isVisible());
    EXPECT_TRUE(popup->isVisible());
}

TEST_F(PresetListDialogTest, AClickOrReturnChoosesAndHides) {
    Open(3);
    QTest::mouseClick(List()->GetItem(2), Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(owner.selected, (std::vector<int>{2}));
    EXPECT_FALSE(popup->isVisible());
    Open(3);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_EQ(owner.selected, (std::vector<int>{2, 1}));
    EXPECT_FALSE(popup->isVisible());
    // Showing again clears the highlight: Return then chooses nothing.
    Open(3);
    EXPECT_EQ(List()->GetHighlighted(), -1);
    Key(Qt::Key_Return);
    EXPECT_EQ(owner.selected.back(), -1);
    // Escape is the list's: the popup stays.
    Open(3);
    Key(Qt::Key_Escape);
    EXPECT_TRUE(popup->isVisible());
    // Without an owner a choice still hides the popup.
    popup->SetListener(nullptr);
    Key(Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(owner.selected.size(), 3u);
}

TEST_F(PresetListDialogTest, LosingActivationHides) {
    Open(3);
    popup->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(popup.get()));
    QWidget other;
    other.show();
    other.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }, 2000));
}

TEST_F(PresetListDialogTest, AResizeSnapsBack) {
    Open(3);
    const QSize sizes[] = {{300, 300}, {10, 10}, {180, 126}};
    for (const QSize& size : sizes) {
        popup->resize(size);
        EXPECT_EQ(popup->size(), QSize(180, 125)) << size.width() << "x" << size.height();
    }
}

TEST_F(PresetListDialogTest, TheFrameTrackAndHandleMatchTheirPictures) {
    Open(10);
    const QImage frame = popup->ComposeFrame();
    // The frame's grey line runs round the edge; the inside is white.
    EXPECT_EQ(frame.pixel(0, 60), 0xFF9A9A9Au);
    EXPECT_EQ(frame.pixel(90, 0), 0xFF9A9A9Au);
    EXPECT_EQ(frame.pixel(179, 60), 0xFF9A9A9Au);
    EXPECT_EQ(frame.pixel(90, 124), 0xFF9A9A9Au);
    EXPECT_EQ(frame.pixel(90, 60), 0xFFFFFFFFu);
    const QImage track = Bar()->TrackPicture();
    EXPECT_EQ(track.size(), QSize(3, 115));
    const QImage handle = Handle()->Picture();
    EXPECT_EQ(handle.size(), QSize(3, 38));
    QImage whole(popup->size(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    popup->render(&whole, QPoint(), QRegion(),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren);
    const struct {
        const char* name;
        const QImage& image;
    } goldens[] = {{"preset_popup_frame", frame},
                   {"preset_popup_track", track},
                   {"preset_popup_handle", handle},
                   {"preset_popup_ten", whole}};
    for (const auto& g : goldens) {
        kavel_test::ExpectGolden(
            kavel_test::kGoldenDir, "kavel_app_note_widgets", g.name,
            kavel_test::PictureOf(g.image.constBits(), g.image.width(), g.image.height(),
                                  static_cast<int>(g.image.bytesPerLine())));
    }
}

TEST_F(PresetListDialogTest, NoOwnerAnswersEmpty) {
    popup->SetListener(nullptr);
    Open(2);
    CPresetList::IPresetListListener* reports = List()->GetListener();
    ASSERT_NE(reports, nullptr);
    EXPECT_EQ(reports->GetPresetPenName(0), QString());
    EXPECT_EQ(reports->GetPresetPenSize(0), 0.0f);
    EXPECT_EQ(reports->GetPresetPenAlpha(0), 0);
    List()->DeleteItemById(60000);
    EXPECT_EQ(List()->GetItemCount(), 1);
    EXPECT_TRUE(owner.deleted.empty());
}

}  // namespace
