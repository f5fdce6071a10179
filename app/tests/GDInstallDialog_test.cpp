// The cloud drive's install prompt: its text by mode, and Yes opening https addresses only.

#include "Common/GDInstallDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

QStringList g_opened;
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
        EXPECT_TRUE(dialog.GetPrompt()->text().startsWith("To export notes into Google Drive"));
        EXPECT_TRUE(dialog.GetPrompt()->text().endsWith(QString::fromUtf8(c.address) + "?"));
        QPushButton* button = c.yes ? dialog.GetYesButton() : dialog.GetNoButton();
        QTimer::singleShot(0, button, &QPushButton::click);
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

}  // namespace
