// The editor's "Send to" over a real note: a changed note is saved first, the mail goes from the
// worker with the note as its one attachment, and a second command while the worker runs is
// ignored. The mail program is a stand-in first on PATH that records each run.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildFrm.h"
#include "CommandRoute.h"
#include "EditorTestRig.h"
#include "Note/NoteEditView.h"
#include "NoteHelper/NoteHelper.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"
#include "orvi/NoteDoc.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace {

namespace fs = std::filesystem;
using kavel_test::Str;

// A stand-in xdg-email first on PATH while this lives: each run appends its arguments,
// NUL-separated and ended by a line break, to the log.
class FakeMailProgram {
public:
    FakeMailProgram() {
        const char* path = ::getenv("PATH");
        m_savedPath = path ? path : "";
        fs::create_directories(m_dir.path() + "/bin");
        kavel_test::WriteFile(m_dir.path() + "/bin/xdg-email",
                              "#!/bin/sh\nprintf '%s\\0' \"$@\" >> '" + Log() + "'\necho >> '" +
                                  Log() + "'\nexit 0\n");
        fs::permissions(m_dir.path() + "/bin/xdg-email", fs::perms::owner_all);
        ::setenv("PATH", (m_dir.path() + "/bin:" + m_savedPath).c_str(), 1);
    }
    ~FakeMailProgram() { ::setenv("PATH", m_savedPath.c_str(), 1); }
    FakeMailProgram(const FakeMailProgram&) = delete;
    FakeMailProgram& operator=(const FakeMailProgram&) = delete;

    std::string Log() const { return m_dir.path() + "/runs"; }
    // The runs, each its arguments.
    std::vector<std::vector<std::string>> Runs() const {
        std::vector<std::vector<std::string>> runs;
        if (!fs::exists(Log())) return runs;
        std::vector<std::string> current;
        const std::string all = kavel_test::ReadFile(Log());
        size_t start = 0;
        while (start < all.size()) {
            if (all[start] == '\n') {
                runs.push_back(current);
                current.clear();
                ++start;
                continue;
            }
            const size_t end = all.find('\0', start);
            if (end == std::string::npos) break;
            current.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return runs;
    }

private:
    kavel_test::TempDir m_dir;
    std::string m_savedPath;
};

int ObjectsInFile(const std::string& cache, const std::string& path) {
    Orvi::NoteDoc note;
    if (!note.Construct(Str(cache).get(), Str(path).get(), nullptr, 1080,
                        Orvi::NoteDoc::MODE_READ_ONLY, false))
        return -1;
    const int count = note.GetPage(0) != nullptr ? note.GetPage(0)->GetObjectCount(true) : -1;
    note.Close(false);
    return count;
}

using SendTest = editor_test::EditorTest;

TEST_F(SendTest, AChangedNoteIsSavedAndMailedOnceAsOneAttachment) {
    FakeMailProgram mail;
    const std::string name = "a, b; c.kvx";
    CNoteEditView* view = Open(name, 1);
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    PenStroke(note->getView(), QPointF(60, 80), QPointF(300, 200));
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(note->isNoteChanged());
    const std::string path = data() + "/" + name;
    ASSERT_EQ(ObjectsInFile(cache(), path), 0);

    SendKavelMessage(view, 1231, 0, ID_NOTE_SEND_TO);
    EXPECT_EQ(view->IsSendtoRunning(), 1);
    // The second command while the first mail is on its way does nothing.
    SendKavelMessage(view, 1231, 0, ID_NOTE_MY_MENU_SEND_TO);
    EXPECT_FALSE(note->isNoteChanged());
    EXPECT_EQ(ObjectsInFile(cache(), path), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->IsSendtoRunning() == 0; }, 60000));

    const auto runs = mail.Runs();
    ASSERT_EQ(runs.size(), 1u);
    std::vector<std::string> attached;
    for (size_t i = 0; i + 1 < runs[0].size(); ++i)
        if (runs[0][i] == "--attach") attached.push_back(runs[0][i + 1]);
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(fs::path(attached[0]).filename().string(), name);

    // Once it has ended, another send goes.
    SendKavelMessage(view, 1231, 0, ID_NOTE_SEND_TO);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->IsSendtoRunning() == 0; }, 60000));
    EXPECT_EQ(mail.Runs().size(), 2u);
}

TEST_F(SendTest, TheMyMenusSendToRunsTheNoteWindowsSendTo) {
    FakeMailProgram mail;
    CNoteEditView* view = Open("mine.kvx", 1);
    ASSERT_NE(view, nullptr);
    CCmdUI ui(ID_TB_SEND_TO);
    ASSERT_TRUE(child_->OnUpdateCommand(ui));
    EXPECT_TRUE(ui.m_enabled);
    ASSERT_TRUE(child_->OnCommand(ID_TB_SEND_TO));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->IsSendtoRunning() == 0; }, 60000));
    const auto runs = mail.Runs();
    ASSERT_EQ(runs.size(), 1u);
    const auto attach = std::find(runs[0].begin(), runs[0].end(), "--attach");
    ASSERT_NE(attach, runs[0].end());
    ASSERT_NE(attach + 1, runs[0].end());
    EXPECT_EQ(fs::path(*(attach + 1)).filename().string(), "mine.kvx");
}

}  // namespace
