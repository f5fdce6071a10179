#pragma once

// What the open-note benchmarks share on the library benchmarks' shared database: an offscreen
// application, the program's places on that library with the pen SDK started, a note of text
// pages with its rows as the library's refresh makes them, and that note open in a handle.

#include <QApplication>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AppPaths/AppPaths.h"
#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "LibraryFixture.h"
#include "NoteHelper/NoteHelper.h"
#include "RowRefresh/RowRefresh.h"
#include "SdkText/SdkText.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/System.h"

namespace bench_open_note {

inline QApplication& OffscreenApp(const char* name) {
    static int argc = 1;
    static std::string kept = name;
    static char* argv[] = {kept.data(), nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The shared library's thumbnail folder.
inline std::string Thumbs() {
    return bench_library::SharedLibrary().folder + "/thumb";
}

// The program's places on the shared library, and the pen SDK's cache and screen.
inline void UseSharedLibrary() {
    const bench_library::Library& lib = bench_library::SharedLibrary();
    ProgramPaths paths;
    paths.dataRoot = lib.root.substr(0, lib.root.size() - 1);
    paths.trashFolder = lib.folder + "/Kavel_DeleteItem";
    paths.scribletFolder = paths.dataRoot + "/Scriblet";
    paths.thumbnailCache = Thumbs();
    paths.cacheFolder = lib.folder + "/cache";
    setProgramPaths(paths);
    DbManager::setDatabasePath(lib.dbPath);
    std::filesystem::create_directories(Thumbs());
    std::filesystem::create_directories(paths.cacheFolder + "/OrviSDK30");
    Orvi::System::SetSDKCacheDirectoryPath((paths.cacheFolder + "/OrviSDK30").c_str());
    Orvi::System::SetScreenSize(1080, 1920);
    setDefaultPageWidths(1080, 1920);
}

// A note of pages with one text box each at path (replacing one there and its rows), its rows
// as the library's refresh makes them; the refresh's result.
inline int MakeTextNote(const std::string& path, int pages) {
    const std::string cache = bench_library::SharedLibrary().folder + "/cache";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::error_code ec;
    std::filesystem::remove(path, ec);
    DbManager::deletePageInfo(path);
    DbManager::deleteTextInfo(path);
    Orvi::NoteDoc note;
    if (!note.Construct(SdkText(cache).get(), Orvi::ORIENTATION_PORTRAIT, 1080, 1920)) std::abort();
    for (int i = 0; i < pages; ++i) {
        Orvi::PageDoc* page = note.AppendPage();
        auto* box = static_cast<Orvi::ObjectTextBox*>(
            Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX));
        const SdkText text("text of page " + std::to_string(i));
        if (!page || !box || !box->SetText(text.get()) || !page->AppendObject(box)) std::abort();
    }
    if (!note.Save(SdkText(path).get())) std::abort();
    note.Close(true);
    return RowRefresh::refreshFileRecord(path);
}

// The note folder/fileName open in a new handle over a 400 x 300 window.
inline ControlCore::NoteHelper* OpenNoteAt(const std::string& folder, const QString& fileName) {
    static QWidget parent;
    parent.resize(400, 300);
    auto* helper = new ControlCore::NoteHelper();
    ControlCore::NoteOpenInfo info;
    info.parent = &parent;
    info.canvasRect = Orvi::RectF{0, 0, 400, 300};
    info.folder = QString::fromStdString(folder);
    info.fileName = fileName;
    if (!helper->construct(&info)) std::abort();
    return helper;
}

}  // namespace bench_open_note
