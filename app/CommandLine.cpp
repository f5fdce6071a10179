#include "CommandLine.h"

#include <algorithm>

namespace {

// --verbose gives the first level of detail.
constexpr int kVerboseLevel = 1;

// A verbosity from 0 to 9 (nothing of the program logs above 5); -1 for any other text.
int ReadVerbosity(const QString& text) {
    if (text.size() != 1 || text[0] < u'0' || text[0] > u'9') return -1;
    return text[0].unicode() - u'0';
}

}  // namespace

KavelCommandLine ParseCommandLine(const QStringList& arguments) {
    KavelCommandLine line;
    if (!arguments.isEmpty()) line.operands.append(arguments.front());
    bool refused = false;
    bool optionsEnded = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || argument.size() < 2 || !argument.startsWith(u'-')) {
            line.operands.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.action = KavelCommandLine::Action::Help;
            return line;
        } else if (argument == QLatin1String("--version")) {
            line.action = KavelCommandLine::Action::Version;
            return line;
        } else if (argument == QLatin1String("--verbose")) {
            line.verbosity = std::max(line.verbosity, kVerboseLevel);
        } else if (argument == QLatin1String("-v")) {
            const int level = i + 1 < arguments.size() ? ReadVerbosity(arguments.at(i + 1)) : -1;
            if (level < 0) {
                if (!refused) line.refused = QStringLiteral("-v needs a verbosity from 0 to 9");
                refused = true;
            } else {
                line.verbosity = level;
                ++i;
            }
        } else {
            if (!refused) line.refused = QStringLiteral("unknown option ") + argument;
            refused = true;
        }
    }
    if (refused) line.action = KavelCommandLine::Action::Refuse;
    return line;
}

QString CommandLineUsage() {
    return QStringLiteral("Usage: kavel [-v N | --verbose] [--help] [--version] [note.kvx]");
}

QString CommandLineHelp() {
    return CommandLineUsage() +
           QStringLiteral(
               "\n"
               "Write and draw notes with a pen. Opens the note given, else the library.\n"
               "\n"
               "  -v N         write information lines up to verbosity N to standard error\n"
               "  --verbose    the same as -v 1\n"
               "  --help       show this help\n"
               "  --version    show the program's version\n"
               "\n"
               "Standard error otherwise gets warnings and errors only. With the environment\n"
               "variable GLOG_logtostderr=0 the program writes every line of its log, in\n"
               "detail, to log files in $XDG_STATE_HOME/Kavel/logs and to standard error, and\n"
               "shows the library database's statements on standard output.");
}

QString CommandLineVersion(const QString& version, const QString& buildCode) {
    QString text = QStringLiteral("Kavel ") + version;
    if (!buildCode.isEmpty()) text += QStringLiteral(" (build ") + buildCode + u')';
    return text;
}
