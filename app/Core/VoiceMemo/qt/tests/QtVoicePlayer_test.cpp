#include "QtVoicePlayer/QtVoicePlayer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "GstTone.h"
#include "VoiceMemoService/VoiceMemoService.h"
#include "VoiceMemoTestNote.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"

namespace {

using ControlCore::QtVoicePlayer;
using ControlCore::VoiceMemoService;
using ControlCore::VoicePlayer;

constexpr int kWaitMs = 5000;
// How long a file the backend takes for audio may play before it ends: a cut file may play what
// it holds in real time, and a loaded machine plays it slower.
constexpr int kBadFileEndMs = 30000;

// The generated tone as memo 0 of a note, served with the Qt player.
class QtVoicePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string source = note_.cache.dir() / "tone";
        std::filesystem::create_directories(source);
        tone_ = source + "/tone.m4a";
        ASSERT_TRUE(voice_test::MakeTone(tone_)) << "gst-launch-1.0 is needed";
        ASSERT_TRUE(note_.note.AttachFile(SdkText("tone").get(), SdkText(tone_).get()));
        note_.setArray("VoiceMemo", {"tone"});
        note_.setArray("VoiceMemo_DisplayName", {"Tone"});
        ASSERT_TRUE(service_.construct(nullptr, &note_.access, std::make_unique<QtVoicePlayer>()));
    }

    voice_test::VoiceNote note_;
    std::string tone_;
    VoiceMemoService service_;
};

TEST_F(QtVoicePlayerTest, PlaysAMemoThroughTheService) {
    ASSERT_EQ(service_.getVoiceCount(), 1);
    EXPECT_EQ(service_.getVoiceDurationByIndex(0), "00:02");
    EXPECT_EQ(service_.getPlayDuration(), 0.0);
    ASSERT_EQ(service_.setVoice(0), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service_.getPlayDuration() > 0.0; }, kWaitMs));
    EXPECT_NEAR(service_.getPlayDuration(), 2.020, 0.050);
    EXPECT_EQ(service_.getState(), 0);

    ASSERT_EQ(service_.playStart(), 0);
    EXPECT_EQ(service_.getState(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service_.getCurrentPlayPosition() > 0.0; }, kWaitMs));
    ASSERT_EQ(service_.playPause(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service_.getState() == 4; }, kWaitMs));
    ASSERT_EQ(service_.setPlayStartPosition(1500), 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::abs(service_.getCurrentPlayPosition() - 1.5) < 0.1; }, kWaitMs))
        << service_.getCurrentPlayPosition();
    EXPECT_EQ(service_.getState(), 4);
    EXPECT_EQ(service_.getCurrentPlayPositionText(), "00:01");

    // Played on from 1.5 s, the memo ends and reads as stopped.
    ASSERT_EQ(service_.playStart(), 0);
    EXPECT_EQ(service_.getState(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service_.getState() == 0; }, kWaitMs));

    ASSERT_EQ(service_.playStart(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service_.getState() == 2; }, kWaitMs));
    ASSERT_EQ(service_.playStop(), 0);
    EXPECT_EQ(service_.getState(), 0);
    EXPECT_EQ(service_.setVoice(-1), 0);
    EXPECT_EQ(service_.getPlayDuration(), 0.0);
}

// Files that are no audio load or fail cleanly and end stopped (or playing, for as long as the
// backend takes them for audio), within the wait.
TEST(QtVoicePlayerFilesTest, BadFilesEndStopped) {
    kavel_test::TempDir dir;
    const std::string tone = dir / "tone.m4a";
    ASSERT_TRUE(voice_test::MakeTone(tone));
    const std::string whole = kavel_test::ReadFile(tone);
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,    0,    0,
                                 13,   'I', 'H', 'D', 'R',  0,    0,    0,    1,    0,    0,
                                 0,    1,   8,   6,   0,    0,    0,    0x1f, 0x15, 0xc4, 0x89};
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"png.m4a", std::string(reinterpret_cast<const char*>(png), sizeof png)},
        {"empty.m4a", ""},
        {"half.m4a", whole.substr(0, whole.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kavel_test::WriteFile(dir / c.name, c.bytes);
        QtVoicePlayer player;
        ASSERT_EQ(player.load(dir / c.name), 0);
        const int played = player.play();
        EXPECT_TRUE(played == VoicePlayer::kDone || played == VoicePlayer::kBackendError) << played;
        // A cut file plays what it holds; some backends then hold the stream as playing
        // without an end. Either way a stop ends it.
        const bool ended =
            QTest::qWaitFor([&] { return player.state() == VoicePlayer::kStopped; }, kBadFileEndMs);
        if (!ended) {
            EXPECT_EQ(player.state(), VoicePlayer::kPlaying) << c.name;
        }
        EXPECT_EQ(player.stop() <= 0, true);
        EXPECT_EQ(player.state(), VoicePlayer::kStopped);
    }
}

TEST(QtVoicePlayerFilesTest, NothingLoadedIsRefused) {
    QtVoicePlayer player;
    EXPECT_EQ(player.play(), VoicePlayer::kNoMedia);
    EXPECT_EQ(player.pause(), VoicePlayer::kNoMedia);
    EXPECT_EQ(player.seek(1.0), VoicePlayer::kNoMedia);
    EXPECT_EQ(player.state(), VoicePlayer::kStopped);
    EXPECT_EQ(player.duration(), 0.0);
    EXPECT_EQ(player.load(""), VoicePlayer::kNoMedia);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
