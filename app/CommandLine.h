#pragma once

// The program's command line: a note to open and the few options a terminal user may give.
//   -v N, --verbose   the terminal gets the information lines up to verbosity N (--verbose: 1)
//   --help, --version answered at once
//   --                what follows is the note path, even when it starts with "-"
// Any other option is refused. What remains after the options is the note path (the first of
// them; a file manager passes one).

#include <QString>
#include <QStringList>

struct KavelCommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    // -1 without -v or --verbose: the terminal then gets warnings and errors only.
    int verbosity = -1;
    // The program name followed by the arguments that are not options.
    QStringList operands;
    // Why the line was refused ("unknown option -x"), for the message.
    QString refused;
};

// Reads the arguments (the first is the program's name). --help and --version win over a
// refusal anywhere in the line, so that they answer even beside options of the window system.
KavelCommandLine ParseCommandLine(const QStringList& arguments);

// "Usage: kavel [-v N | --verbose] [--help] [--version] [note.kvx]"
QString CommandLineUsage();
// The text --help prints: the usage line, what the program is, each option and where its log
// goes.
QString CommandLineHelp();
// The line --version prints: "Kavel <version>", and the build code when there is one.
QString CommandLineVersion(const QString& version, const QString& buildCode);
