/*
 * Tests VoiceMemoService over a real note, with a fake player in place of real playback. The
 * service owns the player; a test steers it through a raw pointer and reads the calls it received
 * from a shared record. Selecting a memo loads or unloads the player, and play, pause, stop and
 * seek calls then go through to it. The checks compare the service's result codes, state and texts
 * with what the player was told and what it reports.
 */
#include "VoiceMemoService/VoiceMemoService.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeVoicePlayer.h"
#include "VoiceMemoTestNote.h"
#include "kavel_test/LogCapture.h"

namespace {

using ControlCore::VoiceMemoService;
using ControlCore::VoicePlayer;
using voice_test::FakeVoicePlayer;
using voice_test::VoiceNote;

// Keeps the reported playback states in order, so a test can compare the whole sequence; a report
// about recording fails the test.
class StateRecorder : public ControlCore::OnVoiceMemoListener {
public:
    void onRecordStateChanged(int) override { ADD_FAILURE() << "recording is not supported"; }
    void onStateChanged(int state) override { states.push_back(state); }
    std::vector<int> states;
};

class VoiceMemoServiceTest : public ::testing::Test {
protected:
    // Memos a and b, and memo c whose file is named "c.m4a.sh".
    void SetUp() override {
        note_.attach("a", 2000);
        note_.attach("b", 4000, ".M4A");
        note_.attach("c", 4000, ".m4a.sh");
        note_.setArray("VoiceMemo", {"a", "b", "c"});
        note_.setArray("VoiceMemo_DisplayName", {"A", "B", "C"});
    }
    // The raw pointer is valid only while the service holds the player, so do not use it after
    // destruct.
    FakeVoicePlayer* Construct() {
        auto player = std::make_unique<FakeVoicePlayer>(record_);
        FakeVoicePlayer* raw = player.get();
        EXPECT_TRUE(service_.construct(nullptr, &note_.access, std::move(player)));
        return raw;
    }

    VoiceNote note_;
    // Lives outside the player and is declared before the service, so calls made while the service
    // is torn down can still be recorded and read.
    FakeVoicePlayer::Record record_;
    VoiceMemoService service_;
};

TEST_F(VoiceMemoServiceTest, WithoutAControlEverythingAnswersNothing) {
    VoiceMemoService service;
    kavel_test::LogCapture log;
    EXPECT_EQ(service.getVoiceCount(), 0);
    EXPECT_TRUE(kavel_test::LogCapture::Has("getVoiceCount()"));
    EXPECT_EQ(service.setOnVoiceMemoListener(nullptr), 0);
    EXPECT_EQ(service.getCurrentVoice(), nullptr);
    EXPECT_EQ(service.setVoice(0), 0);
    EXPECT_EQ(service.removeVoice(), 0);
    service.renameVoice(0, "x");
    EXPECT_EQ(service.getVoiceList(), nullptr);
    EXPECT_EQ(service.addVoiceTag(1), nullptr);
    service.removeVoiceTag(nullptr);
    EXPECT_EQ(service.getVoiceTagList(), nullptr);
    EXPECT_EQ(service.recordCancel(), 0);
    // Without a control this gives 0, the same value as a successful start; a constructed service
    // with nothing selected gives -1.
    EXPECT_EQ(service.playStart(), 0);
    EXPECT_EQ(service.playStop(), 0);
    EXPECT_EQ(service.playPause(), 0);
    EXPECT_EQ(service.setPlayStartPosition(10), 0);
    EXPECT_EQ(service.getPlayDuration(), 0.0);
    EXPECT_EQ(service.getCurrentPlayPosition(), 0.0);
    EXPECT_EQ(service.getState(), 0);
    EXPECT_EQ(service.release(), 0);
    EXPECT_EQ(service.stringForTime(65000), "");
    EXPECT_EQ(service.getCurrentVoiceIndex(), 0);
    EXPECT_EQ(service.getVoiceTagCountInCurPage(), -1);
    EXPECT_EQ(service.setCurrentPlayPosition(1), 0);
    EXPECT_EQ(service.getCurrentPlayPositionText(), "");
    EXPECT_EQ(service.getVoiceTitleByIndex(0), "");
    EXPECT_EQ(service.getCurrentVoiceTagList(), nullptr);
    EXPECT_TRUE(kavel_test::LogCapture::Has("getVoiceTagCountInCurPage()"));
}

TEST_F(VoiceMemoServiceTest, ASecondConstructIsRefused) {
    Construct();
    EXPECT_EQ(service_.getVoiceCount(), 3);
    FakeVoicePlayer::Record other;
    EXPECT_FALSE(
        service_.construct(nullptr, &note_.access, std::make_unique<FakeVoicePlayer>(other)));
    EXPECT_EQ(service_.getVoiceCount(), 3);
    EXPECT_EQ(service_.getVoiceTitleByIndex(1), "B");
    // Where the control answers null for a bad index, the service gives an empty text.
    EXPECT_EQ(service_.getVoiceTitleByIndex(3), "");
    EXPECT_EQ(service_.getVoiceDurationByIndex(1), "00:04");
    EXPECT_FALSE(service_.getVoiceInfoByIndex(1).empty());
    service_.destruct();
    EXPECT_EQ(service_.getVoiceCount(), 0);
}

TEST_F(VoiceMemoServiceTest, RecordingIsNotSupported) {
    Construct();
    EXPECT_EQ(service_.recordStart(), 0);
    EXPECT_EQ(service_.recordStop(), 0);
    // Cancel and release answer 1 while the other recording calls answer 0, and none of them
    // reaches the player.
    EXPECT_EQ(service_.recordCancel(), 1);
    EXPECT_EQ(service_.recordPause(), 0);
    EXPECT_EQ(service_.recordResume(), 0);
    EXPECT_EQ(service_.importGetFile(3), 0);
    EXPECT_EQ(service_.getRecDuration(), 0);
    EXPECT_EQ(service_.release(), 1);
    EXPECT_EQ(service_.getState(), 0);
    EXPECT_TRUE(record_.calls.empty());
}

// Only a selected memo whose file ends in ".m4a" (any case) plays; selecting one that cannot play
// unloads the player.
TEST_F(VoiceMemoServiceTest, SelectionLoadsOrUnloadsThePlayer) {
    Construct();
    EXPECT_EQ(service_.playStart(), -1) << "nothing selected";
    // Index 3 selects no memo although the result is 1, so the player gets no call.
    EXPECT_EQ(service_.setVoice(3), 1);
    EXPECT_TRUE(record_.calls.empty());
    EXPECT_EQ(service_.setVoice(0), 1);
    EXPECT_EQ(record_.loaded, note_.note.GetAttachedFile("a"));
    EXPECT_EQ(service_.playStart(), 0);
    EXPECT_EQ(service_.getState(), 2);
    // The name contains ".m4a" but ends in ".sh", and only the ending counts. Memo a was playing,
    // so the player has to drop it.
    EXPECT_EQ(service_.setVoice(2), 1) << "c.m4a.sh";
    EXPECT_EQ(record_.calls.back(), "unload");
    EXPECT_EQ(record_.loaded, "");
    EXPECT_EQ(service_.playStart(), -1);
    EXPECT_EQ(service_.setVoice(1), 1) << "b.M4A";
    EXPECT_EQ(record_.loaded, note_.note.GetAttachedFile("b"));
    EXPECT_EQ(service_.playStart(), 0);
    // The refused index keeps memo b as the selection but still unloads the player.
    EXPECT_EQ(service_.setVoice(-1), 0);
    EXPECT_EQ(record_.calls.back(), "unload");
    EXPECT_EQ(service_.getCurrentVoiceIndex(), 1);
}

// A memo file that is not a regular file (a folder or a FIFO under the name) never plays.
TEST_F(VoiceMemoServiceTest, OnlyRegularFilesPlay) {
    Construct();
    const std::string a = note_.note.GetAttachedFile("a");
    // The memo is selected while its file is still regular and the file is swapped afterwards, so
    // playStart has to check it again at the time of the call.
    ASSERT_TRUE(service_.setVoice(0));
    std::filesystem::remove(a);
    ASSERT_EQ(::mkfifo(a.c_str(), 0600), 0);
    EXPECT_EQ(service_.playStart(), -1);
    std::filesystem::remove(a);
    std::filesystem::create_directory(a);
    EXPECT_EQ(service_.playStart(), -1);
}

TEST_F(VoiceMemoServiceTest, TheStoredStateFollowsThePlayer) {
    FakeVoicePlayer* player = Construct();
    StateRecorder listener;
    EXPECT_NE(service_.setOnVoiceMemoListener(&listener), 0);
    service_.setVoice(0);
    EXPECT_EQ(service_.playStart(), 0);
    // The fake accepts the pause but goes on playing. The state is taken from the player after the
    // call, so it stays 2 instead of becoming 4.
    player->pauseSticks = true;
    EXPECT_EQ(service_.playPause(), 0);
    EXPECT_EQ(service_.getState(), 2) << "the player still plays";
    player->pauseSticks = false;
    EXPECT_EQ(service_.playPause(), 0);
    EXPECT_EQ(service_.getState(), 4);
    EXPECT_EQ(service_.playStart(), 0);
    // A refused call leaves the state the player is in.
    player->result = VoicePlayer::kBackendError;
    EXPECT_EQ(service_.playPause(), VoicePlayer::kBackendError);
    EXPECT_EQ(service_.getState(), 2);
    EXPECT_EQ(service_.playStop(), VoicePlayer::kBackendError);
    EXPECT_EQ(service_.getState(), 2);
    // The player stops without a call from the service, and the refused start must then leave 0,
    // not the earlier 2.
    player->playerState = VoicePlayer::kStopped;
    EXPECT_EQ(service_.playStart(), VoicePlayer::kBackendError);
    EXPECT_EQ(service_.getState(), 0);
    player->result = VoicePlayer::kDone;
    EXPECT_EQ(service_.playStart(), 0);
    player->playerState = VoicePlayer::kStopped;  // the memo played to its end
    EXPECT_EQ(service_.getState(), 0);
    // The five entries match the five accepted calls: start, the pause that did not take hold,
    // pause, start, start. Refused calls and the memo reaching its end report nothing.
    EXPECT_EQ(listener.states, (std::vector<int>{2, 4, 4, 2, 2}));
}

TEST_F(VoiceMemoServiceTest, PositionsAreClampedAndNegativeOnesRefused) {
    FakeVoicePlayer* player = Construct();
    service_.setVoice(0);
    player->length = 2.0;
    // This method takes milliseconds and setCurrentPlayPosition takes seconds, while the player
    // seeks in seconds: 1500 becomes 1.5 and 2 becomes 2.0. 9000 would be 9.0 and is cut to the
    // length of 2.0.
    EXPECT_EQ(service_.setPlayStartPosition(1500), 0);
    EXPECT_DOUBLE_EQ(record_.seekedTo, 1.5);
    EXPECT_EQ(service_.setCurrentPlayPosition(2), 0);
    EXPECT_DOUBLE_EQ(record_.seekedTo, 2.0);
    EXPECT_EQ(service_.setPlayStartPosition(9000), 0);
    EXPECT_DOUBLE_EQ(record_.seekedTo, 2.0);
    // The marker -1.0 shows that the refused calls below do not seek at all, not even to 0.
    record_.seekedTo = -1.0;
    EXPECT_EQ(service_.setPlayStartPosition(-1), VoicePlayer::kNoMedia);
    EXPECT_EQ(service_.setCurrentPlayPosition(-5), VoicePlayer::kNoMedia);
    EXPECT_DOUBLE_EQ(record_.seekedTo, -1.0);
    player->at = 65.4;
    EXPECT_DOUBLE_EQ(service_.getCurrentPlayPosition(), 65.4);
    EXPECT_EQ(service_.getCurrentPlayPositionText(), "01:05");
    EXPECT_DOUBLE_EQ(service_.getPlayDuration(), 2.0);
    // NaN is not equal to any number, so it must be replaced by 0.0 before it reaches a caller.
    player->length = std::nan("");
    EXPECT_EQ(service_.getPlayDuration(), 0.0);
}

TEST_F(VoiceMemoServiceTest, ClockTexts) {
    Construct();
    struct Case {
        int64_t ms;
        const char* text;
    };
    // Hours are "00" below one hour and unpadded above it. 2^40 ms is 1,099,511,627 whole seconds,
    // which gives 305,419 hours, 53 minutes and 47 seconds; a negative time counts as zero.
    for (const Case& c : {Case{65000, "00:01:05"}, Case{3725000, "1:02:05"}, Case{999, "00:00:00"},
                          Case{-5, "00:00:00"}, Case{int64_t(1) << 40, "305419:53:47"},
                          Case{INT64_MAX, "2562047788015:12:55"}})
        EXPECT_EQ(service_.stringForTime(c.ms), c.text) << c.ms;
}

// Leaving out the player still lets memos be listed and selected; only the playback calls are
// refused, with kNoPlayer.
TEST_F(VoiceMemoServiceTest, WithoutAPlayerPlaybackIsRefused) {
    ASSERT_TRUE(service_.construct(nullptr, &note_.access));
    EXPECT_EQ(service_.setVoice(0), 1);
    EXPECT_EQ(service_.playStart(), VoicePlayer::kNoPlayer);
    EXPECT_EQ(service_.playPause(), VoicePlayer::kNoPlayer);
    EXPECT_EQ(service_.setPlayStartPosition(10), VoicePlayer::kNoPlayer);
    EXPECT_EQ(service_.getPlayDuration(), 0.0);
    EXPECT_EQ(service_.getState(), 0);
}

TEST_F(VoiceMemoServiceTest, DestroyingUnloadsThePlayer) {
    Construct();
    service_.setVoice(0);
    service_.destruct();
    // The player may be gone by now, so the last call is read from the record.
    EXPECT_EQ(record_.calls.back(), "unload");
}

}  // namespace
