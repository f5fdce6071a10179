// The voice memo list and the play list dialog over a real note and voice memo service: the
// transport through a recording player, and one real playback through Qt Multimedia.

#include "Note/VoicePlayList.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "FakeVoicePlayer.h"
#include "GstTone.h"
#include "Note/NoteEditView.h"
#include "Note/VoiceMemoPlayListDlg.h"
#include "QtVoicePlayer/QtVoicePlayer.h"
#include "VoiceMemoService/VoiceMemoService.h"
#include "VoiceMemoTestNote.h"
#include "kavel_test/Files.h"

namespace {

using ControlCore::VoiceMemoService;
using voice_test::FakeVoicePlayer;
using voice_test::VoiceNote;

// Builds a note with memos in it, hands it to a voice memo service with a player, opens the play
// list dialog over that service and then acts on rows, buttons and ticks. Checks look at three
// sides of each action: the widgets, the service's state, and the calls the fake player recorded.
// With the fake, time stands still until a test sets the position and calls Tick itself; the two
// tests on the Qt player wait for the dialog's own ticking instead. Message boxes run modally, so
// a BoxAnswerer has to exist before the action that opens one.
constexpr int kWaitMs = 10000;

// Answers every message box that opens modally with the answer, recording its text.
class BoxAnswerer {
public:
    explicit BoxAnswerer(int answer = IDOK) : m_answer(answer) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The zero timer is served by the box's own event loop, while the test is still inside
            // the call that opened it. Text and title are read before done() ends that loop. A
            // modal window of another type, or none, is left alone until the next timeout.
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* one = qobject_cast<COneButtonDialog*>(modal)) {
                messages.push_back(one->m_strMessage);
                titles.push_back(one->m_strTitle);
                one->done(m_answer);
            } else if (auto* yesNo = qobject_cast<CYesNoDialog*>(modal)) {
                messages.push_back(yesNo->m_strMessage);
                yesNo->done(m_answer);
            }
        });
        m_timer.start(0);
    }
    QStringList messages;
    // Filled from one-button boxes alone. A Yes/No box adds to messages but not here, so the two
    // lists share indexes only when no Yes/No box was answered.
    QStringList titles;

private:
    int m_answer;
    QTimer m_timer;
};

// Records the voice tag requests (1246) the dialog sends.
class TagReceiver : public QObject {
public:
    // Ordinary events keep their QObject handling; a message event is reported as handled whatever
    // its number.
    bool event(QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return QObject::event(event);
        auto* message = static_cast<CKavelMessageEvent*>(event);
        if (message->message == 1246) {
            // wParam carries the address of the sender's record, so the record is copied here and
            // the test can read it after the send has ended.
            requests.push_back(*reinterpret_cast<const CVoiceTagRequest*>(message->wParam));
        }
        return true;
    }
    std::vector<CVoiceTagRequest> requests;
};

// Shared setup for the tests that need a service. The usual order is Memos, Construct, Open: the
// note must hold its arrays before the service is built over it, and Open takes the voice count
// from the service.
class VoicePlayListTest : public ::testing::Test {
protected:
    // Memos named after the keys, 4 s each, all with their files.
    void Memos(const std::vector<std::string>& keys) {
        std::vector<std::string> names;
        for (const std::string& key : keys) {
            note_.attach(key, 4000);
            names.push_back("Memo " + key);
        }
        // The two arrays run in parallel: entry i of the display names belongs to entry i of the
        // keys.
        note_.setArray("VoiceMemo", keys);
        note_.setArray("VoiceMemo_DisplayName", names);
    }
    // Gives the player to the service and returns a plain pointer to it, through which a test sets
    // length, position and state. The service owns the player, so the pointer must not be used
    // once the service has let it go.
    FakeVoicePlayer* Construct() {
        auto player = std::make_unique<FakeVoicePlayer>(record_);
        FakeVoicePlayer* raw = player.get();
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this
        // function has to return one.
        EXPECT_TRUE(service_.construct(nullptr, &note_.access, std::move(player)));
        return raw;
    }
    // The dialog over the service, built and shown (not modal).
    std::unique_ptr<CVoiceMemoPlayListDlg> Open(int autoplay = -1, int start = -1) {
        // Everything the dialog needs is set before show(), since a test finds the rows filled and
        // an autoplay row already started when Open returns. The default -1 means no autoplay row
        // and no start position; the start position is in milliseconds.
        auto dialog = std::make_unique<CVoiceMemoPlayListDlg>();
        dialog->m_nVoiceCount = service_.getVoiceCount();
        dialog->SetService(&service_);
        dialog->m_nAutoPlayRow = autoplay;
        dialog->m_nSelectedRow = autoplay;
        dialog->m_nStartPosition = start;
        dialog->SetTagReceiver(&receiver_);
        // The handler captures the fixture, so a dialog must not outlive the test that opened it.
        // Tests keep it in a local unique_ptr, which is destroyed first.
        dialog->SetNoteChangedHandler([this] { ++titleMarks_; });
        dialog->show();
        return dialog;
    }
    // Counts exact matches, so a test can tell a fresh load from a resume by comparing the number
    // before and after.
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : record_.calls) n += c == call ? 1 : 0;
        return n;
    }

    // Declaration order matters: members are destroyed in reverse, so the service and the player
    // inside it go before the record the player writes to and the note the service reads.
    VoiceNote note_;
    FakeVoicePlayer::Record record_;
    VoiceMemoService service_;
    TagReceiver receiver_;
    // How often the dialog reported that the note changed, as on a delete or a rename.
    int titleMarks_ = 0;
};

TEST(VoicePlayListItemTest, LongTitlesAreCutAtTwentyCharacters) {
    struct Case {
        QString title;
        QString drawn;
    };
    const QString twenty(20, u'x');
    // The limit is inclusive: 20 characters are drawn whole, while 21 become the first 20 plus
    // three dots, 23 characters in all.
    const Case cases[] = {
        {QString(), QString()},
        {twenty, twenty},
        {twenty + u'y', twenty + QStringLiteral("...")},
        {QString(50, u'z'), QString(20, u'z') + QStringLiteral("...")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVoicePlayListItem::DisplayTitle(c.title), c.drawn) << c.title.toStdString();
}

TEST_F(VoicePlayListTest, FillsOneRowPerMemoWithItsTexts) {
    Memos({"a", "b"});
    Construct();
    auto dialog = Open();
    CVoicePlayList* list = dialog->List();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->Row(0)->Title(), QStringLiteral("Memo a"));
    EXPECT_EQ(list->Row(1)->Title(), QStringLiteral("Memo b"));
    // The 4000 ms given to attach, shown as minutes and seconds.
    EXPECT_EQ(list->Row(1)->Duration(), QStringLiteral("00:04"));
    EXPECT_FALSE(list->Row(0)->Info().isEmpty());
    // Rows are 66 high and stacked without gaps, so row 1 starts at y = 66 and two rows make the
    // list 132 high.
    EXPECT_EQ(list->Row(1)->geometry(), QRect(0, 66, 442, 66));
    EXPECT_EQ(list->size(), QSize(442, 132));
    EXPECT_EQ(dialog->size(), QSize(511, 510));
    // Nothing plays at first: Play shows, Add voice tag is off.
    EXPECT_FALSE(dialog->PlayButton()->isHidden());
    EXPECT_TRUE(dialog->PauseButton()->isHidden());
    EXPECT_FALSE(dialog->AddTagButton()->isEnabled());
    // A second fill with the same count, or no service, makes no rows.
    list->Fill(2);
    EXPECT_EQ(list->RowCount(), 2);
    CVoicePlayList alone;
    alone.Fill(3);
    EXPECT_EQ(alone.RowCount(), 0);
}

TEST_F(VoicePlayListTest, NoMemosOpensAnEmptyDialog) {
    Construct();
    auto dialog = Open();
    EXPECT_EQ(dialog->List(), nullptr);
    EXPECT_EQ(dialog->PlayButton(), nullptr);
    // With no memo the list and the buttons do not exist, so both calls must cope with null
    // widgets. Coming through without a crash is the check.
    dialog->OnPlayPause();
    dialog->Tick();
}

TEST_F(VoicePlayListTest, ArrowsMoveOnlyTheSelection) {
    Memos({"a", "b", "c"});
    Construct();
    auto dialog = Open();
    CVoicePlayList* list = dialog->List();
    // Each key goes to the widget of row 0, even after the selection has moved on: the list steps
    // its own selected index and does not depend on which row received the key.
    QWidget* row = list->Row(0);
    EXPECT_EQ(list->SelectedIndex(), -1);
    // Up with nothing selected stays at -1, while Down goes from -1 to 0. At either end the index
    // stops instead of wrapping round.
    QTest::keyClick(row, Qt::Key_Up);
    EXPECT_EQ(list->SelectedIndex(), -1);
    QTest::keyClick(row, Qt::Key_Down);
    EXPECT_EQ(list->SelectedIndex(), 0);
    QTest::keyClick(row, Qt::Key_Up);
    EXPECT_EQ(list->SelectedIndex(), 0);
    QTest::keyClick(row, Qt::Key_Down);
    QTest::keyClick(row, Qt::Key_Down);
    EXPECT_EQ(list->SelectedIndex(), 2);
    QTest::keyClick(row, Qt::Key_Down);
    EXPECT_EQ(list->SelectedIndex(), 2);
    // Neither the current row nor the dialog's row for Play followed.
    EXPECT_EQ(list->CurrentRow(), -1);
    EXPECT_EQ(dialog->m_nSelectedRow, -1);
    // Return plays the selected row.
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(list->CurrentRow(), 2);
    EXPECT_EQ(service_.getCurrentVoiceIndex(), 2);
    EXPECT_EQ(service_.getState(), 2);
    EXPECT_TRUE(list->Row(2)->IsPlaying());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(VoicePlayListTest, ClickSelectsForPlayAndDoubleClickPlays) {
    Memos({"a", "b"});
    Construct();
    auto dialog = Open();
    CVoicePlayList* list = dialog->List();
    // Unlike the arrow keys, a click also sets the dialog's m_nSelectedRow, the row that Play
    // starts. It does not start playback itself.
    QTest::mouseClick(list->Row(1), Qt::LeftButton);
    EXPECT_EQ(list->SelectedIndex(), 1);
    EXPECT_EQ(dialog->m_nSelectedRow, 1);
    EXPECT_EQ(service_.getState(), 0);
    QTest::mouseDClick(list->Row(0), Qt::LeftButton);
    EXPECT_EQ(service_.getCurrentVoiceIndex(), 0);
    EXPECT_EQ(service_.getState(), 2);
    EXPECT_TRUE(list->Row(0)->IsPlaying());
    EXPECT_FALSE(list->Row(1)->IsPlaying());
}

TEST_F(VoicePlayListTest, DeletingAMiddleRowClosesTheGap) {
    Memos({"a", "b", "c"});
    Construct();
    auto dialog = Open();
    CVoicePlayList* list = dialog->List();
    // The id is remembered to show that the third row itself moves up. It keeps its id, while its
    // index changes from 2 to 1.
    const int third = list->Row(2)->ControlId();
    {
        // The inner scope ends this answerer before the next one starts; two alive at once could
        // both try to answer the same box.
        BoxAnswerer yes(IDOK);
        list->Row(1)->RunCommand(CVoicePlayListItem::kDeleteCommand);
        ASSERT_EQ(yes.messages.size(), 1);
        EXPECT_EQ(yes.messages[0], QStringLiteral("Voice memo will be deleted."));
    }
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->Row(1)->ControlId(), third);
    EXPECT_EQ(list->Row(1)->geometry(), QRect(0, 66, 442, 66));
    EXPECT_EQ(list->height(), 132);
    // The key has to leave the note's array as well as the screen, or the row would be back at the
    // next fill.
    EXPECT_EQ(note_.array("VoiceMemo"), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(service_.getVoiceCount(), 2);
    EXPECT_EQ(titleMarks_, 1);
    // Answered No, nothing changes.
    {
        BoxAnswerer no(IDCANCEL);
        list->Row(0)->RunCommand(CVoicePlayListItem::kDeleteCommand);
    }
    EXPECT_EQ(list->RowCount(), 2);
    // An id that matches no row deletes no memo, not even the one last played.
    QTest::mouseDClick(list->Row(0), Qt::LeftButton);
    ASSERT_EQ(service_.getCurrentVoiceIndex(), 0);
    list->DeleteRow(12345);
    EXPECT_EQ(list->RowCount(), 2);
    EXPECT_EQ(service_.getVoiceCount(), 2);
}

TEST_F(VoicePlayListTest, TheListReturnsToTheTopOnceAllRowsFit) {
    Memos({"a", "b", "c", "d", "e", "f", "g"});
    Construct();
    auto dialog = Open();
    CVoicePlayList* list = dialog->List();
    ASSERT_EQ(list->height(), 7 * 66);
    // Seven rows are 462 high against 372 in view, which leaves 90 to scroll. One wheel step is 10
    // percent, so the first moves the list to y = -9.
    const int overflow = 7 * 66 - 372;
    dialog->Scroll(-120);
    EXPECT_EQ(dialog->ScrollPercent(), 10);
    EXPECT_EQ(list->y(), -(10 * overflow / 100));
    // Twelve more steps from 10 percent would reach 130; the value stops at 100, which puts the
    // list at -90 with its last row at the bottom edge.
    for (int i = 0; i < 12; ++i) dialog->Scroll(-120);
    EXPECT_EQ(dialog->ScrollPercent(), 100);
    EXPECT_EQ(list->y(), -overflow);
    dialog->Scroll(120);
    EXPECT_EQ(dialog->ScrollPercent(), 90);
    // Six rows still overflow: the list keeps its place.
    list->SetDeleteConfirmation([] { return true; });
    // The replaced confirmation says yes without a box. Six rows are 396 high and still exceed
    // 372; the second delete leaves 330, which fits, and an offset kept then would hide the top
    // rows for no reason.
    list->Row(0)->RunCommand(CVoicePlayListItem::kDeleteCommand);
    EXPECT_NE(list->y(), 0);
    list->Row(0)->RunCommand(CVoicePlayListItem::kDeleteCommand);
    EXPECT_EQ(list->height(), 5 * 66);
    EXPECT_EQ(list->y(), 0);
    // With everything in view the wheel moves nothing.
    dialog->Scroll(-120);
    EXPECT_EQ(list->y(), 0);
}

TEST_F(VoicePlayListTest, RenameAndDeleteAreGreyOnThePlayingRow) {
    Memos({"a", "b"});
    Construct();
    auto dialog = Open();
    CVoicePlayList* list = dialog->List();
    QTest::mouseDClick(list->Row(1), Qt::LeftButton);
    ASSERT_TRUE(list->Row(1)->IsPlaying());
    for (int row = 0; row < 2; ++row) {
        // BuildContextMenu leaves the menu to its caller, so the unique_ptr deletes it at the end
        // of each round.
        std::unique_ptr<QMenu> menu(list->Row(row)->BuildContextMenu());
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Rename"));
        EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Delete"));
        // Row 1 is playing, so both of its actions are expected disabled, and both on row 0
        // enabled.
        for (QAction* action : menu->actions()) EXPECT_EQ(action->isEnabled(), row == 0) << row;
    }
}

TEST_F(VoicePlayListTest, RenameCommitsTheTypedTitle) {
    Memos({"a", "b"});
    Construct();
    auto dialog = Open();
    dialog->activateWindow();
    CVoicePlayList* list = dialog->List();
    CVoicePlayListItem* row = list->Row(1);
    struct Case {
        QString typed;
        QString title;
    };
    const QString twenty(20, u'n');
    // The cases build on each other, as the same row is renamed each time. The empty one expects
    // "Lecture" because the case before it left that title.
    const Case cases[] = {
        {QStringLiteral("Lecture"), QStringLiteral("Lecture")},
        {QString(), QStringLiteral("Lecture")},  // an emptied edit keeps the old title
        {twenty + u'x', twenty},                 // the edit takes 20 characters
        {QStringLiteral("two\nlines"), QStringLiteral("two lines")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        row->RunCommand(CVoicePlayListItem::kRenameCommand);
        ASSERT_TRUE(row->IsEditing());
        EXPECT_FALSE(row->TitleEdit()->isHidden());
        EXPECT_EQ(row->TitleEdit()->maxLength(), 20);
        row->TitleEdit()->clear();
        // A pasted text may hold a line break; it stays on one line.
        if (c.typed.contains(u'\n'))
            row->TitleEdit()->setText(c.typed);
        else
            QTest::keyClicks(row->TitleEdit(), c.typed);
        // Return in the edit commits and hides it, and the dialog stays open.
        QTest::keyClick(row->TitleEdit(), Qt::Key_Return);
        EXPECT_FALSE(row->IsEditing());
        EXPECT_TRUE(row->TitleEdit()->isHidden());
        EXPECT_EQ(row->Title(), c.title);
        // The new title must reach the service too; a change to the row alone would be lost when
        // the list is filled again.
        EXPECT_EQ(QString::fromStdString(service_.getVoiceTitleByIndex(1)), c.title);
    }
    EXPECT_EQ(note_.array("VoiceMemo_DisplayName")[1], "two lines");
    EXPECT_GE(titleMarks_, 1);
}

TEST_F(VoicePlayListTest, EscapeWhileRenamingClosesWithoutRenaming) {
    Memos({"a"});
    Construct();
    auto dialog = Open();
    CVoicePlayListItem* row = dialog->List()->Row(0);
    row->RunCommand(CVoicePlayListItem::kRenameCommand);
    // The edit holds a changed text when Escape comes, so a commit on closing would show up in the
    // title and in the note.
    row->TitleEdit()->setText(QStringLiteral("Changed"));
    QTest::keyClick(row->TitleEdit(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), IDCANCEL);
    // The closed dialog is hidden, not destroyed: the unique_ptr still owns it, so its row can be
    // read.
    EXPECT_EQ(row->Title(), QStringLiteral("Memo a"));
    EXPECT_EQ(note_.array("VoiceMemo_DisplayName")[0], "Memo a");
}

TEST_F(VoicePlayListTest, EscapeOnARowClosesAndReturnNever) {
    Memos({"a"});
    Construct();
    auto dialog = Open();
    // The dialog's own Escape ends it only while no skinned dialog is counted as shown; this
    // one counts itself.
    ASSERT_EQ(DialogShownFlag(), 1);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog->List()->Row(0), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    // The same key that did nothing on the dialog ends it when a row receives it, so the row must
    // have its own way to close.
    QTest::keyClick(dialog->List()->Row(0), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    // Closing stops the memo and lets the player go.
    EXPECT_EQ(service_.getState(), 0);
    EXPECT_EQ(record_.loaded, "");
}

TEST_F(VoicePlayListTest, AnUnplayableMemoShowsTheBoxAndPlay) {
    // Memo "gone" is listed but has no file.
    note_.attach("a", 4000);
    note_.setArray("VoiceMemo", {"gone", "a"});
    note_.setArray("VoiceMemo_DisplayName", {"Gone", "A"});
    Construct();
    // Open autoplays row 0 and the box appears inside that call. Without an answerer already
    // running, the test would hang there.
    BoxAnswerer ok;
    auto dialog = Open(0, 0);
    ASSERT_EQ(ok.messages.size(), 1);
    EXPECT_EQ(ok.messages[0], QStringLiteral("This file format is not supported"));
    EXPECT_EQ(ok.titles[0], QStringLiteral("Voice memo"));
    EXPECT_FALSE(dialog->PlayButton()->isHidden());
    EXPECT_TRUE(dialog->PauseButton()->isHidden());
    EXPECT_FALSE(dialog->AddTagButton()->isEnabled());
    // A failed start must leave no timer running, or each tick would go on asking about a memo
    // that never began.
    EXPECT_FALSE(dialog->IsTicking());
    // Play on it asks again; the dialog stays stopped.
    dialog->OnPlayPause();
    EXPECT_EQ(ok.messages.size(), 2);
    EXPECT_FALSE(dialog->IsTicking());
}

TEST_F(VoicePlayListTest, AutoplayStartsTheRowAtTheTagsPosition) {
    Memos({"a", "b"});
    FakeVoicePlayer* player = Construct();
    auto dialog = Open(1, 1500);
    EXPECT_EQ(service_.getCurrentVoiceIndex(), 1);
    // The start position of 1500 ms reaches the player as 1.5 seconds; the service's player works
    // in seconds.
    EXPECT_DOUBLE_EQ(record_.seekedTo, 1.5);
    EXPECT_EQ(service_.getState(), 2);
    EXPECT_TRUE(dialog->PlayButton()->isHidden());
    EXPECT_FALSE(dialog->PauseButton()->isHidden());
    EXPECT_TRUE(dialog->AddTagButton()->isEnabled());
    EXPECT_TRUE(dialog->List()->Row(1)->IsPlaying());
    EXPECT_TRUE(dialog->IsTicking());
    // Marks are placed as a share of the memo's length, so they stay pending until a tick finds
    // that length. The tick below, with a length of 4 s, clears the flag.
    EXPECT_TRUE(dialog->TagMarksPending());
    player->length = 4.0;
    player->at = 1.0;
    dialog->Tick();
    // 1 s of 4 s is 25 percent.
    EXPECT_EQ(dialog->ProgressBar()->Percent(), 25);
    EXPECT_FALSE(dialog->TagMarksPending());
    EXPECT_EQ(dialog->DurationLabel()->text(), QStringLiteral("00:04"));
    EXPECT_EQ(dialog->PositionLabel()->text(), QStringLiteral("00:01"));
    // The memo ends: the dialog shows stopped.
    player->playerState = 0;
    // Changing the fake's state does not notify the dialog. It notices the end when a tick asks
    // for the state.
    dialog->Tick();
    EXPECT_FALSE(dialog->PlayButton()->isHidden());
    EXPECT_FALSE(dialog->IsTicking());
    EXPECT_EQ(dialog->PositionLabel()->text(), QStringLiteral("00:00"));
    EXPECT_EQ(dialog->ProgressBar()->Percent(), 0);
    EXPECT_FALSE(dialog->List()->Row(1)->IsPlaying());
}

TEST_F(VoicePlayListTest, PlayPauseAndStop) {
    Memos({"a", "b"});
    Construct();
    auto dialog = Open();
    // Play with no row chosen starts the first.
    dialog->OnPlayPause();
    EXPECT_EQ(dialog->m_nSelectedRow, 0);
    EXPECT_EQ(service_.getCurrentVoiceIndex(), 0);
    EXPECT_EQ(service_.getState(), 2);
    EXPECT_TRUE(dialog->List()->Row(0)->IsPlaying());
    EXPECT_TRUE(dialog->IsTicking());
    // Pause, then Play resumes without loading again.
    const int loads = Count("load");
    dialog->OnPlayPause();
    // The service's state reads 2 while a memo plays, 4 once it is paused and 0 after Stop.
    EXPECT_EQ(service_.getState(), 4);
    EXPECT_FALSE(dialog->PlayButton()->isHidden());
    dialog->OnPlayPause();
    EXPECT_EQ(service_.getState(), 2);
    EXPECT_EQ(Count("load"), loads);
    // Neither the start without a position nor the resume may seek, since a seek on resume could
    // lose the place where the memo was paused.
    EXPECT_EQ(Count("seek"), 0);
    // Stop, then Play starts the selected row from its beginning.
    dialog->OnStop();
    EXPECT_EQ(service_.getState(), 0);
    EXPECT_FALSE(dialog->AddTagButton()->isEnabled());
    EXPECT_FALSE(dialog->List()->Row(0)->IsPlaying());
    EXPECT_EQ(dialog->PositionLabel()->text(), QStringLiteral("00:00"));
    QTest::mouseClick(dialog->List()->Row(1), Qt::LeftButton);
    dialog->OnPlayPause();
    // After Stop, Play is a new start and not a resume, so one more load is expected, this time
    // for the row chosen by the click.
    EXPECT_EQ(Count("load"), loads + 1);
    EXPECT_EQ(service_.getCurrentVoiceIndex(), 1);
    EXPECT_TRUE(dialog->List()->Row(1)->IsPlaying());
}

TEST_F(VoicePlayListTest, ThePercentOfAnUnknownLengthIsZero) {
    Memos({"a"});
    FakeVoicePlayer* player = Construct();
    auto dialog = Open(0, 0);
    struct Case {
        double length;
        double at;
        int percent;
    };
    // Lengths of zero, NaN and infinity cannot be divided by usefully and give 0. Otherwise the
    // share is cut down, not rounded: 3.99 of 4 is 99.75 and shows 99. A position past the end, 9
    // of 4, is held at 100.
    const Case cases[] = {
        {0.0, 1.0, 0},   {std::nan(""), 1.0, 0}, {INFINITY, 1.0, 0}, {4.0, 0.0, 0},
        {4.0, 3.99, 99}, {4.0, 4.0, 100},        {4.0, 9.0, 100},
    };
    for (const Case& c : cases) {
        player->length = c.length;
        player->at = c.at;
        // Each tick reads length and position afresh, so one playing dialog serves for every case.
        dialog->Tick();
        EXPECT_EQ(dialog->ProgressBar()->Percent(), c.percent) << c.length << " " << c.at;
    }
}

TEST(VoicePlayProgressBarTest, SeekPercentsStayWithinTheMemo) {
    struct Case {
        int x;
        int w;
        int percent;
        int seconds;  // of a 200 s memo
    };
    // The percents match rounding to the nearest whole and adding one: x = 2 of 284 is 0.7,
    // rounded to 1, giving 2, and 283 is 99.6, giving 101. SeekSeconds therefore has to cap: 101
    // percent of 200 s would be 202 and becomes 200. A width of zero gives 1 percent instead of
    // dividing by zero.
    const Case cases[] = {
        {0, 284, 1, 2},       {1, 284, 1, 2},       {142, 284, 51, 102}, {2, 284, 2, 4},
        {283, 284, 101, 200}, {284, 284, 101, 200}, {0, 0, 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVoicePlayProgressBar::PercentUnder(c.x, c.w), c.percent) << c.x;
        EXPECT_EQ(CVoicePlayProgressBar::SeekSeconds(200.0, c.percent), c.seconds) << c.x;
    }
    // With no usable length there is nothing to take a share of, so the seek goes to the start.
    EXPECT_EQ(CVoicePlayProgressBar::SeekSeconds(std::nan(""), 50), 0);
    EXPECT_EQ(CVoicePlayProgressBar::SeekSeconds(0.0, 50), 0);
}

TEST_F(VoicePlayListTest, PressingTheBarSeeksWhilePlaying) {
    Memos({"a"});
    FakeVoicePlayer* player = Construct();
    auto dialog = Open();
    player->length = 200.0;
    CVoicePlayProgressBar* bar = dialog->ProgressBar();
    // Stopped: a press seeks nowhere.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(0, 5));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(0, 5));
    EXPECT_EQ(Count("seek"), 0);
    dialog->OnPlayPause();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(0, 5));
    EXPECT_TRUE(bar->IsDragging());
    // The left edge counts as 1 percent, which is 2 s of the 200 s memo, and not 0.
    EXPECT_DOUBLE_EQ(record_.seekedTo, 2.0);
    // Moving during the drag seeks as well, without waiting for the release. The checks allow 199
    // to 200 s near the right edge and nothing past the end.
    QTest::mouseMove(bar, QPoint(bar->width() - 1, 5));
    EXPECT_LE(record_.seekedTo, 200.0);
    EXPECT_GE(record_.seekedTo, 199.0);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() - 1, 5));
    EXPECT_FALSE(bar->IsDragging());
}

TEST_F(VoicePlayListTest, TagMarksTakeSmallTimesAsSeconds) {
    Memos({"a"});
    struct Case {
        int time;
        double length;
        bool drawn;
        int percent;
    };
    // Times below 1000 are taken as seconds, from 1000 on as milliseconds: 999 is 999 s, half of
    // 1998 s, while 1000 is 1 s, half of 2 s. A negative time, or one past the end such as 500 s
    // in a 100 s memo, gets no mark.
    const Case cases[] = {
        {500, 1000.0, true, 50}, {5000, 10.0, true, 50},    {0, 10.0, true, 0},
        {999, 1998.0, true, 50}, {1000, 2.0, true, 50},     {-1, 10.0, false, 0},
        {500, 100.0, false, 0},  {INT_MAX, 10.0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // Each case has its own note, service and dialog, so no tag from an earlier case can add a
        // mark. The dialog is declared last and is destroyed before the service it uses.
        VoiceNote note;
        note.attach("a", 4000);
        note.setArray("VoiceMemo", {"a"});
        note.setArray("VoiceMemo_DisplayName", {"A"});
        note.addTag(0, "a.m4a", "A_1", c.time);
        FakeVoicePlayer::Record record;
        auto player = std::make_unique<FakeVoicePlayer>(record);
        // The length is set before the player is moved into the service, as no pointer to it is
        // kept here.
        player->length = c.length;
        VoiceMemoService service;
        ASSERT_TRUE(service.construct(nullptr, &note.access, std::move(player)));
        CVoiceMemoPlayListDlg dialog;
        dialog.m_nVoiceCount = 1;
        dialog.SetService(&service);
        dialog.show();
        dialog.PlayVoiceAt(0);
        CVoicePlayProgressBar* bar = dialog.ProgressBar();
        // Called directly, so that the test does not depend on a tick to load the pending marks.
        bar->LoadTagMarks();
        ASSERT_EQ(bar->MarkCount(), c.drawn ? 1 : 0);
        if (c.drawn) {
            // The position is cut down to a whole pixel: on a bar 284 wide, 50 percent lies at x =
            // 142.
            EXPECT_EQ(bar->MarkX(0),
                      static_cast<int>(std::trunc(bar->width() / 100.0 * c.percent)));
        }
    }
}

TEST_F(VoicePlayListTest, AddVoiceTagSendsTheRecordAndStopsAtThirty) {
    Memos({"a"});
    // 28 tags of the memo on the current page already.
    for (int i = 0; i < 28; ++i) note_.addTag(0, "a.m4a", "Memo_a_" + std::to_string(i + 1), i);
    FakeVoicePlayer* player = Construct();
    auto dialog = Open();
    // Stopped: nothing is added.
    dialog->OnAddVoiceTag();
    EXPECT_TRUE(receiver_.requests.empty());
    dialog->OnPlayPause();
    player->length = 4.0;
    player->at = 2.7;
    dialog->Tick();
    // The tick drew the page's tags within the memo's 4 s.
    const int marks = dialog->ProgressBar()->MarkCount();
    // The tags lie at 0 to 27 s. Those at 0, 1, 2, 3 and 4 fit the 4 s memo, the one exactly at
    // the end included.
    EXPECT_EQ(marks, 5);
    dialog->OnAddVoiceTag();  // the 29th
    ASSERT_EQ(receiver_.requests.size(), 1u);
    const CVoiceTagRequest& request = receiver_.requests[0];
    // The memo is titled "Memo a"; the request carries the name with an underscore in place of the
    // space.
    EXPECT_EQ(request.displayName, QStringLiteral("Memo_a"));
    // The position 2.7 s is cut down to whole seconds, not rounded to 3.
    EXPECT_EQ(request.durationSeconds, 2);
    EXPECT_EQ(request.position, 29);
    EXPECT_EQ(request.sequence, 29);
    EXPECT_EQ(dialog->ProgressBar()->MarkCount(), marks + 1);
    BoxAnswerer ok;
    dialog->OnAddVoiceTag();  // the 30th is accepted
    EXPECT_EQ(receiver_.requests.size(), 2u);
    // The receiver only records and writes no tag to the note, yet the number goes from 29 to 30.
    // The count must therefore include the tags already requested in this dialog.
    EXPECT_EQ(receiver_.requests[1].position, 30);
    EXPECT_TRUE(ok.messages.isEmpty());
    dialog->OnAddVoiceTag();  // the 31st is refused
    EXPECT_EQ(receiver_.requests.size(), 2u);
    ASSERT_EQ(ok.messages.size(), 1);
    EXPECT_EQ(ok.messages[0], QStringLiteral("Maximum number of voice tags (30) reached"));
    EXPECT_EQ(ok.titles[0], QStringLiteral("Error"));
}

TEST_F(VoicePlayListTest, TheFirstTagOnAnEmptyPageIsNumberOne) {
    Memos({"a"});
    Construct();
    auto dialog = Open(0, 0);
    // With no tag on the page, numbering starts at 1 and not at 0. The fake's position was not
    // set, so the time sent is 0.
    dialog->OnAddVoiceTag();
    ASSERT_EQ(receiver_.requests.size(), 1u);
    EXPECT_EQ(receiver_.requests[0].position, 1);
    EXPECT_EQ(receiver_.requests[0].sequence, 1);
    EXPECT_EQ(receiver_.requests[0].durationSeconds, 0);
    EXPECT_FALSE(receiver_.requests[0].filePath.isEmpty());
}

TEST_F(VoicePlayListTest, DeletingTheLastMemoDisablesTheTransport) {
    Memos({"a"});
    Construct();
    auto dialog = Open(0, 0);
    CVoicePlayList* list = dialog->List();
    list->SetDeleteConfirmation([] { return true; });
    // The memo is playing, so the menu would show Delete disabled. RunCommand bypasses the menu,
    // and the delete has to end playback and ticking too.
    list->Row(0)->RunCommand(CVoicePlayListItem::kDeleteCommand);
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(service_.getVoiceCount(), 0);
    EXPECT_FALSE(dialog->PlayButton()->isEnabled());
    EXPECT_FALSE(dialog->PauseButton()->isEnabled());
    EXPECT_FALSE(dialog->StopButton()->isEnabled());
    EXPECT_TRUE(dialog->PositionLabel()->isHidden());
    EXPECT_TRUE(dialog->DurationLabel()->isHidden());
    EXPECT_FALSE(dialog->IsTicking());
    EXPECT_TRUE(note_.array("VoiceMemo").empty());
}

TEST_F(VoicePlayListTest, FiftyMemosScrollToTheLast) {
    std::vector<std::string> keys;
    for (int i = 0; i < 50; ++i) keys.push_back("m" + std::to_string(i));
    Memos(keys);
    Construct();
    auto dialog = Open();
    CVoicePlayList* list = dialog->List();
    ASSERT_EQ(list->RowCount(), 50);
    EXPECT_EQ(list->Row(49)->Title(), QStringLiteral("Memo m49"));
    // A delta of zero scrolls down like a negative one. Ten steps of 10 percent reach the end, at
    // 3300 - 372 = 2928 above the top.
    for (int i = 0; i < 10; ++i) dialog->Scroll(0);
    EXPECT_EQ(list->y(), -(50 * 66 - 372));
    // Only the direction of the delta counts, not its size: 1 moves as far back as 120 does.
    for (int i = 0; i < 10; ++i) dialog->Scroll(1);
    EXPECT_EQ(list->y(), 0);
}

// Files that are no audio, played through Qt Multimedia: refused or ended at once, the dialog
// ends stopped.
TEST_F(VoicePlayListTest, BadFilesThroughQtEndStopped) {
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,    0,    0,
                                 13,   'I', 'H', 'D', 'R',  0,    0,    0,    1,    0,    0,
                                 0,    1,   8,   6,   0,    0,    0,    0x1f, 0x15, 0xc4, 0x89};
    const std::string source = note_.cache.dir() / "bad";
    std::filesystem::create_directories(source);
    // The length is passed explicitly because the bytes contain zeros, and a string built from the
    // pointer alone would end at the first of them.
    kavel_test::WriteFile(source + "/png.m4a",
                          std::string(reinterpret_cast<const char*>(png), sizeof png));
    kavel_test::WriteFile(source + "/empty.m4a", "");
    ASSERT_TRUE(note_.note.AttachFile(SdkText("png").get(), SdkText(source + "/png.m4a").get()));
    ASSERT_TRUE(
        note_.note.AttachFile(SdkText("empty").get(), SdkText(source + "/empty.m4a").get()));
    note_.setArray("VoiceMemo", {"png", "empty"});
    note_.setArray("VoiceMemo_DisplayName", {"Png", "Empty"});
    ASSERT_TRUE(
        service_.construct(nullptr, &note_.access, std::make_unique<ControlCore::QtVoicePlayer>()));
    // A refused file may open a message box, so an answerer runs through both rows. Its messages
    // are not checked, because a file may also end without a box.
    BoxAnswerer ok;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        auto dialog = Open(row, 0);
        // The Qt player reports through the event loop. qWaitFor keeps that loop running and gives
        // up after kWaitMs, 10 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->IsTicking(); }, kWaitMs));
        EXPECT_FALSE(dialog->PlayButton()->isHidden());
        EXPECT_TRUE(dialog->PauseButton()->isHidden());
        EXPECT_FALSE(dialog->AddTagButton()->isEnabled());
        EXPECT_EQ(dialog->ProgressBar()->Percent(), 0);
        // Both rows share one service, so the first dialog is closed before the next one opens
        // over it.
        dialog->done(IDOK);
    }
}

// A real memo played through Qt Multimedia: the bar moves and the end shows stopped.
TEST_F(VoicePlayListTest, PlaysARealMemo) {
    const std::string source = note_.cache.dir() / "tone";
    std::filesystem::create_directories(source);
    const std::string tone = source + "/tone.m4a";
    // The tone is made by an outside tool at run time, and without it the test fails here, before
    // anything is attached.
    ASSERT_TRUE(voice_test::MakeTone(tone)) << "gst-launch-1.0 is needed";
    ASSERT_TRUE(note_.note.AttachFile(SdkText("tone").get(), SdkText(tone).get()));
    note_.setArray("VoiceMemo", {"tone"});
    note_.setArray("VoiceMemo_DisplayName", {"Tone"});
    ASSERT_TRUE(
        service_.construct(nullptr, &note_.access, std::make_unique<ControlCore::QtVoicePlayer>()));
    auto dialog = Open(0, 0);
    ASSERT_TRUE(dialog->IsTicking());
    // An unknown length gives 0 percent, so a value above 0 shows that the player has found the
    // length. The duration label is read only after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->ProgressBar()->Percent() > 0; }, kWaitMs));
    EXPECT_EQ(dialog->DurationLabel()->text(), QStringLiteral("00:02"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->IsTicking(); }, kWaitMs));
    EXPECT_FALSE(dialog->PlayButton()->isHidden());
    EXPECT_EQ(dialog->ProgressBar()->Percent(), 0);
}

}  // namespace

namespace {

// The voice windows' pictures are drawn into the program's resources at their sizes.
TEST(VoicePicturesTest, EveryPictureIsThere) {
    struct Case {
        int id;
        QSize size;
    };
    const Case cases[] = {
        {789, {35, 35}},   {790, {35, 35}},  {791, {35, 35}},  {994, {34, 35}},  {995, {34, 35}},
        {996, {34, 35}},   {997, {34, 35}},  {998, {34, 35}},  {999, {34, 35}},  {1445, {34, 35}},
        {1446, {34, 35}},  {1447, {34, 35}}, {1767, {34, 35}}, {1768, {34, 35}}, {1769, {34, 35}},
        {1785, {34, 35}},  {1786, {34, 35}}, {1787, {34, 35}}, {1788, {34, 35}}, {1000, {442, 66}},
        {1001, {442, 66}},
    };
    for (const Case& c : cases) {
        // A picture that cannot be loaded leaves a null QImage of size 0 x 0, so comparing sizes
        // also catches one that is missing. The id in the failure text tells which.
        const QImage picture(QStringLiteral(":/kavel/PNG/%1.png").arg(c.id));
        EXPECT_EQ(picture.size(), c.size) << c.id;
    }
}

}  // namespace
