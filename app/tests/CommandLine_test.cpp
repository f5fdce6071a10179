// The command line: its options read, and what the real program writes to the terminal for each
// way of starting it.

#include "CommandLine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "ProgramStarts.h"
#include "kavel_test/Program.h"

namespace fs = std::filesystem;

namespace {

using Action = KavelCommandLine::Action;

TEST(CommandLine, ReadsOptionsAndLeavesTheNotePath) {
    struct {
        QStringList args;
        Action action;
        int verbosity;
        QStringList operands;
        QString refused;
    } cases[] = {
        {{"kavel"}, Action::Run, -1, {"kavel"}, {}},
        {{"kavel", "note.kvx"}, Action::Run, -1, {"kavel", "note.kvx"}, {}},
        {{"kavel", "-v", "1", "note.kvx"}, Action::Run, 1, {"kavel", "note.kvx"}, {}},
        {{"kavel", "note.kvx", "-v", "0"}, Action::Run, 0, {"kavel", "note.kvx"}, {}},
        {{"kavel", "-v", "3", "-v", "2"}, Action::Run, 2, {"kavel"}, {}},
        {{"kavel", "-v", "9"}, Action::Run, 9, {"kavel"}, {}},
        {{"kavel", "--verbose"}, Action::Run, 1, {"kavel"}, {}},
        {{"kavel", "-v", "4", "--verbose"}, Action::Run, 4, {"kavel"}, {}},
        {{"kavel", "--help"}, Action::Help, -1, {"kavel"}, {}},
        {{"kavel", "-h"}, Action::Help, -1, {"kavel"}, {}},
        {{"kavel", "--version"}, Action::Version, -1, {"kavel"}, {}},
        // Help and version answer even beside an option the program does not know.
        {{"kavel", "-platform", "xcb", "--help"}, Action::Help, -1, {"kavel", "xcb"}, {}},
        {{"kavel", "--bogus", "--version"}, Action::Version, -1, {"kavel"}, {}},
        {{"kavel", "--bogus"}, Action::Refuse, -1, {"kavel"}, "unknown option --bogus"},
        {{"kavel", "-x", "-y"}, Action::Refuse, -1, {"kavel"}, "unknown option -x"},
        {{"kavel", "-v"}, Action::Refuse, -1, {"kavel"}, "-v needs a verbosity from 0 to 9"},
        {{"kavel", "-v", "note.kvx"},
         Action::Refuse,
         -1,
         {"kavel", "note.kvx"},
         "-v needs a verbosity from 0 to 9"},
        {{"kavel", "-v", "-1"}, Action::Refuse, -1, {"kavel"}, "-v needs a verbosity from 0 to 9"},
        {{"kavel", "-v", "10"},
         Action::Refuse,
         -1,
         {"kavel", "10"},
         "-v needs a verbosity from 0 to 9"},
        // After "--" every argument is a path; a lone "-" and a quoted path are paths too.
        {{"kavel", "--", "-v", "--help"}, Action::Run, -1, {"kavel", "-v", "--help"}, {}},
        {{"kavel", "-"}, Action::Run, -1, {"kavel", "-"}, {}},
        {{"kavel", "\"/n/Trip.kvx\""}, Action::Run, -1, {"kavel", "\"/n/Trip.kvx\""}, {}},
        {{}, Action::Run, -1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const KavelCommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.action, c.action);
        if (c.action == Action::Help || c.action == Action::Version) continue;
        EXPECT_EQ(line.verbosity, c.verbosity);
        EXPECT_EQ(line.operands, c.operands);
        EXPECT_EQ(line.refused, c.refused);
    }
}

TEST(CommandLine, HelpStartsWithTheUsageAndNamesEveryOption) {
    const QString help = CommandLineHelp();
    EXPECT_TRUE(help.startsWith(CommandLineUsage() + u'\n'));
    for (const char* option : {"-v N", "--verbose", "--help", "--version", "GLOG_logtostderr=0"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    EXPECT_EQ(CommandLineVersion("0.1", "_RL29"), "Kavel 0.1 (build _RL29)");
    EXPECT_EQ(CommandLineVersion("0.1", ""), "Kavel 0.1");
}

// True when a line of the text is a glog information line ("I20261229 22:18:50.95 ...").
bool HasInformationLine(const std::string& text) {
    static const std::regex line("(^|\n)I[0-9]{8} [0-9:.]+ +[0-9]+ ");
    return std::regex_search(text, line);
}

// --help and --version answer before any window system is reached: with no display at all.
TEST(CommandLineProgram, HelpAndVersionAnswerWithoutAWindowSystem) {
    struct {
        const char* option;
        std::string starts;
    } cases[] = {{"--help", "Usage: kavel [-v N | --verbose]"}, {"--version", "Kavel "}};
    for (const auto& c : cases) {
        kavel_test::Program program;
        program.setVerbosity(-1);
        program.setEnv("QT_QPA_PLATFORM", "xcb");
        ASSERT_TRUE(program.start({c.option}));
        EXPECT_EQ(program.wait(), 0) << program.output();
        EXPECT_EQ(program.output().rfind(c.starts, 0), 0u) << program.output();
        EXPECT_FALSE(fs::exists(program.dataFolder())) << c.option;
    }
    kavel_test::Program program;
    program.setVerbosity(-1);
    ASSERT_TRUE(program.start({"--version"}));
    EXPECT_EQ(program.wait(), 0);
    EXPECT_TRUE(std::regex_match(program.output(),
                                 std::regex("Kavel [0-9.]+ \\(build _[A-Z]{2}[0-9]{2}\\)\n")))
        << program.output();
}

TEST(CommandLineProgram, AnOptionItDoesNotKnowGetsTheUsageLine) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bogus"}, std::vector<std::string>{"-v"},
          std::vector<std::string>{"-v", "x", "note.kvx"}}) {
        kavel_test::Program program;
        program.setVerbosity(-1);
        ASSERT_TRUE(program.start(args));
        EXPECT_EQ(program.wait(), 2) << program.output();
        const std::string out = program.output();
        // Once Qt has taken its own options (it may say something first).
        EXPECT_NE(out.find("kavel: "), std::string::npos) << out;
        EXPECT_NE(out.find("\nUsage: kavel [-v N | --verbose] [--help] [--version] [note.kvx]\n"),
                  std::string::npos)
            << out;
        // Refused before the start-up: no folder made, no window shown.
        EXPECT_FALSE(fs::exists(program.dataFolder())) << out;
    }
}

// The number of rows of the library's Files table; -1 while it cannot be read.
int FileRows(const std::string& database) {
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Files", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// A plain start writes no information line and no statement to the terminal, from its first
// line to its end, though it writes library rows (whose statements a diagnosing run shows).
TEST(CommandLineProgram, APlainStartIsQuietAndADiagnosingOneShowsEverything) {
    kavel_test::Program program;
    program_starts::MarkStartedBefore(program);
    program.setVerbosity(-1);
    ASSERT_TRUE(program.start());
    const std::string database = program.dataFolder() + "/Kavel.db";
    const std::string pipe = program.runtimeDir() + "/kavel/Kavel4.0";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((!fs::exists(pipe) || FileRows(database) < 1) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(pipe)) << program.output();
    ASSERT_GE(FileRows(database), 1) << program.output();
    ASSERT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_FALSE(HasInformationLine(program.output())) << program.output();
    EXPECT_EQ(program.output().find("INSERT INTO"), std::string::npos) << program.output();
    EXPECT_EQ(program.output().find("Logging before InitGoogleLogging"), std::string::npos);
    EXPECT_FALSE(fs::exists(program.stateHome() + "/Kavel/logs"));

    // The same start asked for its information lines shows them, still without statements.
    kavel_test::Program verbose;
    program_starts::MarkStartedBefore(verbose);
    verbose.setVerbosity(-1);
    ASSERT_TRUE(verbose.start({"--verbose"}));
    ASSERT_TRUE(verbose.waitForOutput(program_starts::kStarted)) << verbose.output();
    // A line of verbosity 1.
    EXPECT_TRUE(verbose.waitForOutput("[APP] CApplicationApp::InitInstance()\n"));
    ASSERT_TRUE(verbose.signal(SIGTERM));
    EXPECT_EQ(verbose.wait(), 0) << verbose.output();
    EXPECT_TRUE(HasInformationLine(verbose.output()));
    EXPECT_EQ(verbose.output().find("INSERT INTO"), std::string::npos) << verbose.output();
    EXPECT_FALSE(fs::exists(verbose.stateHome() + "/Kavel/logs"));

    // Diagnosing: the log files, every line on standard error too, and the statements.
    kavel_test::Program diagnosing;
    program_starts::MarkStartedBefore(diagnosing);
    diagnosing.setVerbosity(-1);
    diagnosing.setEnv("GLOG_logtostderr", "0");
    ASSERT_TRUE(diagnosing.start());
    ASSERT_TRUE(diagnosing.waitForOutput(program_starts::kStarted)) << diagnosing.output();
    ASSERT_TRUE(diagnosing.waitForOutput("\nINSERT INTO Files (path, name,"))
        << diagnosing.output();
    ASSERT_TRUE(diagnosing.signal(SIGTERM));
    EXPECT_EQ(diagnosing.wait(), 0) << diagnosing.output();
    EXPECT_TRUE(HasInformationLine(diagnosing.output()));
    EXPECT_TRUE(kavel_test::Exists(diagnosing.stateHome() + "/Kavel/logs/Kavel3.0.INFO"));
}

// What remains after the options is the note path: the note opens.
TEST(CommandLineProgram, AVerbosityBeforeTheNotePathOpensTheNote) {
    program_starts::ScratchProgram copy;
    kavel_test::Program program(copy.executable());
    program_starts::MarkStartedBefore(program);
    std::string note;
    ASSERT_TRUE(program_starts::StartOnceThenCopyBlankNote(copy, program, "Trip.kvx", note));

    program.setVerbosity(-1);
    ASSERT_TRUE(program.start({"-v", "1", note}));
    ASSERT_TRUE(program.waitForOutput("Note to open: " + note + "\n")) << program.output();
    ASSERT_TRUE(program.waitForOutput("CNoteToolPane::OnShowWindow() - docked"))
        << program.output();
    EXPECT_EQ(program.output().find("file does not exist"), std::string::npos) << program.output();
    EXPECT_TRUE(program.signal(SIGTERM));
    EXPECT_EQ(program.wait(), 0) << program.output();
}

}  // namespace
