#include "Note/ZoomTo.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include <limits>
#include <memory>

namespace {

class ZoomToTest : public testing::Test {
protected:
    // The box prepared as the editor prepares it, shown without a modal loop.
    void Open(int fitState, float zoom, float fitRatio = 0.75f) {
        box_ = std::make_unique<CZoomTo>();
        box_->m_fFitRatio = fitRatio;
        box_->SetCurrentZoom(fitState, zoom);
        box_->show();
    }
    QLineEdit* Field() const { return box_->GetSpin()->findChild<QLineEdit*>(); }
    void Type(const QString& text) {
        Field()->selectAll();
        QTest::keyClick(Field(), Qt::Key_Backspace);
        QTest::keyClicks(Field(), text);
    }
    void Press(const char* name) { box_->findChild<QPushButton*>(QLatin1String(name))->click(); }

    std::unique_ptr<CZoomTo> box_;
};

TEST_F(ZoomToTest, OpensAtTheCurrentZoom) {
    const struct {
        int fitState;
        float zoom;
        int checked;
        QString field;
    } cases[] = {
        {0, 1.0f, 3, "100"}, {0, 0.125f, -1, "13"}, {1, 0.7f, 0, "70"},
        {1, 2.0f, 0, "200"}, {0, 4.0f, 1, "400"},   {0, 0.5f, 4, "50"},
        {0, 0.1f, 5, "10"},  {0, 2.0f, 2, "200"},   {2, 1.37f, -1, "137"},
    };
    for (const auto& c : cases) {
        Open(c.fitState, c.zoom);
        EXPECT_EQ(box_->CheckedRadio(), c.checked) << c.zoom << " fit " << c.fitState;
        EXPECT_EQ(Field()->text(), c.field) << c.zoom << " fit " << c.fitState;
        EXPECT_EQ(box_->windowTitle(), QStringLiteral("Zoom to"));
        EXPECT_EQ(box_->GetRadio(0)->text(), QStringLiteral("Fit to window"));
    }
}

TEST_F(ZoomToTest, OutOfRangeNumbersAreCorrectedAndTheBoxStays) {
    const struct {
        QString typed;
        QString corrected;
    } cases[] = {{"5", "10"}, {"0", "10"}, {"", "10"}, {"450", "400"}, {"999", "400"}};
    for (const auto& c : cases) {
        Open(0, 1.0f);
        Type(c.typed);
        EXPECT_EQ(Field()->text(), c.typed);
        Press("ZoomToOk");
        EXPECT_TRUE(box_->isVisible()) << c.typed.toStdString();
        EXPECT_EQ(Field()->text(), c.corrected) << c.typed.toStdString();
        // The corrected number is then taken.
        Press("ZoomToOk");
        EXPECT_FALSE(box_->isVisible());
        EXPECT_EQ(box_->result(), IDOK);
        EXPECT_FLOAT_EQ(box_->m_fZoomRatio, c.corrected.toInt() / 100.0f);
        EXPECT_FALSE(box_->m_bFitChosen);
    }
}

TEST_F(ZoomToTest, TheFieldTakesThreeDigitsOnly) {
    Open(0, 1.0f);
    Type(QStringLiteral("ab"));
    EXPECT_EQ(Field()->text(), QString());
    Type(QStringLiteral("1x2-5"));
    EXPECT_EQ(Field()->text(), QStringLiteral("125"));
    QTest::keyClicks(Field(), QStringLiteral("7"));
    EXPECT_EQ(Field()->text(), QStringLiteral("125"));
    Press("ZoomToOk");
    EXPECT_EQ(box_->result(), IDOK);
    EXPECT_FLOAT_EQ(box_->m_fZoomRatio, 1.25f);
}

TEST_F(ZoomToTest, TypedPresetsCheckTheirRadio) {
    Open(0, 0.125f);
    const struct {
        QString typed;
        int checked;
    } cases[] = {{"200", 2}, {"201", -1}, {"400", 1}, {"50", 4}, {"10", 5}, {"100", 3}, {"7", -1}};
    for (const auto& c : cases) {
        Type(c.typed);
        EXPECT_EQ(box_->CheckedRadio(), c.checked)
            << c.typed.toStdString() << " shown " << Field()->text().toStdString();
    }
}

TEST_F(ZoomToTest, PresetsSetTheField) {
    Open(0, 1.37f);
    const struct {
        int radio;
        QString field;
    } cases[] = {{1, "400"}, {2, "200"}, {3, "100"}, {4, "50"}, {5, "10"}};
    for (const auto& c : cases) {
        box_->GetRadio(c.radio)->click();
        EXPECT_EQ(Field()->text(), c.field);
        EXPECT_EQ(box_->CheckedRadio(), c.radio);
        EXPECT_FALSE(box_->m_bFitChosen);
    }
    Press("ZoomToOk");
    EXPECT_FLOAT_EQ(box_->m_fZoomRatio, 0.1f);
}

TEST_F(ZoomToTest, FitPutsItsPercentageInTheFieldAndOkReturnsIt) {
    Open(0, 2.0f, 0.754f);
    box_->GetRadio(0)->click();
    EXPECT_EQ(Field()->text(), QStringLiteral("75"));
    EXPECT_EQ(box_->CheckedRadio(), 0);
    Press("ZoomToOk");
    EXPECT_EQ(box_->result(), IDOK);
    EXPECT_TRUE(box_->m_bFitChosen);
}

TEST_F(ZoomToTest, CancelNeverReturnsTheFit) {
    Open(1, 0.5f);
    box_->GetRadio(0)->click();
    Press("ZoomToCancel");
    EXPECT_EQ(box_->result(), IDCANCEL);
    EXPECT_FALSE(box_->m_bFitChosen);
}

TEST_F(ZoomToTest, AFitRatioThatIsNoZoomLeavesFitDisabled) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f,
                      std::numeric_limits<float>::infinity()}) {
        Open(1, 1.0f, bad);
        EXPECT_FALSE(box_->GetRadio(0)->isEnabled()) << bad;
        EXPECT_EQ(box_->CheckedRadio(), -1) << bad;
        box_->GetRadio(0)->click();
        EXPECT_EQ(Field()->text(), QStringLiteral("100"));
        Press("ZoomToOk");
        EXPECT_EQ(box_->result(), IDOK);
        EXPECT_FALSE(box_->m_bFitChosen);
        EXPECT_FLOAT_EQ(box_->m_fZoomRatio, 1.0f);
    }
}

}  // namespace
