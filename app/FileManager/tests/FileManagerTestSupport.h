#pragma once

// The library windows' tests: one application object for the program, and a scratch library
// database with program places in the test's folder (rows only: the tree never reads the disk).

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "LibraryDbFixture.h"
#include "orvi/System.h"

namespace filemanager_test {

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "kavel_app_filemanager_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

// Registered once for the whole program, whichever test files include this.
inline ::testing::Environment* const g_applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

class LibraryTest : public LibraryDbTest {
protected:
    void SetUp() override {
        LibraryDbTest::SetUp();
        paths_.dataRoot = dir() / "Data";
        paths_.trashFolder = dir() / "Trash";
        paths_.scribletFolder = paths_.dataRoot + "/Scriblet";
        paths_.cacheFolder = dir() / "cache";
        setProgramPaths(paths_);
        DbManager::setScribletFolderPath(paths_.scribletFolder);
    }
    void TearDown() override {
        setProgramPaths(ProgramPaths::defaults());
        LibraryDbTest::TearDown();
    }

    std::string data() const { return paths_.dataRoot; }
    std::string trash() const { return paths_.trashFolder; }
    std::string scriblet() const { return paths_.scribletFolder; }

    // Rows: a folder or note in the folder (without its trailing "/").
    static FileRecord Row(const std::string& folder, const std::string& name, bool isFolder) {
        FileRecord r = MakeRow(folder + "/", name, isFolder);
        r.ModifiedTime = 1000;
        return r;
    }
    static void Add(const FileRecord& r) { ASSERT_TRUE(DbManager::insertFile(r)); }
    static void Folder(const std::string& folder, const std::string& name) {
        Add(Row(folder, name, true));
    }
    static void Note(const std::string& folder, const std::string& name, bool favourite = false) {
        FileRecord r = Row(folder, name, false);
        r.HasFavorites = favourite ? 1 : 0;
        Add(r);
    }
    void Memo(const std::string& name) {
        FileRecord r = Row(scriblet(), name, false);
        r.isScribletMemo = 1;
        Add(r);
    }
    // A trashed item directly in the recycle-bin folder (or below it).
    static void Trashed(const std::string& folder, const std::string& name, bool isFolder) {
        FileRecord r = Row(folder, name, isFolder);
        r.deleted = 1;
        Add(r);
        DeletedFileRecord bin;
        bin.deletedPath = r.path;
        bin.deletedFolder = folder + "/";
        bin.originPath = "/elsewhere/" + name;
        ASSERT_TRUE(DbManager::insertDeletedFile(bin));
    }

private:
    ProgramPaths paths_;
};

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The scratch library with a cache folder for writing real notes, the document library's cache
// in it and the screen size set; the cache folder in use before is put back after the test.
class NotesLibraryTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        cache_ = dir() / "cache";
        std::filesystem::create_directories(cache_);
        const char* sdkCache = Orvi::System::GetSDKCacheDirectoryPath();
        sdkCache_ = sdkCache ? sdkCache : "";
        Orvi::System::SetSDKCacheDirectoryPath((cache_ + "/OrviSDK30").c_str());
        Orvi::System::SetScreenSize(1080, 1920);
    }
    void TearDown() override {
        Orvi::System::SetSDKCacheDirectoryPath(sdkCache_.c_str());
        LibraryTest::TearDown();
    }

    std::string cache_, sdkCache_;
};

}  // namespace filemanager_test
