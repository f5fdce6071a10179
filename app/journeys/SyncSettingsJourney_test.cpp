// Sync with no service set up, as a user meets it: the question's "Sync settings" opens the
// service chooser, and "Use local drive only" with OK signs in nowhere and leaves sync off.

#include <gtest/gtest.h>

#include <QSettings>
#include <string>

#include "kavel_test/Journey.h"

namespace sync_settings_journey {

using kavel_test::Control;
using kavel_test::Journey;
using kavel_test::Tree;

TEST(SyncSettingsJourney, SyncSettingsOpensTheServiceChooserAndLocalDriveOnlySignsInNowhere) {
    Journey journey;
    journey.passFirstStart();
    journey.menu({"Tools", "Sync"});
    const Control question = journey.waitModal();
    const std::string asked = journey.answer("Sync settings");
    EXPECT_NE(asked.find("Sync server is not set"), std::string::npos) << asked;
    const Control chooser = journey.waitModal();
    EXPECT_EQ(chooser.title, "Change Sync Server");
    EXPECT_NE(chooser.id, question.id);
    for (const char* label :
         {"Use local drive only", "Velmora account", "Evernote", "OK", "Cancel"})
        journey.waitControl(
            [&](const Control& c) {
                return c.window == chooser.id && c.visible && c.label() == label;
            },
            std::string("\"") + label + "\" in the service chooser");
    journey.clickText("Use local drive only");
    journey.clickButton("OK", chooser.id);
    journey.waitWindowGone(chooser.title);
    // No sign-in window, no other question: the library alone, its title naming no account.
    journey.waitLibrary();
    const Control frame = journey.waitMainWindow();
    EXPECT_EQ(frame.title, "Kavel");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    QSettings settings(QString::fromStdString(journey.profile().settingsFile()),
                       QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Settings/SyncType")).toInt(), 0);
    EXPECT_EQ(settings.value(QStringLiteral("Settings/SignInStatus")).toInt(), 0);
}

}  // namespace sync_settings_journey
