/*
 * Runs the password prompt CCheckPasswordDlg against real locked notes in a scratch folder and
 * checks its results, message box, titles, layout and keys. SetUp points the program paths at that
 * folder and writes one note locked with "s3cret"; TearDown puts the paths back. The tests that
 * show the prompt do so through RunPrompt, which blocks in DoModal while queued timers perform the
 * test's action and close a message box. The box's text comes back in boxMessage_, the outcome as
 * the return value.
 */
#include "Common/CheckPasswordDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "Common/CommonUtil.h"
#include "LibraryContext/ProgramPaths.h"
#include "MainFrm.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"

namespace {

// A saved one-page note of the application, locked with the password.
std::string WriteLockedPromptNote(const std::string& appDir, const std::string& path,
                                  const std::string& appName, const std::string& password) {
    using kavel_test::Str;
    std::filesystem::create_directories(appDir);
    {
        // The inner block closes and destroys the document before Lock works on the saved file.
        Orvi::NoteDoc note;
        EXPECT_TRUE(note.Construct(Str(appDir).get(), 450, 800));
        EXPECT_NE(note.AppendPage(), nullptr);
        EXPECT_TRUE(note.SetAppName(Str(appName).get()));
        EXPECT_TRUE(note.Save(Str(path).get()));
        note.Close(true);
    }
    EXPECT_TRUE(Orvi::NoteFile::Lock(Str(appDir).get(), Str(path).get(), Str(password).get()));
    return path;
}

class CheckPasswordDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitDialogGlobals();
        // The note check reads through the library's cache folder.
        pathsBefore_ = programPaths();
        // A copy is edited, so pathsBefore_ keeps the original paths for TearDown.
        ProgramPaths paths = pathsBefore_;
        paths.cacheFolder = cache_.path() + "/cache";
        std::filesystem::create_directories(paths.cacheFolder);
        setProgramPaths(paths);
        note_ = QString::fromStdString(WriteLockedPromptNote(
            cache_.path() + "/app", cache_.path() + "/locked.kvx", "Kavel", "s3cret"));
    }

    // Runs the prompt with the action once it shows; a message box it opens is read and closed.
    // The box watch is queued on the prompt and looks only while the prompt shows: when the
    // action ends the prompt without a box, the watch goes with the prompt instead of closing a
    // box of whatever runs the next event loop.
    int RunPrompt(CCheckPasswordDlg& prompt, const std::function<void()>& action) {
        // Queued before DoModal because that call blocks; the timer then fires inside the prompt's
        // own event loop.
        QTimer::singleShot(0, &prompt, [this, &prompt, action] {
            if (!prompt.isVisible()) return;
            // This watch has to be queued before action() runs. A click on OK that opens a modal
            // box does not return until the box closes, so code after action() would come too
            // late; the box's nested event loop fires this timer instead.
            QTimer::singleShot(0, &prompt, [this, &prompt] {
                if (!prompt.isVisible()) return;
                if (auto* box =
                        qobject_cast<COneButtonDialog*>(QApplication::activeModalWidget())) {
                    boxMessage_ = box->m_strMessage;
                    box->GetButton()->click();
                }
            });
            action();
        });
        return prompt.DoModal();
    }

    void TearDown() override { setProgramPaths(pathsBefore_); }

    kavel_test::ScratchCacheFolder cache_;
    ProgramPaths pathsBefore_;
    QString note_;
    // Text of the last box RunPrompt closed. RunPrompt does not reset it, so a test that runs
    // several prompts clears it itself.
    QString boxMessage_;
};

TEST_F(CheckPasswordDlgTest, TheRightPasswordOpensAndAWrongOneReportsItself) {
    CMainFrame frame;
    // The wrong passwords are near misses: one differs only in letter case, the other lacks the
    // last character. A failed check ends the prompt with 3.
    const struct {
        const char* typed;
        int result;
    } cases[] = {{"s3cret", IDOK}, {"S3CRET", 3}, {"s3cre", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Without this, the message left by "S3CRET" would satisfy the "s3cre" case even if no box
        // appeared.
        boxMessage_.clear();
        kavel_test::LogCapture logs(3);
        CCheckPasswordDlg prompt;
        prompt.SetTile(QStringLiteral("t"));
        prompt.SetFilePath(note_);
        prompt.SetCheckPurpose(1);
        const int result = RunPrompt(prompt, [&prompt, c] {
            EXPECT_FALSE(prompt.GetOkButton()->isEnabled());
            QTest::keyClicks(prompt.GetEdit(), QString::fromUtf8(c.typed));
            EXPECT_TRUE(prompt.GetOkButton()->isEnabled());
            prompt.GetOkButton()->click();
        });
        EXPECT_EQ(result, c.result);
        if (c.result == IDOK) {
            EXPECT_EQ(prompt.GetPassword(), QStringLiteral("s3cret"));
            EXPECT_TRUE(boxMessage_.isEmpty());
        } else {
            EXPECT_TRUE(prompt.GetPassword().isEmpty());
            EXPECT_EQ(boxMessage_, QStringLiteral("Incorrect password. Enter valid password."));
        }
        // Shows that the capture did receive the handler's log line, so the check that the typed
        // text is absent means something. That check covers wrong passwords as well.
        EXPECT_TRUE(logs.Has("OnBnClickedOk()"));
        EXPECT_FALSE(logs.Has(c.typed));
    }
}

TEST_F(CheckPasswordDlgTest, CancelEndsThePromptWithOrWithoutAMainWindow) {
    for (bool withFrame : {true, false}) {
        // Declared outside the if so that the main window outlives both prompts of the pass.
        std::unique_ptr<CMainFrame> frame;
        if (withFrame) frame = std::make_unique<CMainFrame>();
        CCheckPasswordDlg prompt;
        prompt.SetFilePath(note_);
        EXPECT_EQ(RunPrompt(prompt, [&prompt] { prompt.GetCancelButton()->click(); }), IDCANCEL)
            << withFrame;
        CCheckPasswordDlg escaped;
        escaped.SetFilePath(note_);
        EXPECT_EQ(RunPrompt(escaped, [&escaped] { QTest::keyClick(&escaped, Qt::Key_Escape); }),
                  IDCANCEL);
    }
}

TEST_F(CheckPasswordDlgTest, TheFieldTakesTenCharactersAndOkStaysOn) {
    CMainFrame frame;
    CCheckPasswordDlg prompt;
    prompt.SetFilePath(note_);
    const int result = RunPrompt(prompt, [&prompt] {
        // Eleven characters are typed and the last, "k", is dropped.
        QTest::keyClicks(prompt.GetEdit(), QStringLiteral("abcdefghijk"));
        EXPECT_EQ(prompt.GetEdit()->text(), QStringLiteral("abcdefghij"));
        prompt.GetEdit()->clear();
        prompt.GetEdit()->insert(QString(1 << 20, QLatin1Char('p')));  // a pasted megabyte
        EXPECT_EQ(prompt.GetEdit()->text().size(), 10);
        prompt.GetEdit()->clear();
        // OK starts disabled, but once text has been entered, emptying the field leaves it
        // enabled. The click below therefore submits an empty password, which ends with 3 like a
        // wrong one.
        EXPECT_TRUE(prompt.GetOkButton()->isEnabled());  // not disabled again
        prompt.GetOkButton()->click();
    });
    EXPECT_EQ(result, 3);
}

TEST_F(CheckPasswordDlgTest, TitlesLayoutAndArrowKeys) {
    CMainFrame frame;
    // This note carries another application name than note_, and the expected title differs with
    // it: "Locked memo" here, "Locked note" for "Kavel".
    const std::string memo = WriteLockedPromptNote(
        cache_.path() + "/app", cache_.path() + "/memo.kvx", "Quick Note In Call", "pw");
    CCheckPasswordDlg memoPrompt;
    memoPrompt.SetFilePath(QString::fromStdString(memo));
    memoPrompt.Prepare();
    EXPECT_EQ(memoPrompt.windowTitle(), QStringLiteral("Locked memo"));

    CCheckPasswordDlg prompt;
    prompt.SetFilePath(note_);
    // Prepare sets the title and layout without an event loop, so they can be checked before the
    // same prompt is run below.
    prompt.Prepare();
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Locked note"));
    EXPECT_EQ(prompt.size(), QSize(458, 174 + CaptionHeight));
    EXPECT_EQ(prompt.GetEdit()->geometry(), QRect(98, 71, 305, 25));
    // OK ends at x = 262 + 86 = 348, leaving a gap of 10 before Cancel at 358; Cancel ends at 444,
    // 14 short of the width of 458.
    EXPECT_EQ(prompt.GetOkButton()->geometry(), QRect(262, 138, 86, 26));
    EXPECT_EQ(prompt.GetCancelButton()->geometry(), QRect(358, 138, 86, 26));
    EXPECT_EQ(prompt.GetPrompt()->text(), QStringLiteral("Enter password"));
    EXPECT_EQ(prompt.GetLabel()->text(), QStringLiteral("Password"));
    EXPECT_EQ(prompt.GetEdit()->echoMode(), QLineEdit::Password);

    const int result = RunPrompt(prompt, [&prompt] {
        // Typing leaves the caret at 2, so Left must bring it to 1 and not move the focus, as it
        // does on the buttons.
        QTest::keyClicks(prompt.GetEdit(), QStringLiteral("ab"));
        QTest::keyClick(prompt.GetEdit(), Qt::Key_Left);  // moves the caret only
        EXPECT_EQ(prompt.GetEdit()->cursorPosition(), 1);
        prompt.GetCancelButton()->setFocus();
        QTest::keyClick(prompt.GetCancelButton(), Qt::Key_Left);
        EXPECT_EQ(prompt.focusWidget(), prompt.GetOkButton());
        QTest::keyClick(prompt.GetOkButton(), Qt::Key_Right);
        EXPECT_EQ(prompt.focusWidget(), prompt.GetCancelButton());
        prompt.GetCancelButton()->click();
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(CheckPasswordDlgTest, ADamagedOrMissingNoteFailsAsAWrongPassword) {
    CMainFrame frame;
    std::string bytes = kavel_test::ReadFile(note_.toStdString());
    // Also guards the loop below: size() is unsigned, so subtracting 40 from a smaller size would
    // wrap around to a huge bound.
    ASSERT_GT(bytes.size(), 200u);
    // Flips bits in every seventh byte but leaves the first and last 40 bytes intact. With 201
    // bytes, i runs 40, 47, ... 159, which changes 18 bytes.
    for (size_t i = 40; i < bytes.size() - 40; i += 7)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    const std::string damaged = cache_.path() + "/damaged.kvx";
    kavel_test::WriteFile(damaged, bytes);
    // The second path is never written, so it stands for the missing note. The correct password is
    // typed for both, so the failure comes from the file.
    for (const std::string& path : {damaged, cache_.path() + "/none.kvx"}) {
        CCheckPasswordDlg prompt;
        prompt.SetFilePath(QString::fromStdString(path));
        const int result = RunPrompt(prompt, [&prompt] {
            QTest::keyClicks(prompt.GetEdit(), QStringLiteral("s3cret"));
            prompt.GetOkButton()->click();
        });
        EXPECT_EQ(result, 3) << path;
    }
}

}  // namespace
