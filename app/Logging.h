#pragma once

// The program's log files. Only when the environment variable GLOG_logtostderr holds 0 does the
// program write log files: glog starts with the program name "Kavel3.0" in the program's log
// folder, copying every line to standard error, with verbose lines up to level 5; the log files
// of earlier runs are pruned. Otherwise no log folder is made and no log file written.

#include <string>

// The number GLOG_logtostderr holds; -1 when it is unset or empty (text without a leading
// number reads as 0).
int ReadLogToStderrSwitch();

// Makes the log folder and starts glog's files in it. False when the folder could not be made
// (glog still starts; it then writes no files).
bool InitLogging(const std::string& logFolder);

// Keeps the three newest log files (regular files whose name holds "log" and a "." after it, by
// modification time) when there are more than nine; links and other entries are left alone.
void PruneLogFiles(const std::string& logFolder);

void ShutdownLogging();

// Without log files: glog writes to standard error only, the information lines up to the
// verbosity (or glog's GLOG_v when it is more), or warnings and errors alone for a verbosity
// below 0. Qt's debug and information
// messages follow the same choice.
void StartTerminalLogging(int verbosity);
