/*
 * Checks the About box: the build code in its version line, its fixed layout, the notice below the
 * legal line and the result of OK. The code comes from the modification time of a program file, so
 * FileWrittenAt makes a file with a chosen time and SetProgramFile names it before OnInitDialog
 * fills the label. BuildCode and BuildCodeOfFile are also called directly, for dates at and beyond
 * the limits and for a missing file.
 */
#include "HelpDlg/HelpAbout.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <QDateTime>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QTimer>
#include <fstream>

#include "kavel_test/TempDir.h"

namespace {

class HelpAboutTest : public ::testing::Test {
protected:
    void SetUp() override { InitDialogGlobals(); }

    // A file last written at the UTC time.
    std::string FileWrittenAt(const std::string& name, const QDateTime& utc) {
        const std::string path = m_dir / name;
        std::ofstream(path) << "x";
        // The stream above is a temporary, closed at the end of its statement, so no late write
        // can move the times set here.
        const timeval times[2] = {{static_cast<time_t>(utc.toSecsSinceEpoch()), 0},
                                  {static_cast<time_t>(utc.toSecsSinceEpoch()), 0}};
        EXPECT_EQ(::utimes(path.c_str(), times), 0);
        return path;
    }

    kavel_test::TempDir m_dir;
};

// The code is a year letter, a month letter (A for January) and a two-digit day: 5 November 2014
// gives N, K and 05.
TEST_F(HelpAboutTest, BuildCodeFollowsTheProgramFilesDateInUtc) {
    const struct {
        int year, month, day, hour;
        const char* expected;
    } cases[] = {
        {2014, 11, 5, 12, "Version _NK05"},
        {2013, 1, 31, 12, "Version _MA31"},
        {2014, 12, 1, 12, "Version _NL01"},
        // Late in the UTC day: a local-time conversion east of UTC would give the next day.
        {2014, 12, 1, 23, "Version _NL01"},
        {2014, 12, 1, 0, "Version _NL01"},
    };
    for (const auto& c : cases) {
        // At 00:30 UTC a local-time conversion west of UTC would fall back to 30 November and give
        // _NK30.
        const QDateTime utc(QDate(c.year, c.month, c.day), QTime(c.hour, 30), QTimeZone::utc());
        CHelpAbout about;
        about.SetProgramFile(QString::fromStdString(FileWrittenAt("kavel", utc)));
        about.OnInitDialog();
        EXPECT_EQ(about.GetVersionLabel()->text().toStdString(), c.expected)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour;
    }
}

// The expected year characters have codes 1936 below the year: 2014 gives 78, which is N, and 1969
// gives 33, the first printable one after the space. By the same sum 1950 would give 14, a control
// character, and 2100 would give 164, beyond ASCII; both yield an empty code.
TEST_F(HelpAboutTest, BuildCodeOfDatesOutsideTheCodeIsEmpty) {
    EXPECT_EQ(CHelpAbout::BuildCode(QDate()), QString());
    EXPECT_EQ(CHelpAbout::BuildCode(QDate(1950, 1, 1)), QString());
    EXPECT_EQ(CHelpAbout::BuildCode(QDate(2100, 1, 1)), QString());
    EXPECT_EQ(CHelpAbout::BuildCode(QDate(1969, 7, 20)), QStringLiteral("_!G20"));
    EXPECT_EQ(CHelpAbout::BuildCodeOfFile(QString::fromStdString(m_dir / "missing")), QString());
}

TEST_F(HelpAboutTest, LayoutAndReadOnlyNoticeAfterTheLegalLine) {
    CHelpAbout about;
    about.OnInitDialog();
    EXPECT_EQ(about.size(), QSize(612, CaptionHeight + 363));
    EXPECT_EQ(about.GetVersionLabel()->geometry(), QRect(111, 85, 200, 17));
    EXPECT_EQ(about.GetEdit()->geometry(), QRect(35, 119, 542, 194));
    EXPECT_EQ(about.GetOkButton()->geometry(), QRect(496, 325, 81, 23));
    EXPECT_EQ(about.GetOkButton()->text(), QStringLiteral("OK"));
    EXPECT_TRUE(about.GetEdit()->isReadOnly());
    const QStringList lines = about.GetEdit()->toPlainText().split(u'\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QString());
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Copyright")));
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(lines[4], CHelpAbout::OpenSourceNotice().split(u'\n').first());
    EXPECT_FALSE(lines[4].isEmpty());
}

TEST_F(HelpAboutTest, OkClosesTheModalBoxWithOk) {
    CHelpAbout about;
    QTimer::singleShot(0, &about, [&about] {
        if (about.isVisible()) about.GetOkButton()->click();
    });
    EXPECT_EQ(about.DoModal(), IDOK);
}

}  // namespace
