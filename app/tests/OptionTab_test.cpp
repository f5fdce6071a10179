// The Options dialog over scratch settings: its pages' values and controls, Apply and Cancel,
// the data folder's checks and move, the tab keys, the sync page's service change with the
// frame's answers, and the service chooser.

#include "Option/OptionTab.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "MainFrameFakes.h"
#include "OperationJournal/LibraryMove.h"
#include "Option/OptionGeneral.h"
#include "Option/OptionHost.h"
#include "Option/OptionNote.h"
#include "Option/OptionSync.h"
#include "Option/OptionSyncChange.h"
#include "WindowTestSupport.h"
#include "kavel_test/ModalSteps.h"
#include "kavel_test/TempDir.h"

namespace {

using FileOps::LibraryMoveResult;
using kavel_app_test::ScratchOptions;

using kavel_test::ModalSteps;

// Answers every one-button box with OK, keeping its text.
struct Boxes {
    // Declared before steps, because the handler below writes here through the captured this: the
    // list is built first and outlives the handler.
    QStringList texts;
    ModalSteps steps{[this](QWidget* modal) {
        // A modal window of another type is left alone, so an unexpected dialog is neither closed
        // nor recorded here.
        if (auto* box = qobject_cast<COneButtonDialog*>(modal)) {
            texts << box->m_strMessage;
            box->done(IDOK);
        }
    }};
};

// The dialog's way to the outside world, with the answers set by the test beforehand and the calls
// written down for checking afterwards. Nothing on disk is touched.
class ScriptedHost : public COptionHost {
public:
    // An empty answer stands for a cancelled chooser; the title is recorded in both cases.
    QString ChooseFolder(QWidget*, const QString& title) override {
        titles << title;
        return answer;
    }
    QStringList ProgramFolders() override { return {programFolder}; }
    // Records the request and returns the scripted outcome as a number. It moves no files and does
    // not write the new folder to the settings, so a test cannot expect localFolderPath to change
    // after a Moved answer.
    int MoveLibrary(const QString& from, const QString& to) override {
        moves.push_back({from, to});
        return static_cast<int>(result);
    }
    void RestartAutoSyncTimer() override { ++timerRestarts; }

    QString answer;
    QString programFolder = QStringLiteral("/opt/kavel/share");
    LibraryMoveResult result = LibraryMoveResult::Moved;
    QStringList titles;
    std::vector<std::pair<QString, QString>> moves;
    int timerRestarts = 0;
};

// The main frame as the sync page reaches it: records 1120 and 1124 and answers 1120.
class RecordingFrame : public QObject {
public:
    // The reply goes back inside the event object: result is filled in before returning, and true
    // marks the message as handled. Events of other types take the normal QObject path and are not
    // recorded.
    bool event(QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return QObject::event(event);
        auto* message = static_cast<CKavelMessageEvent*>(event);
        messages.push_back({message->message, message->wParam, message->lParam});
        // Just the sign-in request gets the scripted answer; another message, such as the account
        // switch, is answered with 0.
        message->result = message->message == UM_SIGN_IN ? signInAnswer : 0;
        return true;
    }
    // Plain copies of the message's numbers, so the record stays valid once the event is gone.
    struct Message {
        int id;
        intptr_t w, l;
    };
    std::vector<Message> messages;
    intptr_t signInAnswer = 1;
};

// Gives the tests scratch settings, a scripted host and a recording main frame. The dialogs are
// not handed the settings or the frame as arguments, so a test sets options_->m_values before it
// builds a dialog, and SetUp installs frame_ as the main frame window.
class OptionTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        kavel_app_test::PinUiFace();
        // The stored data folder really exists, so a test that leaves the folder as it is starts
        // from a valid path.
        QDir().mkpath(QString::fromStdString(dir_ / "Notes"));
        options_->m_values.localFolderPath = QString::fromStdString(dir_ / "Notes");
        // Read before the replacement, so TearDown can put the former window back. TearDown runs
        // before the members are destroyed, which keeps the global pointer from outliving frame_.
        previousFrame_ = GetMainFrameWindow();
        SetMainFrameWindow(&frame_);
    }
    void TearDown() override { SetMainFrameWindow(previousFrame_); }

    // First of the members and so destroyed last: the folder is still there while the settings and
    // the host go.
    kavel_test::TempDir dir_;
    ScratchOptions options_;
    ScriptedHost host_;
    RecordingFrame frame_;
    QObject* previousFrame_ = nullptr;
};

TEST_F(OptionTabTest, TheSyncPageFollowsTheSettings) {
    struct Case {
        int syncType, period;
        bool autoSync;
        const char* service;
        const char* interval;
        bool checksEnabled, listEnabled;
    };
    // The check boxes follow the service, and the interval list also needs automatic sync. With
    // {2, 0, false} the checks are enabled but the list is not; with {0, 2, true} both are grey,
    // though the list still shows the stored "Every 10 minutes". Type 3 has no service name and
    // reads as none, yet leaves the controls enabled. The out-of-range periods -1 and 9 both show
    // "Every hour".
    const Case cases[] = {
        {1, -1, true, "Velmora account", "Every hour", true, true},
        {2, 0, false, "Evernote", "Every minute", true, false},
        {0, 2, true, "None (use local drive only)", "Every 10 minutes", false, false},
        {3, 9, true, "None (use local drive only)", "Every hour", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        options_->m_values.syncType = c.syncType;
        options_->m_values.autoSyncPeriod = c.period;
        options_->m_values.autoSync = c.autoSync;
        // Built anew in each round, after the settings are written, so the page starts from this
        // case's values.
        COptionTab dialog(&host_);
        COptionSync* sync = dialog.Sync();
        EXPECT_EQ(sync->ServiceName()->text(), QString::fromUtf8(c.service));
        EXPECT_EQ(sync->IntervalList()->currentText(), QString::fromUtf8(c.interval));
        EXPECT_EQ(sync->NotifyCheck()->isEnabled(), c.checksEnabled);
        EXPECT_EQ(sync->IntervalList()->isEnabled(), c.listEnabled);
    }
    // Automatic sync on enables the list with the stored interval; Apply goes on.
    options_->m_values.syncType = 1;
    // Starts switched off, so the one click below turns automatic sync on.
    options_->m_values.autoSync = false;
    options_->m_values.autoSyncPeriod = 3;
    COptionTab dialog(&host_);
    COptionSync* sync = dialog.Sync();
    // Nothing has been touched yet, so Apply has to be grey here; otherwise the check after the
    // click would prove nothing.
    EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
    sync->AutoSyncCheck()->click();
    EXPECT_TRUE(sync->IntervalList()->isEnabled());
    EXPECT_EQ(sync->IntervalList()->currentText(), QStringLiteral("Every 30 minutes"));
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
}

TEST_F(OptionTabTest, ApplyStoresEverythingAndCancelKeepsIt) {
    // -1 is the stored form of "Original"; the other sizes are stored as their index in the list,
    // as the 2 further down shows.
    options_->m_values.insertedImageSize = -1;
    options_->m_values.appAutoStartup = true;
    COptionTab dialog(&host_);
    EXPECT_EQ(dialog.Note()->SizeList()->currentText(), QStringLiteral("Original"));
    dialog.Note()->SizeList()->setCurrentIndex(2);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the test emits
    // it to play the user's part. Without it the index would change with no sign that the user
    // chose something.
    emit dialog.Note()->SizeList()->activated(2);
    dialog.General()->StartCheck()->click();
    ASSERT_TRUE(dialog.ApplyButton()->isEnabled());
    dialog.ApplyButton()->click();
    // Storing uses up the pending change, so Apply goes grey again until the next edit.
    EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
    EXPECT_EQ(options_->m_values.insertedImageSize, 2);
    EXPECT_FALSE(options_->m_values.appAutoStartup);
    // A change after Apply, then Cancel: the applied values stay, the later one is not stored.
    dialog.Note()->SizeList()->setCurrentIndex(3);
    emit dialog.Note()->SizeList()->activated(3);
    dialog.CancelButton()->click();
    EXPECT_EQ(options_->m_values.insertedImageSize, 2);
    EXPECT_EQ(dialog.result(), IDCANCEL);
    // "Medium (30%)" is what a later opening shows.
    COptionTab again(&host_);
    EXPECT_EQ(again.Note()->SizeList()->currentText(), QStringLiteral("Medium (30%)"));
    // Apply ran with the folder unchanged, and that must not start a library move.
    EXPECT_TRUE(host_.moves.empty());
}

// With no address to check against, the update option is greyed and says which setting to
// set; with one it is offered as stored. Either way the stored choice is kept.
TEST_F(OptionTabTest, TheUpdateOptionSaysWhenNoCheckAddressIsSet) {
    kavel_frame_fakes::ScratchUserSettings scratch;
    for (const char* address : {"", "https://updates.example/check"}) {
        SCOPED_TRACE(address);
        // An address whose first character is the terminator counts as not set.
        const bool set = *address != '\0';
        QSettings().setValue(QStringLiteral("Update/DownloadPage"), QString::fromLatin1(address));
        // Stored as true in both rounds, so an unchecked box can come just from the missing
        // address and not from the stored choice.
        options_->m_values.autoCheckForUpdate = true;
        COptionTab dialog(&host_);
        QCheckBox* update = dialog.General()->UpdateCheck();
        EXPECT_EQ(update->isEnabled(), set);
        EXPECT_EQ(update->isChecked(), set);
        EXPECT_EQ(update->text().contains(QStringLiteral("Update/DownloadPage")), !set);
        EXPECT_TRUE(update->text().contains(QStringLiteral("Automatically check for updates")));
        // In the round without an address the box is shown unchecked while the setting is true. OK
        // must not copy that displayed state back, or the user's choice would be lost by opening
        // and confirming the dialog.
        dialog.OkButton()->click();
        EXPECT_TRUE(options_->m_values.autoCheckForUpdate);
    }
}

TEST_F(OptionTabTest, TheFolderChooserRefusesTheProgramsFolder) {
    COptionTab dialog(&host_);
    const QString stored = options_->m_values.localFolderPath;
    Boxes boxes;
    // The trailing slash makes the text differ from the listed folder: "/opt/kavel/share/" must
    // still be recognised as "/opt/kavel/share".
    host_.answer = host_.programFolder + QStringLiteral("/");
    dialog.General()->ChangeButton()->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0],
              QStringLiteral("The installation path cannot be designated as the save path."));
    EXPECT_EQ(dialog.General()->FolderEdit()->text(), stored);
    EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
    EXPECT_EQ(host_.titles.value(0), QStringLiteral("Select a folder"));
    // Another folder is taken; cancelling the chooser changes nothing.
    host_.answer = QString::fromStdString(dir_ / "Notes2");
    // Notes2 is not created in this test, and the page takes it all the same. A folder that is
    // missing is refused later, at OK.
    dialog.General()->ChangeButton()->click();
    EXPECT_EQ(dialog.General()->GetFolderPath(), host_.answer);
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
    // From here the chooser reports a cancel, and the page must keep the folder picked just
    // before, not fall back to the stored one.
    host_.answer.clear();
    dialog.General()->ChangeButton()->click();
    EXPECT_EQ(dialog.General()->GetFolderPath(), QString::fromStdString(dir_ / "Notes2"));
}

// What OK does with each answer of the library move.
TEST_F(OptionTabTest, OkMovesTheLibraryOrSaysWhyNot) {
    struct Case {
        LibraryMoveResult result;
        const char* box;  // "" for none
        bool closes;
        bool folderChanged;
    };
    // Closing and moving are separate outcomes. A nested folder shows its box and still closes the
    // dialog with the old folder kept, while a name that is too long or a failed move leaves the
    // dialog open for another try.
    const Case cases[] = {
        {LibraryMoveResult::Moved, "", true, true},
        {LibraryMoveResult::Nested, "It can not change the data folder to Parent or Child folder",
         true, false},
        {LibraryMoveResult::NameTooLong,
         "The file name is too long for the destination folder. You can shorten the file name "
         "and try again, or save to a location that has a shorter path.",
         false, false},
        {LibraryMoveResult::Failed,
         "The library could not be moved. Every note stays where it was.", false, false},
    };
    const QString old = options_->m_values.localFolderPath;
    const QString target = QString::fromStdString(dir_ / "Notes2");
    // The target has to exist, because OK stops at a missing folder before it asks the host to
    // move anything.
    QDir().mkpath(target);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // Both settings go back to their starting values, so the image size of 1 checked below can
        // come just from this round's OK.
        options_->m_values.localFolderPath = old;
        options_->m_values.insertedImageSize = 0;
        host_.result = c.result;
        host_.moves.clear();
        COptionTab dialog(&host_);
        host_.answer = target;
        dialog.General()->ChangeButton()->click();
        dialog.Note()->SizeList()->setCurrentIndex(1);
        emit dialog.Note()->SizeList()->activated(1);
        // Shown before OK is clicked, since the closing is judged by isVisible, which would be
        // false for a dialog that was never opened.
        dialog.show();
        Boxes boxes;
        dialog.OkButton()->click();
        ASSERT_EQ(host_.moves.size(), 1u);
        EXPECT_EQ(host_.moves[0], std::make_pair(old, target));
        // value(0) tolerates an empty list, so the case without a box goes through the same
        // comparison as the others.
        EXPECT_EQ(boxes.texts.value(0), QString::fromUtf8(c.box));
        EXPECT_EQ(dialog.isVisible(), !c.closes);
        // The other settings are copied in either way; the folder is the move's to store.
        EXPECT_EQ(options_->m_values.insertedImageSize, 1);
        // The unchanged folder can be checked, but not the changed one: the scripted host stores
        // no path when it answers Moved.
        if (!c.folderChanged) {
            EXPECT_EQ(options_->m_values.localFolderPath, old);
        }
        dialog.hide();
    }
}

TEST_F(OptionTabTest, AVanishedFolderAtOkShowsTheStoredOne) {
    COptionTab dialog(&host_);
    dialog.show();
    host_.answer = QString::fromStdString(dir_ / "Gone");
    // The folder exists while it is chosen and is removed afterwards, so the check at OK is the
    // one that finds it gone.
    QDir().mkpath(host_.answer);
    dialog.General()->ChangeButton()->click();
    QDir(host_.answer).removeRecursively();
    // Leaves the General page, so the index 0 expected below shows that OK itself brought that
    // page back to the front.
    dialog.Tabs()->setCurrentIndex(2);
    Boxes boxes;
    dialog.OkButton()->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("The folder name you specified is not valid."));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Tabs()->currentIndex(), 0);
    EXPECT_EQ(dialog.General()->FolderEdit()->text(), options_->m_values.localFolderPath);
    EXPECT_TRUE(host_.moves.empty());
}

TEST_F(OptionTabTest, ArrowsWrapOverTheTabsAndTheButtons) {
    COptionTab dialog(&host_);
    dialog.show();
    QTabBar* bar = dialog.Tabs()->tabBar();
    // Index 2 is the last of the three tabs, so Right must wrap to 0 and Left from 0 must wrap
    // back to 2.
    dialog.Tabs()->setCurrentIndex(2);
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(dialog.Tabs()->currentIndex(), 0);
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(dialog.Tabs()->currentIndex(), 2);
    // Apply disabled: Right from Cancel goes to OK, Left from OK to Cancel.
    dialog.CancelButton()->setFocus();
    QTest::keyClick(dialog.CancelButton(), Qt::Key_Right);
    // The dialog's own focusWidget names the child that holds focus within this window, even when
    // the window is not the active one.
    EXPECT_EQ(dialog.focusWidget(), dialog.OkButton());
    QTest::keyClick(dialog.OkButton(), Qt::Key_Left);
    EXPECT_EQ(dialog.focusWidget(), dialog.CancelButton());
    // The OK and Cancel with a service restart the automatic-sync timer.
    options_->m_values.syncType = 1;
    dialog.OkButton()->click();
    EXPECT_EQ(host_.timerRestarts, 1);
}

TEST_F(OptionTabTest, TheServiceChooserKeysAndResult) {
    struct Case {
        int stored;
        std::vector<int> keys;
        int result;
    };
    // The three buttons form a ring: Down from 2 gives 0, Up from 0 gives 2, and two Downs from 1
    // pass 2 and end at 0. A stored 3 matches no button, so OK without a key gives -1, and the
    // first Down then selects button 0.
    const Case cases[] = {
        {2, {Qt::Key_Down}, 0},
        {0, {Qt::Key_Up}, 2},
        {1, {Qt::Key_Down, Qt::Key_Down}, 0},
        {3, {}, -1},
        {3, {Qt::Key_Down}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        options_->m_values.syncType = c.stored;
        COptionSyncChange change;
        EXPECT_EQ(change.windowTitle(), QStringLiteral("Change Sync Server"));
        change.show();
        // Sent to the dialog and not to a radio button, so the dialog has to handle the arrows
        // itself.
        for (int key : c.keys) QTest::keyClick(&change, static_cast<Qt::Key>(key));
        change.OkButton()->click();
        EXPECT_EQ(change.m_nResult, c.result);
    }
    // A click on a label selects its button and clears the others.
    options_->m_values.syncType = 0;
    COptionSyncChange change;
    change.show();
    QTest::mouseClick(change.Label(2), Qt::LeftButton);
    EXPECT_TRUE(change.Radio(2)->isChecked());
    EXPECT_FALSE(change.Radio(0)->isChecked());
}

// The Change button: the frame is asked to set up the service (1120) and told of the change
// (1124); a refused set-up leaves local drive only.
TEST_F(OptionTabTest, TheChangeButtonSetsTheServiceUpThroughTheFrame) {
    struct Case {
        int from, choice;
        intptr_t answer;
        const char* shown;
        intptr_t switched;
    };
    // Choosing the current service again, or none, still goes through both messages. In the
    // refused case {0, 1, 0} the frame is asked for service 1, answers 0, and is then told of a
    // switch to 0.
    const Case cases[] = {
        {1, 1, 1, "Velmora account", 1},  // the current service again
        {0, 2, 1, "Evernote", 2},
        {0, 1, 0, "None (use local drive only)", 0},  // the sign-in failed
        {1, 0, 1, "None (use local drive only)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        options_->m_values.syncType = c.from;
        options_->m_values.signInStatus = false;
        frame_.messages.clear();
        frame_.signInAnswer = c.answer;
        COptionTab dialog(&host_);
        // Must be in place before the click, because the chooser is modal and the click does not
        // return until it has been closed.
        ModalSteps steps([&](QWidget* modal) {
            if (auto* change = qobject_cast<COptionSyncChange*>(modal)) {
                change->Select(c.choice);
                change->OkButton()->click();
            }
        });
        dialog.Sync()->ChangeButton()->click();
        // The order matters: the answer to the sign-in decides which service the second message
        // carries.
        ASSERT_EQ(frame_.messages.size(), 2u);
        EXPECT_EQ(frame_.messages[0].id, UM_SIGN_IN);
        EXPECT_EQ(frame_.messages[0].w, c.choice);
        EXPECT_EQ(frame_.messages[1].id, UM_SWITCH_ACCOUNT);
        EXPECT_EQ(frame_.messages[1].w, c.switched);
        EXPECT_EQ(frame_.messages[1].l, -1);
        EXPECT_EQ(dialog.Sync()->ServiceName()->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(dialog.Sync()->NotifyCheck()->isEnabled(), c.switched != 0);
        // Apply is enabled even where the service ends up as it began, as in the first and third
        // cases.
        EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
    }
    // Cancel in the chooser changes nothing.
    frame_.messages.clear();
    COptionTab dialog(&host_);
    // The handler of the loop is gone with its scope, so this one alone answers the chooser.
    ModalSteps cancel([](QWidget* modal) {
        if (auto* change = qobject_cast<COptionSyncChange*>(modal)) change->CancelButton()->click();
    });
    dialog.Sync()->ChangeButton()->click();
    EXPECT_TRUE(frame_.messages.empty());
    EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
}

}  // namespace
