#include "FileManager/WelcomeDlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <functional>

#include "Common/NoteOptions.h"
#include "kavel_test/TempDir.h"

namespace {

class WelcomeDlgTest : public ::testing::Test {
protected:
    void SetUp() override { InitDialogGlobals(); }

    QString StoredCover() {
        QSettings s(m_settings, QSettings::IniFormat);
        return s.value(QStringLiteral("Settings/DefaultCoverName")).toString();
    }
    int RunWith(CWelcomeDlg& box, const std::function<void()>& action) {
        QTimer::singleShot(0, &box, [&box, action] {
            if (box.isVisible()) action();
        });
        return box.DoModal();
    }

    kavel_test::TempDir m_dir;
    QString m_settings = QString::fromStdString(m_dir / "Kavel.conf");
    CNoteOptions m_options{m_settings, QString::fromStdString(m_dir / "autostart"),
                           QString::fromStdString(m_dir / "data")};
};

TEST_F(WelcomeDlgTest, CancelStoresTheFirstPageCoverOverAnEarlierDefault) {
    m_options.SetDefaultCoverName(QStringLiteral("3\\7\\"));
    CWelcomeDlg box(nullptr, &m_options);
    EXPECT_EQ(RunWith(box, [&box] { box.GetCancelButton()->click(); }), IDCANCEL);
    EXPECT_EQ(m_options.m_values.defaultCoverName, QStringLiteral("0\\"));
    EXPECT_EQ(StoredCover(), QStringLiteral("0\\"));
}

TEST_F(WelcomeDlgTest, EscapeIsCancel) {
    CWelcomeDlg box(nullptr, &m_options);
    EXPECT_EQ(RunWith(box, [&box] { box.reject(); }), IDCANCEL);
    EXPECT_EQ(StoredCover(), QStringLiteral("0\\"));
}

TEST_F(WelcomeDlgTest, StartLeavesTheCoverList) {
    m_options.SetDefaultCoverName(QStringLiteral("3\\7\\"));
    CWelcomeDlg box(nullptr, &m_options);
    EXPECT_EQ(RunWith(box, [&box] { box.GetStartButton()->click(); }), IDOK);
    EXPECT_EQ(StoredCover(), QStringLiteral("3\\7\\"));
}

TEST_F(WelcomeDlgTest, Layout) {
    CWelcomeDlg box(nullptr, &m_options);
    box.OnInitDialog();
    EXPECT_EQ(box.size(), QSize(458, CaptionHeight + 128));
    EXPECT_EQ(box.GetMessage()->geometry(), QRect(0, 33, 458, 17));
    EXPECT_EQ(box.GetMessage()->text(), QStringLiteral("Create notes to tell your stories."));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Welcome!"));
    // The lower panel starts 81 down; the buttons 9 below it, 193 and 99 left of its right edge.
    EXPECT_EQ(box.GetStartButton()->geometry(), QRect(458 - 193, 90, 86, 26));
    EXPECT_EQ(box.GetCancelButton()->geometry(), QRect(458 - 99, 90, 86, 26));
    EXPECT_EQ(box.GetStartButton()->text(), QStringLiteral("Start"));
    EXPECT_EQ(box.GetCancelButton()->text(), QStringLiteral("Cancel"));
}

}  // namespace
