// The colour pop-up: its pages, "No fill", the custom swatch and eyedropper, the slider's clamped
// value, closing, and a quit while it runs.

#include "Note/NoteColorPaletteDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <vector>

#include "../SliderDrag.h"
#include "Common/CommonUtil.h"
#include "Common/SelectButton.h"

namespace {

class PopupChange : public NoteColorPaletteDlgChangeListener {
public:
    void onSizeChanged(int size) override { sizes.push_back(size); }
    void onColorChanged(uint32_t colour) override { colours.push_back(colour); }
    std::vector<int> sizes;
    std::vector<uint32_t> colours;
};

class NoteColorPaletteDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadKavelPictures();
        CNoteColorPaletteDlg::ResetCustomColor();
        owner_ = std::make_unique<QWidget>();
        owner_->setGeometry(100, 100, 300, 300);
        owner_->show();
    }
    void TearDown() override {
        popup_.reset();
        owner_.reset();
        CNoteColorPaletteDlg::ResetCustomColor();
    }
    CNoteColorPaletteDlg* Make(bool slider, bool noFill) {
        popup_ = std::make_unique<CNoteColorPaletteDlg>(owner_.get());
        popup_->m_bShowSlider = slider ? 1 : 0;
        popup_->m_bShowNoFill = noFill ? 1 : 0;
        popup_->SetChangeListener(&change_);
        return popup_.get();
    }

    PopupChange change_;
    std::unique_ptr<QWidget> owner_;
    std::unique_ptr<CNoteColorPaletteDlg> popup_;
};

TEST_F(NoteColorPaletteDlgTest, OpensOnPageOneAndItsPageButtonsStopAtTheEnds) {
    CNoteColorPaletteDlg* popup = Make(false, false);
    popup->Create();
    EXPECT_EQ(popup->GetPage(), 1);
    popup->OnPreviousPage();
    EXPECT_EQ(popup->GetPage(), 0);
    EXPECT_FALSE(popup->GetPreviousPage()->isEnabled());
    popup->OnNextPage();
    popup->OnNextPage();
    popup->OnNextPage();
    EXPECT_EQ(popup->GetPage(), 3);
    EXPECT_FALSE(popup->GetNextPage()->isEnabled());
    EXPECT_EQ(popup->GetSwatch(0)->geometry(), QRect(18, 6, 23, 23));
    EXPECT_EQ(popup->GetPreviousPage()->geometry(), QRect(3, 8, 15, 47));
}

TEST_F(NoteColorPaletteDlgTest, NoFillReportsZeroAndUncheckingRestoresTheSwatch) {
    CNoteColorPaletteDlg* popup = Make(false, true);
    popup->Create();
    EXPECT_EQ(popup->GetNoFill()->geometry(), QRect(18, 6, 80, 16));
    EXPECT_EQ(popup->GetSwatch(0)->geometry(), QRect(18, 24, 23, 23));
    // Without a swatch chosen before, unchecking takes the page's first swatch.
    popup->OnNoFill(true);
    EXPECT_EQ(change_.colours, std::vector<uint32_t>{0u});
    popup->OnNoFill(false);
    ASSERT_EQ(change_.colours.size(), 2u);
    EXPECT_EQ(change_.colours[1], CNoteColorPalette::kColorTable[1][0]);
    EXPECT_EQ(popup->GetSwatch(0)->m_bChecked, 1);
    EXPECT_FALSE(popup->GetNoFill()->isChecked());

    popup->OnSwatch(4);
    ASSERT_EQ(change_.colours.size(), 3u);
    popup->OnNoFill(true);
    EXPECT_EQ(change_.colours.back(), 0u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(popup->GetSwatch(i)->m_bChecked, 0);
    EXPECT_TRUE(popup->GetNoFill()->isChecked());
    popup->OnNoFill(false);
    EXPECT_EQ(change_.colours.back(), CNoteColorPalette::kColorTable[1][4]);
    EXPECT_EQ(popup->GetSwatch(4)->m_bChecked, 1);
    // A swatch click unchecks the box.
    popup->OnNoFill(true);
    popup->OnSwatch(2);
    EXPECT_FALSE(popup->GetNoFill()->isChecked());
}

TEST_F(NoteColorPaletteDlgTest, TheEyedropperFillsTheCustomSwatchAndReportsNothing) {
    CNoteColorPaletteDlg* popup = Make(false, false);
    popup->SetPixelReader([](const QPoint&) { return std::optional<uint32_t>(0xFF0AC81Eu); });
    popup->Create();
    popup->OnCustomSwatch();
    // Empty: nothing reported.
    EXPECT_TRUE(change_.colours.empty());
    popup->OnEyedropper();
    ASSERT_TRUE(popup->IsEyedropperActive());
    // The click lands outside the pop-up: the pick, not a close.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(-50, -50), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(popup, &press);
    EXPECT_FALSE(popup->IsEyedropperActive());
    EXPECT_EQ(popup->GetCustomSwatch()->GetColor(), 0xFF1EC80Au);
    EXPECT_EQ(popup->GetCustomSwatch()->GetPictureMode(), 0);
    EXPECT_TRUE(change_.colours.empty());
    // The user applies it with the custom swatch; a later pop-up offers it again.
    popup->OnCustomSwatch();
    EXPECT_EQ(change_.colours, std::vector<uint32_t>{0xFF1EC80Au});
    CNoteColorPaletteDlg later(owner_.get());
    later.Create();
    EXPECT_EQ(later.GetCustomSwatch()->GetColor(), 0xFF1EC80Au);
}

TEST_F(NoteColorPaletteDlgTest, TheSliderShowsItsValueClampedIntoTheRange) {
    const struct {
        int min;
        int max;
        int value;
        int shown;
    } cases[] = {{10, 100, 500, 100}, {10, 100, -3, 10}, {0, 20, 7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        CNoteColorPaletteDlg* popup = Make(true, false);
        popup->m_nSliderMin = c.min;
        popup->m_nSliderMax = c.max;
        popup->SetSliderValue(c.value);
        popup->Create();
        EXPECT_EQ(popup->GetSlider()->GetPosition(), c.shown);
        EXPECT_EQ(popup->GetSliderLabel()->text(), QString::number(c.shown));
    }
    // The picture slider with the pop-ups' thumb; set from the opener it reports nothing.
    CNoteZoomInStatusSlider* slider = popup_->GetSlider();
    EXPECT_EQ(slider->m_nThumbNormal, 3733u);
    EXPECT_EQ(slider->GetThumb()->size(), QSize(11, 20));
    popup_->SetSliderValue(40);
    EXPECT_TRUE(change_.sizes.empty());
    // A drag of the thumb, then a press on the track's far end.
    ASSERT_TRUE(note_test::DragSliderTo(slider, 12));
    EXPECT_EQ(change_.sizes, std::vector<int>{12});
    EXPECT_EQ(popup_->GetSliderLabel()->text(), QStringLiteral("12"));
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(slider->width() - 1, slider->height() / 2));
    EXPECT_EQ(change_.sizes, (std::vector<int>{12, slider->GetMaximum()}));
    EXPECT_EQ(popup_->GetSliderLabel()->text(), QString::number(slider->GetMaximum()));
}

TEST_F(NoteColorPaletteDlgTest, RunReturnsWhenThePopupClosesAndOnAQuit) {
    CNoteColorPaletteDlg* popup = Make(true, true);
    QTimer::singleShot(0, popup, [popup] {
        popup->OnSwatch(3);
        popup->hide();
    });
    EXPECT_EQ(RunColorPalettePopup(1, owner_.get(), popup, 120, 140),
              CNoteColorPaletteDlg::kChosen);
    EXPECT_EQ(popup->size(), QSize(203, 166));
    EXPECT_FALSE(popup->isVisible());

    // The program's quit while the pop-up waits: the wait returns and the program's loop ends.
    CNoteColorPaletteDlg* quitting = Make(false, false);
    int result = -1;
    QTimer::singleShot(0, qApp, [&] {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        result = RunColorPalettePopup(0, owner_.get(), quitting, 120, 140);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(result, CNoteColorPaletteDlg::kNothing);
    EXPECT_EQ(quitting->size(), QSize(203, 110));
    EXPECT_FALSE(quitting->isVisible());

    // The tests go on after the program's loop ended. Closing the last window while quitting
    // posted a second quit; delivered outside a loop it would end every later modal loop at
    // once, so it goes, and a later modal loop still runs.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    QCoreApplication::processEvents();
    QDialog later;
    QTimer::singleShot(0, &later, [&later] { later.done(7); });
    EXPECT_EQ(later.exec(), 7);
}

}  // namespace
