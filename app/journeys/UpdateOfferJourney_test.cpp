// The update offer of a start as a user meets it: the maker's server says a newer version
// exists, the user presses "Update", and the download page of the settings is handed to the
// desktop only when it is an https address.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "kavel_test/Files.h"
#include "kavel_test/Journey.h"
#include "kavel_test/PythonServer.h"
#include "kavel_test/TempDir.h"

namespace {

namespace fs = std::filesystem;

using kavel_test::Journey;

// A server on 127.0.0.1 that answers every request with 404 (a newer version exists).
constexpr const char* kNotFoundServer = R"(import http.server, os, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(sys.argv[1] + "/port.part", "w") as f:
    f.write(str(server.server_port))
os.rename(sys.argv[1] + "/port.part", sys.argv[1] + "/port")
server.serve_forever()
)";

// Waits (at most 20 s) for the file to hold a whole line.
bool WaitForFile(const std::string& path) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        const std::string text = kavel_test::ReadFile(path);
        if (!text.empty() && text.back() == '\n') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Starts the program with the download page in the settings, answers the offer with "Update"
// and waits for the start-up to end.
void AcceptTheOffer(Journey& journey, int port, const std::string& page) {
    {
        QSettings settings(QString::fromStdString(journey.profile().settingsFile()),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("Update/DownloadPage"),
                          QStringLiteral("http://127.0.0.1:%1/check").arg(port));
        settings.setValue(QStringLiteral("Update/SupportPage"), QString::fromStdString(page));
        settings.setValue(QStringLiteral("Settings/UpdateTimeCheck"), 0);
        settings.setValue(QStringLiteral("Settings/AutoCheckForUpdate"), 1);
    }
    ASSERT_TRUE(journey.start());
    const kavel_test::Control offer = journey.waitWindow("Update");
    journey.clickButton("Update", offer.id);
    // Accepting the update ends the start-up: the program ends as a start that did not finish.
    EXPECT_EQ(journey.waitExit(), 1) << journey.output();
}

// The desktop's opener is a stand-in on the program's PATH that notes what it was given: an
// https page reaches it, a file address from the settings never does.
TEST(UpdateOfferJourney, OnlyAnHttpsDownloadPageIsHandedToTheDesktop) {
    kavel_test::TempDir server;
    kavel_test::WriteFile(server / "server.py", kNotFoundServer);
    kavel_test::PythonServer notFound("the update server", server.path(),
                                      {server / "server.py", server.path()});
    ASSERT_GT(notFound.port(), 0);

    Journey journey;
    const std::string home = journey.profile().home();
    const std::string opened = home + "/opened.txt";
    kavel_test::WriteFile(home + "/bin/xdg-open", "#!/bin/sh\necho \"$@\" >> '" + opened + "'\n");
    ::chmod((home + "/bin/xdg-open").c_str(), 0755);
    journey.program().setEnv("PATH", home + "/bin:/usr/bin:/bin");
    journey.passFirstStart();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();

    AcceptTheOffer(journey, notFound.port(), "https://www.example.com/kavel/download");
    // The opener runs detached from the program, which has ended by now.
    EXPECT_TRUE(WaitForFile(opened)) << journey.output();
    EXPECT_EQ(kavel_test::ReadFile(opened), "https://www.example.com/kavel/download\n");

    fs::remove(opened);
    AcceptTheOffer(journey, notFound.port(), "file:///etc/passwd");
    EXPECT_NE(journey.output().find("The download page is not an https address"), std::string::npos)
        << journey.output();
    EXPECT_FALSE(fs::exists(opened)) << kavel_test::ReadFile(opened);
}

}  // namespace
