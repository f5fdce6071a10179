// Signing in to the cloud account as a user meets it: a service that does not answer gives
// "Network Error" and keeps the local drive; a sign-in page that is not set up says which
// setting to set, over the Options that asked for it, and Options goes on answering; run as the
// administrator, the sign-in page says it cannot be shown and the program goes on.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSettings>
#include <fstream>
#include <sstream>
#include <string>

#include "kavel_test/Journey.h"

namespace sign_in_journey {

using kavel_test::Control;
using kavel_test::Journey;
using kavel_test::Tree;

// A TCP port on 127.0.0.1 that takes connections (the kernel completes them) and answers
// nothing, until closed.
class ListeningPort {
public:
    ListeningPort() {
        // Not handed down to the program, which would keep it listening.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~ListeningPort() { Close(); }
    ListeningPort(const ListeningPort&) = delete;
    ListeningPort& operator=(const ListeningPort&) = delete;
    int port() const { return m_port; }
    // Nothing listens at the port any more.
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

std::string Local(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

void SetSettings(const Journey& journey, const std::string& signInPage,
                 const std::string& accountHost) {
    QSettings s(QString::fromStdString(journey.profile().settingsFile()), QSettings::IniFormat);
    if (signInPage.empty())
        s.remove(QStringLiteral("Cloud/SignInPage"));
    else
        s.setValue(QStringLiteral("Cloud/SignInPage"), QString::fromStdString(signInPage));
    s.setValue(QStringLiteral("Cloud/AccountHost"), QString::fromStdString(accountHost));
    s.setValue(QStringLiteral("Cloud/ServiceId"), QStringLiteral("ab12cd34ef"));
    s.sync();
}

int StoredSyncType(const Journey& journey) {
    QSettings s(QString::fromStdString(journey.profile().settingsFile()), QSettings::IniFormat);
    return s.value(QStringLiteral("Settings/SyncType")).toInt();
}

// The modal window once it is another than the one given (the next one a button opens).
Control NextModal(Journey& journey, const std::string& before) {
    const Tree t = journey.waitFor(
        [&](const Tree& t) {
            const Control* modal = t.byId(t.modal);
            return modal != nullptr && modal->id != before && journey.isShown(*modal);
        },
        "the next modal window");
    return *t.byId(t.modal);
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Whether the running program has the web engine's library mapped.
bool WebEngineLoaded(Journey& journey) {
    std::ifstream maps("/proc/" + std::to_string(journey.program().pid()) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    EXPECT_FALSE(text.str().empty()) << "the program's maps could not be read";
    return Has(text.str(), "libQt6WebEngineCore");
}

TEST(SignInJourney, AServiceThatDoesNotAnswerGivesNetworkErrorAndTheAdministratorGetsABox) {
    ListeningPort service;
    ASSERT_NE(service.port(), 0);
    Journey journey;
    journey.passFirstStart();
    ASSERT_EQ(journey.exitProgram(), 0);
    SetSettings(journey, "https://" + Local(service.port()) + "/account/signin",
                Local(service.port()));
    journey.startReturning();
    // The program starts without the web engine; the first web page brings it in.
    journey.waitLibrary();
    EXPECT_FALSE(WebEngineLoaded(journey));

    // The service answers: the sign-in page is asked for.
    journey.menu({"File", "Sign in", "Velmora account"});
    if (::geteuid() == 0) {
        // Its web engine would end the whole program: a box tells why, and the program goes on.
        const Control box = journey.waitModal();
        EXPECT_TRUE(journey.isShown(box));
        const std::string told = journey.answer("Close");
        EXPECT_TRUE(
            Has(told, "The sign-in page cannot be shown when Kavel runs as the administrator"))
            << told;
    } else {
        // The page shows, over the frame and with the keys: Escape closes it.
        const Control page = journey.waitWindow("Velmora account");
        EXPECT_TRUE(journey.isShown(page));
        journey.waitFor([&](const Tree& t) { return t.active == page.id; },
                        "the sign-in window to be active");
        journey.key("Escape");
        journey.waitWindowGone("Velmora account");
    }
    // Not signed in: the local drive only, as the notice says.
    const std::string notice = journey.answer("OK");
    EXPECT_TRUE(Has(notice, "local drive only")) << notice;
    EXPECT_TRUE(journey.running());
    EXPECT_TRUE(WebEngineLoaded(journey));

    // The service stops answering: "Network Error", and nothing is asked for.
    service.Close();
    journey.menu({"File", "Sign in", "Velmora account"});
    journey.waitModal();
    const std::string error = journey.answer("Close");
    EXPECT_TRUE(Has(error, "Network Error")) << error;
    EXPECT_TRUE(Has(error, "No network connection. Connect to network and try again.")) << error;
    EXPECT_TRUE(Has(error, "Failed to set up the sync server.")) << error;
    journey.waitLibrary();
    EXPECT_EQ(journey.waitMainWindow().title, "Kavel");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    EXPECT_EQ(StoredSyncType(journey), 0);
}

TEST(SignInJourney, WithoutASignInPageOptionsSaysWhichSettingAndGoesOnAnswering) {
    ListeningPort accounts;
    ASSERT_NE(accounts.port(), 0);
    Journey journey;
    journey.passFirstStart();
    ASSERT_EQ(journey.exitProgram(), 0);
    SetSettings(journey, "", Local(accounts.port()));
    journey.startReturning();

    journey.menu({"Tools", "Options"});
    const Control options = journey.waitModal();
    const Control tabs = journey.waitControl(
        [&](const Control& c) { return c.window == options.id && c.is("QTabBar"); },
        "the options' tabs");
    ASSERT_NE(tabs.item("Sync"), nullptr);
    journey.click(*tabs.item("Sync"), tabs);
    journey.clickButton("Change", options.id);
    const Control chooser = NextModal(journey, options.id);
    EXPECT_EQ(chooser.title, "Change Sync Server");
    journey.clickText("Velmora account");
    journey.clickButton("OK", chooser.id);
    journey.waitWindowGone(chooser.title);

    // The box stands over Options, shown and with the keys.
    const Control box = NextModal(journey, options.id);
    EXPECT_TRUE(journey.isShown(box));
    const std::string told = journey.answer("Close");
    EXPECT_TRUE(Has(told, "No sign-in page is set for the Velmora account.")) << told;
    EXPECT_TRUE(Has(told, "Cloud/SignInPage")) << told;
    journey.answer("OK");  // only the local drive, as the notice says
    // Options answers again: its Sync page names no service, and Cancel closes it.
    journey.waitControl(
        [&](const Control& c) {
            return c.window == options.id && c.visible && c.text == "None (use local drive only)";
        },
        "the sync page's service");
    journey.clickButton("Cancel", options.id);
    journey.waitWindowGone(options.title);
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    EXPECT_EQ(StoredSyncType(journey), 0);
}

}  // namespace sign_in_journey
