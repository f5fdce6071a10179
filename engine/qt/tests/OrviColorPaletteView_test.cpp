/*
 * Checks a palette of colour swatches: where they lie, which one is selected for a given colour,
 * and what a click reports to the listener. The rig creates the palette in a host widget and gives
 * it a recorder and an initial colour of 0, so every test starts from black on the custom swatch.
 * Colours pass through in two byte orders, and the tests pin down which calls take or return red
 * and blue exchanged.
 */
#include "Setting/OrviColorPaletteView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <vector>

#include "CommandEvent/OrviCommandEvent.h"
#include "Setting/CSingleButtonBitmap.h"
#include "SettingWindowsSupport.h"

namespace {

using Orvi::OrviColorPaletteView;

struct PaletteReport {
    uint32_t color;
    int type;
};

class PaletteRecorder : public OrviColorPaletteView::OnColorChangedListener {
public:
    void colorChanged(int color, int type) override {
        // Kept unsigned so that it compares directly with literals such as 0xFEFF0000u, which do
        // not fit in a signed int.
        reports.push_back({static_cast<uint32_t>(color), type});
    }
    std::vector<PaletteReport> reports;
};

struct PaletteRig {
    PaletteRig() {
        palette = new OrviColorPaletteView();
        palette->Create(0, 0, 480, 113, &host, 1);
        palette->SetInitialValue(&recorder, 0);
    }
    QWidget host;
    OrviColorPaletteView* palette = nullptr;
    PaletteRecorder recorder;
};

TEST(OrviColorPaletteView, SwatchesLieInTwoRowsOfSeven) {
    PaletteRig rig;
    for (int i = 0; i < OrviColorPaletteView::COLOR_NUM_MAX; ++i) {
        Orvi::CSingleButtonBitmap* swatch = rig.palette->Swatch(i);
        ASSERT_NE(swatch, nullptr) << i;
        // Columns are 53 apart and repeat every seven swatches. For i = 9 the column is 9 % 7 = 2,
        // so x = 56 + 53 * 2 = 162, and y = 67 for the second row.
        EXPECT_EQ(swatch->geometry(), QRect(56 + 53 * (i % 7), i < 7 ? 15 : 67, 48, 43)) << i;
        EXPECT_EQ(swatch->Id(), i);
    }
}

TEST(OrviColorPaletteView, TheInitialBlackSelectsTheCustomSwatch) {
    PaletteRig rig;
    EXPECT_EQ(rig.palette->Selection().Selected(), OrviColorPaletteView::CUSTOM_COLOR_IDX);
    rig.palette->setColor(static_cast<int>(0xFF131313u));
    EXPECT_EQ(rig.palette->Selection().Selected(), 11);
    rig.palette->setColor(static_cast<int>(0xFF000000u));
    EXPECT_EQ(rig.palette->Selection().Selected(), 12);
    // A colour that matches no fixed swatch falls to the custom one at index 12. GetColor then
    // returns it with red and blue exchanged: ABCDEF comes back as EFCDAB.
    rig.palette->setColor(static_cast<int>(0xFEABCDEFu));
    EXPECT_EQ(rig.palette->Selection().Selected(), 12);
    EXPECT_EQ(static_cast<uint32_t>(rig.palette->GetColor()) & 0xFFFFFF, 0xEFCDABu);
}

// The type is the swatch index plus one, so swatch 3 reports 4, and the reported alpha is 0xFE.
// Swatch 12 reports black here because the rig's initial colour is 0 and no custom colour has been
// set.
TEST(OrviColorPaletteView, ClicksReportTheSwatchColourAndType) {
    PaletteRig rig;
    struct Case {
        int swatch;
        uint32_t color;
        int type;
    } const cases[] = {
        {3, 0xFEFF0000u, 4},   {0, 0xFEFFFFFFu, 1},   {11, 0xFE131313u, 12},
        {12, 0xFE000000u, 13}, {13, 0xFEEFFFFFu, 14},
    };
    for (const Case& c : cases) {
        rig.recorder.reports.clear();
        setting_test::LeftClick(rig.palette->Swatch(c.swatch), QPoint(10, 10));
        ASSERT_EQ(rig.recorder.reports.size(), 1u) << c.swatch;
        EXPECT_EQ(rig.recorder.reports[0].color, c.color) << c.swatch;
        EXPECT_EQ(rig.recorder.reports[0].type, c.type) << c.swatch;
        EXPECT_EQ(rig.palette->Selection().Selected(), c.swatch);
    }
    // A command with a notification code, or of no swatch, reports nothing.
    rig.recorder.reports.clear();
    // Swatch 3 would report with code 0, as its click above shows, so the code of 1 alone is what
    // silences this command.
    Orvi::OrviCommandEvent coded(3, 1);
    QCoreApplication::sendEvent(rig.palette, &coded);
    Orvi::OrviCommandEvent unknown(14, 0);
    QCoreApplication::sendEvent(rig.palette, &unknown);
    EXPECT_TRUE(rig.recorder.reports.empty());
}

TEST(OrviColorPaletteView, ACustomColourIsShownAndReportedAsShown) {
    PaletteRig rig;
    rig.palette->setColor(static_cast<int>(0xFF2040A0u));
    EXPECT_EQ(rig.palette->Selection().Selected(), 12);
    // The custom swatch shows the colour (under its dimmed frame).
    const QImage look = setting_test::Rendered(rig.palette->Swatch(12));
    // (24, 21) is about the middle of the 48 by 43 swatch, away from its frame.
    EXPECT_EQ(QColor(look.pixel(24, 21)).rgb() & 0xFFFFFF, 0x2040A0u);
    rig.recorder.reports.clear();
    setting_test::LeftClick(rig.palette->Swatch(12), QPoint(10, 10));
    ASSERT_EQ(rig.recorder.reports.size(), 1u);
    EXPECT_EQ(rig.recorder.reports[0].color, 0xFE2040A0u);

    // The picker's colour comes in without alpha. GetColor gives it back opaque and with red and
    // blue exchanged, so 102030 turns into 302010.
    rig.palette->SetColorPickerColor(0x00102030);
    EXPECT_EQ(rig.palette->Selection().Selected(), 12);
    EXPECT_EQ(static_cast<uint32_t>(rig.palette->GetColor()), 0xFF302010u);
}

TEST(OrviColorPaletteView, SetSelectBoxTakesRedAndBlueExchanged) {
    PaletteRig rig;
    // With the bytes exchanged, 0000FF means red, the colour swatch 3 reports as FF0000. Read in
    // setColor's order it would be blue.
    rig.palette->SetSelectBox(static_cast<int>(0xFF0000FFu));  // red, exchanged
    EXPECT_EQ(rig.palette->Selection().Selected(), 3);
    rig.palette->SetSelectBox(static_cast<int>(0xFF000000u));
    EXPECT_EQ(rig.palette->Selection().Selected(), 12);
    rig.palette->SetColorPickerMode();
    EXPECT_EQ(rig.palette->Selection().Selected(), 12);
}

}  // namespace
