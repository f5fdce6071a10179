#pragma once

// A fixture for the tests that put the program's frame together over a scratch library: the
// library's folders, database and the pen SDK's cache in a temporary folder of the test's own,
// installed on the test program's application object and put back when the test ends.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <filesystem>
#include <memory>
#include <string>

#include "Application.h"
#include "DbManager/DbManager.h"
#include "LibraryContext/LibraryContext.h"
#include "LibraryContext/ProgramPaths.h"
#include "MainFrm.h"
#include "RowRefresh/RowRefresh.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"
#include "orvi/System.h"

class ProgramPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = qobject_cast<CApplicationApp*>(QCoreApplication::instance());
        ASSERT_NE(app, nullptr);
        const std::string root = dir.path();
        ProgramPaths paths = ProgramPaths::defaults(root + "/Data");
        paths.cacheFolder = root + "/cache";
        paths.thumbnailCache = root + "/cache/Thumbnail_Cache";
        paths.assetFolder = root + "/share";
        context.setPaths(paths);
        context.setDatabasePath(root + "/Kavel.db");
        before = LibraryContext::install(&context);
        library = paths.dataRoot;
        std::filesystem::create_directories(paths.cacheFolder + "/OrviSDK30");
        std::filesystem::create_directories(library);
        const char* sdk = Orvi::System::GetSDKCacheDirectoryPath();
        sdkCache = sdk ? sdk : "";
        ASSERT_TRUE(Orvi::System::SetSDKCacheDirectoryPath((cache() + "/OrviSDK30").c_str()));
        Orvi::System::SetScreenSize(1080, 1920);
    }
    void TearDown() override {
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Orvi::System::SetSDKCacheDirectoryPath(sdkCache.c_str());
        DbManager::closeThreadConnection();
        LibraryContext::install(before);
    }
    std::string cache() const { return dir.path() + "/cache"; }
    // A note of blank pages at the path (its folder made) and its row.
    std::string Note(const std::string& path, int pages = 1) {
        using kavel_test::Str;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Orvi::NoteDoc note;
        EXPECT_TRUE(note.Construct(Str(cache()).get(), 1080, 1920));
        for (int i = 0; i < pages; ++i) EXPECT_NE(note.AppendPage(), nullptr);
        EXPECT_TRUE(note.Save(Str(path).get()));
        note.Close(true);
        EXPECT_GT(RowRefresh::refreshFileRecord(path), 0) << path;
        return path;
    }

    kavel_test::TempDir dir;
    LibraryContext context;
    LibraryContext* before = nullptr;
    std::string sdkCache;
    std::string library;
    CApplicationApp* app = nullptr;
    std::unique_ptr<CMainFrame> frame;
};
