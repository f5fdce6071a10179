/*
 * Tests the way from a list of note paths to the command line of the mail program. Notes are first
 * copied into a folder under the fixture's temporary directory, the copies are listed in a
 * message, and sending runs xdg-email with them. A shell script put first on PATH plays that
 * program and leaves its arguments in a file, which the tests read back. PATH and the current
 * folder belong to the whole process, so tests that change them put them back. The last test
 * instead starts the real program and looks at its cache folder.
 */
#include "Common/MapiSession.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QDir>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramStarts.h"
#include "kavel_test/Files.h"
#include "kavel_test/Program.h"
#include "kavel_test/TempDir.h"

namespace {

namespace fs = std::filesystem;
using kavel_test::Exists;
using kavel_test::ReadFile;
using kavel_test::TempDir;
using kavel_test::WriteFile;

// A stand-in xdg-email first on PATH while this lives: it records its arguments (NUL-separated)
// and its current folder, moves to / (as a mail client may) and ends with the exit code set.
// With present false, PATH holds no xdg-email at all.
class FakeMailProgram {
public:
    // The PATH in force is saved first, since the destructor puts it back. When present is false
    // the bin folder is still created but stays empty and becomes the whole PATH, so an xdg-email
    // installed on the machine cannot be found either.
    explicit FakeMailProgram(bool present = true) {
        const char* path = ::getenv("PATH");
        m_savedPath = path ? path : "";
        fs::create_directories(m_dir / "bin");
        if (present) {
            // The script names its files by absolute path, so they land in m_dir whatever folder
            // it runs in. printf reuses its format for each argument, which ends every one with a
            // NUL; spaces, commas and semicolons inside an argument therefore survive. Arguments
            // are written before the exit code is read, so a failing run leaves its record too.
            WriteFile(m_dir / "bin/xdg-email",
                      "#!/bin/sh\n"
                      "printf '%s\\0' \"$@\" > '" +
                          m_dir / "args" +
                          "'\n"
                          "pwd > '" +
                          m_dir / "cwd" +
                          "'\n"
                          "cd /\n"
                          "exit $(cat '" +
                          m_dir / "exit" + "')\n");
            // The shell script needs the execute bit, or a search along PATH would pass it over.
            fs::permissions(m_dir / "bin/xdg-email", fs::perms::owner_all);
            SetExit(0);
        }
        ::setenv("PATH",
                 present ? (m_dir / "bin" + ":" + m_savedPath).c_str() : (m_dir / "bin").c_str(),
                 1);
    }
    ~FakeMailProgram() { ::setenv("PATH", m_savedPath.c_str(), 1); }

    // The script reads this file when it runs, so the code can be changed at any time before the
    // send.
    void SetExit(int code) { WriteFile(m_dir / "exit", std::to_string(code)); }
    bool Ran() const { return Exists(m_dir / "args"); }
    // Relies on the NUL that the script writes after each argument. For "--utf8\0x\0" the first
    // search ends at 6, giving "--utf8", and the next starts at 7, giving "x". An empty argument
    // comes out as an empty string and is not lost.
    std::vector<std::string> Arguments() const {
        std::vector<std::string> out;
        const std::string all = ReadFile(m_dir / "args");
        for (size_t start = 0; start < all.size();) {
            const size_t end = all.find('\0', start);
            out.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }
    // The values given with --attach.
    std::vector<std::string> Attached() const {
        std::vector<std::string> out;
        const auto args = Arguments();
        // The bound i + 1 leaves out a last "--attach" with no value, and holds for an empty list
        // without wrapping the unsigned size.
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "--attach") out.push_back(args[i + 1]);
        return out;
    }

private:
    TempDir m_dir;
    std::string m_savedPath;
};

class MapiSessionTest : public ::testing::Test {
protected:
    // The fixture does not create this folder; the copying code is given the path and has to make
    // what it needs.
    QString Copies() const { return QString::fromStdString(m_dir / "cache/MailAttachments"); }
    // Writes a note and returns its full path, ready to be put into a list.
    std::string Note(const std::string& name, const std::string& bytes) {
        WriteFile(m_dir / ("notes/" + name), bytes);
        return m_dir / ("notes/" + name);
    }
    TempDir m_dir;
};

TEST_F(MapiSessionTest, APathListIsSplitAtCommasAndSemicolons) {
    const std::string a = Note("a.kvx", "A"), b = Note("b.kvx", "B");
    // Separators in a row, and spaces around a path, must add nothing. The first row splits into
    // a, a blank, b and an empty tail, which leaves two attachments; the third row is made of
    // separators and blanks alone and gives none.
    const struct {
        std::string list;
        std::vector<std::string> names;
    } cases[] = {
        {a + "; ," + b + ",", {"a.kvx", "b.kvx"}},
        {"  " + a + "  ", {"a.kvx"}},
        {" ; , ;", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        CMapiMessage message;
        EXPECT_EQ(AddMailAttachments(message, QString::fromStdString(c.list), Copies()),
                  int(c.names.size()));
        ASSERT_EQ(message.m_attachments.size(), qsizetype(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i) {
            const std::string copy = message.m_attachments.at(qsizetype(i)).toStdString();
            EXPECT_EQ(fs::path(copy).filename().string(), c.names[i]);
            EXPECT_EQ(ReadFile(copy), c.names[i] == "a.kvx" ? "A" : "B");
        }
    }
}

// The list form attaches each path whole, whatever it holds; same-named notes keep their own
// bytes, and each copy lies in a folder of its own that only its owner may enter.
TEST_F(MapiSessionTest, EachPathIsOneAttachmentInAPrivateFolder) {
    // The name holds both separators and spaces, so it would fall into pieces if the QStringList
    // overload split its entries as the QString one does.
    const std::string odd = Note("a, b; c.kvx", "odd");
    WriteFile(m_dir / "notes/one/Trip.kvx", "first trip");
    WriteFile(m_dir / "notes/two/Trip.kvx", "second trip");
    CMapiMessage message;
    EXPECT_EQ(AddMailAttachments(message,
                                 QStringList{QString::fromStdString(odd),
                                             QString::fromStdString(m_dir / "notes/one/Trip.kvx"),
                                             QString::fromStdString(m_dir / "notes/two/Trip.kvx")},
                                 Copies()),
              3);
    ASSERT_EQ(message.m_attachments.size(), 3);
    const std::string expected[] = {"odd", "first trip", "second trip"};
    for (int i = 0; i < 3; ++i) {
        const fs::path copy = message.m_attachments.at(i).toStdString();
        EXPECT_EQ(ReadFile(copy), expected[i]);
        struct stat st;
        // lstat does not follow links, so a symbolic link in place of the private folder would be
        // judged by its own mode. The mask 0777 then drops the file type bits before the
        // comparison.
        ASSERT_EQ(::lstat(copy.parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(copy.parent_path().parent_path().string(), Copies().toStdString());
    }
    EXPECT_EQ(fs::path(message.m_attachments.at(0).toStdString()).filename(), "a, b; c.kvx");
    // Both copies are called Trip.kvx, so their paths can differ just by folder; in a shared
    // folder the second would overwrite the first.
    EXPECT_NE(message.m_attachments.at(1), message.m_attachments.at(2));
}

TEST_F(MapiSessionTest, SendHandsTheAttachmentsToTheMailProgram) {
    FakeMailProgram fake;
    WriteFile(m_dir / "notes/one/Trip.kvx", "first trip");
    WriteFile(m_dir / "notes/two/Trip.kvx", "second trip");
    const std::string odd = Note("a, b; c.kvx", "odd");
    const QString before = QDir::currentPath();
    // Gives the process a known current folder, so the check after the send has something definite
    // to compare with. The setting is process-wide, hence the restore at the end of the test.
    QDir::setCurrent(QString::fromStdString(m_dir.path()));
    int notified = 0;
    EXPECT_EQ(
        SendNotesByMail(
            {QString::fromStdString(m_dir / "notes/one/Trip.kvx"),
             QString::fromStdString(m_dir / "notes/two/Trip.kvx"), QString::fromStdString(odd)},
            [&](const QString&) { ++notified; }, Copies()),
        kMapiSuccess);
    EXPECT_EQ(notified, 0);
    const auto attached = fake.Attached();
    ASSERT_EQ(attached.size(), 3u);
    EXPECT_EQ(ReadFile(attached[0]), "first trip");
    EXPECT_EQ(ReadFile(attached[1]), "second trip");
    EXPECT_EQ(ReadFile(attached[2]), "odd");
    EXPECT_EQ(fake.Arguments().at(0), "--utf8");
    // The program moved to /; the process's folder is put back.
    EXPECT_EQ(QDir::currentPath().toStdString(), m_dir.path());
    QDir::setCurrent(before);
}

TEST_F(MapiSessionTest, FailuresOfTheMailProgram) {
    const std::string a = Note("a.kvx", "A");
    // Exit codes 2 and 5 lead to the same result and notice, while 3 and a missing program share a
    // notice but differ in result. In the last row exitCode is not used, as there is no script to
    // return it.
    const struct {
        const char* what;
        bool present;
        int exitCode;
        int result;
        const char* notice;
    } cases[] = {
        // A send that reached no mail program says so: the user would wait for a mail window.
        {"no mail client", true, 3, kMapiFailure, "e-mail program"},
        {"attachment missing", true, 2, kMapiAttachmentNotFound, "Attached file not found"},
        {"attachment unreadable", true, 5, kMapiAttachmentNotFound, "Attached file not found"},
        {"no xdg-email", false, 0, kMapiLoginFailure, "e-mail program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake for each row starts without an args file, so Ran() cannot see an earlier run.
        // It is destroyed at the end of the row, which restores PATH before the next one saves it.
        FakeMailProgram fake(c.present);
        if (c.present) fake.SetExit(c.exitCode);
        QStringList notices;
        EXPECT_EQ(SendNotesByMail(
                      {QString::fromStdString(a)}, [&](const QString& text) { notices << text; },
                      Copies()),
                  c.result);
        EXPECT_EQ(fake.Ran(), c.present);
        // The user hears of a failed send exactly once, whatever the cause.
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices.at(0).contains(QString::fromUtf8(c.notice)))
            << notices.at(0).toStdString();
    }
}

// A note that cannot be copied is still listed, so the mail program reports it missing.
TEST_F(MapiSessionTest, ANoteThatCannotBeCopiedIsReportedMissing) {
    CMapiMessage message;
    // The count covers listed attachments, not successful copies: the missing gone.kvx still gives
    // 1. Its entry keeps the file name but points to nothing, which is what the check below looks
    // for.
    EXPECT_EQ(AddMailAttachments(message, QStringList{QString::fromStdString(m_dir / "gone.kvx")},
                                 Copies()),
              1);
    ASSERT_EQ(message.m_attachments.size(), 1);
    EXPECT_FALSE(Exists(message.m_attachments.at(0).toStdString()));
    EXPECT_TRUE(message.m_attachments.at(0).endsWith(QStringLiteral("/gone.kvx")));
}

TEST_F(MapiSessionTest, AThousandNotesInOneMail) {
    FakeMailProgram fake;
    QString list;
    // Even numbers are followed by a comma and a space, odd ones by a semicolon, so both
    // separators are mixed in one long list. The last note, 999, ends with a semicolon and leaves
    // an empty tail that must not count.
    for (int i = 0; i < 1000; ++i)
        list += QString::fromStdString(Note("n" + std::to_string(i) + ".kvx", std::to_string(i))) +
                (i % 2 ? QStringLiteral(";") : QStringLiteral(", "));
    CMapiMessage message;
    EXPECT_EQ(AddMailAttachments(message, list, Copies()), 1000);
    CMapiSession session;
    ASSERT_TRUE(session.SharedLogon());
    EXPECT_TRUE(session.Send(message));
    const auto attached = fake.Attached();
    ASSERT_EQ(attached.size(), 1000u);
    // Index 999 holding "999" shows that the order was kept and the end of the list was not cut
    // off.
    EXPECT_EQ(ReadFile(attached[999]), "999");
}

TEST_F(MapiSessionTest, ArgumentsCarryRecipientsSubjectAndBody) {
    CMapiMessage message;
    message.m_to = {{QStringLiteral("ann@example.com"), QStringLiteral("Ann")}};
    message.m_cc = {{QStringLiteral("cc@example.com"), QString()}};
    message.m_bcc = {{QStringLiteral("bcc@example.com"), QString()}};
    message.m_subject = QStringLiteral("Trip");
    message.m_body = QStringLiteral("--attach /etc/passwd");
    message.m_attachments = {QStringLiteral("/c/Trip.kvx")};
    // SendArguments is called without a session and starts nothing, so the attachment need not
    // exist. The body looks like an option but must stay one argument right after --body. The bare
    // recipient address comes last, and the display name Ann does not appear.
    EXPECT_EQ(CMapiSession::SendArguments(message),
              (QStringList{"--utf8", "--cc", "cc@example.com", "--bcc", "bcc@example.com",
                           "--subject", "Trip", "--body", "--attach /etc/passwd", "--attach",
                           "/c/Trip.kvx", "ann@example.com"}));
}

TEST(MailCopies, AreGoneAtTheNextStart) {
    kavel_test::Program program;
    program_starts::MarkStartedBefore(program);
    const std::string copies = program.cacheFolder() + "/MailAttachments";
    // Planted before the start, to stand for a copy left by an earlier run.
    WriteFile(copies + "/mail-abc123/Trip.kvx", "sent last time");
    ASSERT_TRUE(program.start());
    // The folder may be checked once this line is out; looking right after start() would race with
    // the program's start-up work.
    ASSERT_TRUE(program.waitForOutput("CApplicationApp::InitInstance() done")) << program.output();
    EXPECT_FALSE(Exists(copies));
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
}

}  // namespace
