/*
 * Measures the small message popup: its size and the places of its label and button come from the
 * width of the message in the popup's own font. The title and message are set first, then
 * Prepare() lays the popup out, or DoModal() shows it until OK is clicked.
 */
#include "ToolBar/SearchPopup.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <string>

namespace {

TEST(SearchPopupTest, ThePopupFollowsItsMessage) {
    InitDialogGlobals();
    const QString messages[] = {QStringLiteral("No results found."), QString(),
                                QString(400, QChar(0x05d0)), QStringLiteral("a\tb\x01")};
    for (const QString& message : messages) {
        CSearchPopup popup;
        popup.SetTitle(QString());
        popup.SetMessage(message);
        popup.Prepare();
        const QFontMetrics metrics(popup.font());
        const int cx = metrics.horizontalAdvance(message);
        // The width is the message's plus 150 and the height is fixed, so an empty message gives
        // 150 by 120.
        EXPECT_EQ(popup.size(), QSize(cx + 150, 120));
        EXPECT_EQ(popup.GetMessageLabel()->geometry(), QRect(80, 35, cx, metrics.height()));
        EXPECT_EQ(popup.GetMessageLabel()->text(), message);
        EXPECT_FALSE(popup.GetMessageLabel()->wordWrap());
        const int cxOk = metrics.horizontalAdvance(QStringLiteral("OK"));
        // This leaves 5 pixels free at the right (55 - 50) and at the bottom (28 - 23).
        EXPECT_EQ(popup.GetOkButton()->geometry(),
                  QRect(popup.width() - cxOk - 55, 120 - 28, cxOk + 50, 23));
        EXPECT_EQ(popup.windowTitle(), QString());
    }
}

TEST(SearchPopupTest, AThreeHundredPixelMessageGivesA450By120Popup) {
    InitDialogGlobals();
    CSearchPopup popup;
    // A message whose measured width is 300 pixels: wide characters first, then narrower ones.
    QString message;
    const QFontMetrics metrics(popup.font());
    for (char c : std::string("WMmwoae1tli.:| ")) {
        // Each character is added while the text still fits in 300 pixels, so the later, narrower
        // ones fill the rest.
        while (metrics.horizontalAdvance(message + QLatin1Char(c)) <= 300)
            message += QLatin1Char(c);
    }
    // A font that cannot reach exactly 300 stops the test here.
    ASSERT_EQ(metrics.horizontalAdvance(message), 300);
    popup.SetMessage(message);
    popup.Prepare();
    EXPECT_EQ(popup.size(), QSize(450, 120));
}

TEST(SearchPopupTest, OkEndsThePopup) {
    InitDialogGlobals();
    CSearchPopup popup;
    popup.SetTitle(QStringLiteral("Find"));
    popup.SetMessage(QStringLiteral("No results found."));
    // Queued before DoModal(), which blocks; the click comes from inside its loop.
    QTimer::singleShot(0, &popup, [&popup] {
        if (popup.isVisible()) popup.GetOkButton()->click();
    });
    EXPECT_EQ(popup.DoModal(), IDOK);
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("Find"));
    EXPECT_EQ(DialogShownFlag(), 0);
}

}  // namespace
