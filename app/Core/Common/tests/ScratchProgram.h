/*
 * SetUp points the process-wide state (installed context, SDK cache folder, screen size, page
 * widths) at a temporary folder, and TearDown undoes it in reverse order. Each old value is read
 * before its setter runs, because the members filled here are all that TearDown has to restore
 * from.
 */
#pragma once

// A scratch program for the tests of the program's environment: places in the test's folder, its
// own library database, the SDK started on the cache folder with the program's screen and
// default page size; all as they were when the test ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppPaths/AppPaths.h"
#include "DbManager/DbManager.h"
#include "LibraryContext/LibraryContext.h"
#include "LibraryContext/ProgramPaths.h"
#include "kavel_test/TempDir.h"
#include "orvi/System.h"

class ScratchProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.path().empty());
        const std::string root = m_dir.path();
        ProgramPaths paths = ProgramPaths::defaults(root + "/Data");
        paths.cacheFolder = root + "/cache";
        paths.thumbnailCache = root + "/cache/Thumbnail_Cache";
        paths.assetFolder = root + "/share";
        m_context.setPaths(paths);
        m_context.setDatabasePath(root + "/Kavel.db");
        m_before = LibraryContext::install(&m_context);
        // Makes the cache folder itself on the way. The thumbnail and share folders are only named
        // in the paths, not created here.
        std::filesystem::create_directories(paths.cacheFolder + "/OrviSDK30");
        std::filesystem::create_directories(paths.dataRoot);
        const char* sdk = Orvi::System::GetSDKCacheDirectoryPath();
        // Copied into a string before the setter below runs, so the value put back does not depend
        // on the SDK's buffer; null becomes an empty string.
        m_sdkCache = sdk ? sdk : "";
        m_screenWidth = Orvi::System::GetScreenWidth();
        m_screenHeight = Orvi::System::GetScreenHeight();
        ASSERT_TRUE(Orvi::System::SetSDKCacheDirectoryPath((cache() + "/OrviSDK30").c_str()));
        Orvi::System::SetScreenSize(1080, 1920);
        m_shortSide = getDefaultPageShortSide();
        m_longSide = getDefaultPageLongSide();
        setDefaultPageWidths(1080, 1920);
    }
    void TearDown() override {
        setDefaultPageWidths(m_shortSide, m_longSide);
        Orvi::System::SetScreenSize(m_screenWidth, m_screenHeight);
        Orvi::System::SetSDKCacheDirectoryPath(m_sdkCache.c_str());
        // Closed while the test's context is still installed, so a connection opened during the
        // test does not outlive it.
        DbManager::closeThreadConnection();
        LibraryContext::install(m_before);
    }

    std::string cache() const { return m_dir.path() + "/cache"; }
    std::string data() const { return m_dir.path() + "/Data"; }
    // Ends with a slash, unlike cache() and data(): append a bare name here.
    std::string base() const { return m_dir.path() + "/share/"; }

    // Declared before the context, so destroyed after it.
    kavel_test::TempDir m_dir;
    LibraryContext m_context;
    LibraryContext* m_before = nullptr;
    std::string m_sdkCache;
    int m_screenWidth = 0, m_screenHeight = 0, m_shortSide = 0, m_longSide = 0;
};
