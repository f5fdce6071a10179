/*
 * Drives the page bookmark dialog without a modal loop and checks which of its parts are on, off
 * or visible in each state. A test may hand the dialog a stored title and colour through
 * SetPageIndex before showing it, then clicks and types as a user would. The getters are read
 * between the steps, and result() after a click that closes the dialog. Storing a bookmark needs
 * both a title and a colour, so the tests change one at a time and look at OK after each.
 */
#include "Note/PageIndexDlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// A dialog shown without a modal loop, so that the test drives it; its result is read after
// it closes.
class PageIndexDlgTest : public ::testing::Test {
protected:
    // The events queued by show() are run here, so that visibility and layout are settled before a
    // test reads them or clicks at a position.
    void Show(CPageIndexDlg& dialog) {
        dialog.show();
        QCoreApplication::processEvents();
    }
    static void Click(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // Walks swatches 0 to 11. Comparing the count with 1 shows that choosing a colour leaves no
    // second swatch selected, which a look at the chosen swatch alone would miss.
    static int SelectedSwatches(const CPageIndexDlg& dialog) {
        int n = 0;
        for (int i = 0; i < 12; ++i) n += dialog.GetSwatch(i)->IsSelected() ? 1 : 0;
        return n;
    }
};

TEST_F(PageIndexDlgTest, APageWithoutBookmarkOpensOnNoIndexWithOkOff) {
    CPageIndexDlg dialog;
    Show(dialog);
    EXPECT_TRUE(dialog.GetNoIndexRadio()->isChecked());
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    EXPECT_TRUE(dialog.GetDim()->isVisible());
    EXPECT_FALSE(dialog.GetTitleEdit()->isEnabled());
    EXPECT_FALSE(dialog.GetSwatch(0)->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Index page"));
    EXPECT_EQ(dialog.size(), QSize(473, 296));
}

TEST_F(PageIndexDlgTest, ABookmarkOpensOnIndexWithItsColourSelected) {
    struct Case {
        const char* colour;
        // Zero-based swatch number, one less than the number in the name: "color03" gives 2 and
        // "color12" gives 11. -1 means that no swatch is selected.
        int selected;
        bool ok;
    };
    // "color00" and "color13" lie just outside the range on either side, and "COLOR01" shows that
    // case matters. In those rows the title is kept but OK stays off, because a colour is still to
    // be chosen.
    const Case cases[] = {
        {"color03", 2, true},   {"color12", 11, true},  {"color00", -1, false},
        {"color13", -1, false}, {"COLOR01", -1, false}, {"", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        CPageIndexDlg dialog;
        dialog.SetPageIndex(QStringLiteral("Ideas"), QString::fromLatin1(c.colour));
        Show(dialog);
        EXPECT_TRUE(dialog.GetIndexRadio()->isChecked());
        EXPECT_FALSE(dialog.GetDim()->isVisible());
        EXPECT_EQ(dialog.GetTitleEdit()->text(), QStringLiteral("Ideas"));
        EXPECT_EQ(dialog.GetSelectedColor(), c.selected);
        EXPECT_EQ(SelectedSwatches(dialog), c.selected >= 0 ? 1 : 0);
        if (c.selected >= 0) {
            EXPECT_TRUE(dialog.GetSwatch(c.selected)->IsSelected());
        }
        EXPECT_EQ(dialog.GetOkButton()->isEnabled(), c.ok);
        // A name outside the twelve counts as no colour.
        EXPECT_EQ(dialog.GetColorName(), c.ok ? QString::fromLatin1(c.colour) : QString());
    }
}

TEST_F(PageIndexDlgTest, MakingABookmarkNeedsATitleAndAColour) {
    CPageIndexDlg dialog;
    Show(dialog);
    Click(dialog.GetIndexRadio());
    // The flag is 1 while the index choice is on and 0 after the no-index radio is clicked.
    EXPECT_EQ(dialog.GetIndexFlag(), 1);
    EXPECT_FALSE(dialog.GetDim()->isVisible());
    EXPECT_TRUE(dialog.GetTitleEdit()->isEnabled());
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    QTest::keyClicks(dialog.GetTitleEdit(), QStringLiteral("Ideas"));
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    // Swatch 5 is read back as "color06" at the end of this test.
    Click(dialog.GetSwatch(5));
    EXPECT_TRUE(dialog.GetSwatch(5)->IsSelected());
    EXPECT_EQ(SelectedSwatches(dialog), 1);
    EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
    // Emptying the title turns OK off again, a new title on.
    dialog.GetTitleEdit()->clear();
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    QTest::keyClicks(dialog.GetTitleEdit(), QStringLiteral("Ideas"));
    EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
    Click(dialog.GetOkButton());
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetTitle(), QStringLiteral("Ideas"));
    EXPECT_EQ(dialog.GetColorName(), QStringLiteral("color06"));
}

TEST_F(PageIndexDlgTest, TitlesLoseLeadingBlanksAndAreCutToTenCodePoints) {
    // One code point of four UTF-8 bytes, which QString holds as two QChars. Ten of them have a
    // length of 20, so a limit that counted QChars would keep just five.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        QString typed;
        QString title;
        bool notice;
    };
    const Case cases[] = {
        {QStringLiteral("   Notes"), QStringLiteral("Notes"), false},
        {QStringLiteral("abcdefghij"), QStringLiteral("abcdefghij"), false},
        {QStringLiteral("abcdefghijk"), QStringLiteral("abcdefghij"), true},
        {emoji.repeated(11), emoji.repeated(10), true},
        // A lone surrogate counts as one character; a NUL stays a character.
        {QString(QChar(0xD800)) + QStringLiteral("bcdefghijk"),
         QString(QChar(0xD800)) + QStringLiteral("bcdefghij"), true},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
         QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        CPageIndexDlg dialog;
        // The colour is set beforehand, so that OK depends on the title alone.
        dialog.SetPageIndex(QString(), QStringLiteral("color01"));
        Show(dialog);
        // Pasted at once, as a paste or an input method gives it.
        dialog.GetTitleEdit()->insert(c.typed);
        EXPECT_EQ(dialog.GetTitle(), c.title);
        EXPECT_EQ(dialog.GetTitleEdit()->text(), c.title);
        // An ASSERT, because the block below uses the notice pointer and must not run when a
        // notice was expected but is missing.
        ASSERT_EQ(dialog.GetNotice() != nullptr, c.notice);
        if (c.notice) {
            EXPECT_EQ(dialog.GetNotice()->m_strMessage,
                      QStringLiteral("Maximum number of characters (10) exceeded."));
            EXPECT_EQ(dialog.GetNotice()->m_strTitle, QStringLiteral("Error"));
            // The notice is closed by hand and the events are run before the pointer is read
            // again, by then null.
            dialog.GetNotice()->done(IDCANCEL);
            QCoreApplication::processEvents();
            EXPECT_EQ(dialog.GetNotice(), nullptr);
        }
        EXPECT_EQ(dialog.GetOkButton()->isEnabled(), !c.title.isEmpty());
    }
}

TEST_F(PageIndexDlgTest, OkWithNothingOrARemovalEndsWithCancel) {
    {
        CPageIndexDlg dialog;
        Show(dialog);
        // Going to the index choice and back leaves a page that had no bookmark as it was, so
        // there is no change for OK to apply.
        Click(dialog.GetIndexRadio());
        Click(dialog.GetNoIndexRadio());
        EXPECT_TRUE(dialog.GetDim()->isVisible());
        EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
        // OK stays off: nothing to store or remove.
        Click(dialog.GetOkButton());
        EXPECT_TRUE(dialog.isVisible());
    }
    {
        // A bookmark to remove, but no note: only closes.
        CPageIndexDlg dialog;
        dialog.SetPageIndex(QStringLiteral("Ideas"), QStringLiteral("color01"));
        dialog.m_nPage = 3;
        Show(dialog);
        Click(dialog.GetNoIndexRadio());
        EXPECT_EQ(dialog.GetIndexFlag(), 0);
        EXPECT_FALSE(dialog.GetTitleEdit()->isEnabled());
        EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
        Click(dialog.GetOkButton());
        // OK was pressed, yet the result is IDCANCEL, so a caller that looks at the result sees no
        // change.
        EXPECT_EQ(dialog.result(), IDCANCEL);
    }
}

}  // namespace
