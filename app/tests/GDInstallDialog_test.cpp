// The cloud drive's install prompt: its text by mode, Yes opening https addresses only, and
// without an https page the setting that names it, with only Close.

#include "Common/GDInstallDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

QStringList g_opened;
// Takes the place of the real opener, so no browser starts, and returns true as if the page had
// opened. The list is shared by the tests, so each case that reads it empties it first.
bool RecordOpen(const QString& address) {
    g_opened << address;
    return true;
}

TEST(GDInstallDialogTest, YesOpensOnlyHttpsAddressesAndNoOpensNothing) {
    const struct {
        const char* address;
        bool yes;
        bool opened;
    } cases[] = {
        {"https://drive.example.com", true, true},
        {"http://drive.example.com", true, false},
        {"javascript:alert(1)", true, false},
        {"file:///etc/passwd", true, false},
        {"", true, false},
        {"https://drive.example.com", false, false},
    };
    for (const auto& c : cases) {
        g_opened.clear();
        CGDInstallDialog dialog;
        dialog.SetWebAddress(QString::fromUtf8(c.address));
        dialog.SetUrlOpener(RecordOpen);
        dialog.SetImportMode(false);
        dialog.Prepare();
        const QString text = dialog.GetPrompt()->text();
        EXPECT_TRUE(text.startsWith("To export notes into Google Drive"));
        // Worked out from the address, not from the opened column: the last row has an https page
        // but answers No, so its prompt offers the page and still nothing opens.
        const bool https = QString::fromUtf8(c.address).startsWith("https://");
        if (https)
            EXPECT_TRUE(text.endsWith(QString::fromUtf8(c.address) + "?")) << c.address;
        else
            EXPECT_TRUE(
                text.endsWith("set CloudDrive/WebAddress in the settings to its https "
                              "address."))
                << c.address;
        // Even a Yes pressed where it is not offered opens nothing but an https page.
        QPushButton* button = c.yes ? dialog.GetYesButton() : dialog.GetNoButton();
        // A click() works on a hidden button as long as it is enabled, so this reaches Yes even
        // where the prompt does not offer it. The timer is set first because DoModal blocks until
        // the answer.
        QTimer::singleShot(0, button, &QPushButton::click);
        // Yes ends with IDOK even when the address was refused, so the result alone does not tell
        // that a page was opened.
        EXPECT_EQ(dialog.DoModal(), c.yes ? IDOK : IDCANCEL) << c.address;
        EXPECT_EQ(g_opened, c.opened ? QStringList{c.address} : QStringList()) << c.address;
    }
}

TEST(GDInstallDialogTest, TheImportModeSpeaksOfTheImport) {
    CGDInstallDialog dialog;
    dialog.SetImportMode(true);
    dialog.Prepare();
    EXPECT_TRUE(dialog.GetPrompt()->text().startsWith("To import notes from Google Drive"));
}

TEST(GDInstallDialogTest, WithoutAnHttpsPageItNamesTheSettingAndOnlyCloses) {
    // An address without a scheme, such as drive.example, counts as no page, just as an empty or
    // http one does.
    const struct {
        const char* address;
        bool offered;
    } cases[] = {
        {"https://drive.example/download", true},
        {"", false},
        {"http://drive.example/download", false},
        {"drive.example", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        for (bool importMode : {true, false}) {
            g_opened.clear();
            CGDInstallDialog prompt;
            prompt.SetImportMode(importMode);
            prompt.SetWebAddress(QString::fromLatin1(c.address));
            prompt.SetUrlOpener(RecordOpen);
            prompt.Prepare();
            // Shown without a modal loop, so that the buttons can be examined before one is
            // clicked. Until the window is up, isVisible() is false for its children, whatever
            // their own state.
            prompt.show();
            const QString text = prompt.GetPrompt()->text();
            EXPECT_EQ(prompt.GetYesButton()->isVisible(), c.offered);
            EXPECT_TRUE(prompt.GetNoButton()->isVisible());
            EXPECT_EQ(text.contains(QStringLiteral("CloudDrive/WebAddress")), !c.offered)
                << text.toStdString();
            EXPECT_EQ(text.contains(QStringLiteral("Do you want to go to")), c.offered);
            // Guards against the question being built around an empty address.
            EXPECT_FALSE(text.contains(QStringLiteral("go to ?")));
            if (c.offered) {
                EXPECT_EQ(prompt.GetNoButton()->text(), QStringLiteral("No"));
                prompt.GetYesButton()->click();
                EXPECT_EQ(g_opened, QStringList{QString::fromLatin1(c.address)});
            } else {
                EXPECT_EQ(prompt.GetNoButton()->text(), QStringLiteral("Close"));
                prompt.GetNoButton()->click();
                EXPECT_TRUE(g_opened.isEmpty());
            }
            EXPECT_FALSE(prompt.isVisible());
        }
    }
}

}  // namespace
