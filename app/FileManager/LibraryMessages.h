#pragma once

// The message ids the library's views send to the library pane (through the frame's library
// relay), to the frame's keyed service windows and to the frame, by the number each receiver
// answers.

namespace LibraryMsg {

// To the library pane.
inline constexpr int kLibraryStopSearch = 1106;
inline constexpr int kShowView = 1356;  // wParam the view type, lParam 1: toggle the page
inline constexpr int kLeaveView = 1357;
inline constexpr int kGetTreeSelection = 1362;  // lParam a QString* to fill
inline constexpr int kFileChanged = 1358;       // wParam the change kind, lParam a const QString*
inline constexpr int kListFolderShown = 1359;   // wParam a const QString* title
inline constexpr int kGetPasteReady = 1368;
inline constexpr int kFocusAfterSwitch = 1379;
inline constexpr int kGetSelectedFolder = 1380;  // lParam a QString* to fill
inline constexpr int kClearSearch = 1396;
inline constexpr int kUpdateCommands = 1408;

// To the frame's keyed windows: key 15 the file operations, key 16 import and export.
inline constexpr int kFileOperationsKey = 15;
inline constexpr int kImportExportKey = 16;
inline constexpr int kPasteEvent = 1157;  // lParam a const QString* folder
inline constexpr int kRequestImport = 1284;
inline constexpr int kImportDroppedFiles =
    1285;  // wParam const QString* folder, lParam QStringList*
inline constexpr int kRequestExport = 1287;

// To the note list view itself: a refresh request (wParam the kind).
inline constexpr int kKvxFileViewEvent = 1153;

// Main frame: stops a note's recording and replay.
inline constexpr int kStopNoteRecording = 1412;

}  // namespace LibraryMsg
