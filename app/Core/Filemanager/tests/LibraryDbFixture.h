#pragma once

// A scratch library database for one test: the layer's path points into a fresh folder, and the
// calling thread's connection is closed again at the end.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "kavel_test/TempDir.h"

class LibraryDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        dbPath_ = dir_.path() + "/Kavel/Kavel.db";
        DbManager::setDatabasePath(dbPath_);
        DbManager::setScribletFolderPath(dir_.path() + "/Data/Scriblet");
    }
    void TearDown() override {
        DbManager::closeThreadConnection();
        DbManager::setDatabasePath("");
        DbManager::setScribletFolderPath("");
    }

    const std::string& dbPath() const { return dbPath_; }
    const kavel_test::TempDir& dir() const { return dir_; }

    // Runs SQL on a connection of its own (as another program would), returning the rows as
    // "a|b|c" lines. The layer makes the database first when there is none yet.
    std::vector<std::string> Sql(const std::string& sql) const {
        DbManager::getFileCount(nullptr);
        return SqlOn(dbPath_, sql);
    }

    static std::vector<std::string> SqlOn(const std::string& path, const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 60000);
        char* error = nullptr;
        auto collect = [](void* out, int n, char** values, char**) {
            std::string row;
            for (int i = 0; i < n; ++i) {
                if (i) row += '|';
                row += values[i] ? values[i] : "NULL";
            }
            static_cast<std::vector<std::string>*>(out)->push_back(row);
            return 0;
        };
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), collect, &rows, &error), SQLITE_OK)
            << (error ? error : "") << " in " << sql;
        sqlite3_free(error);
        sqlite3_close(db);
        return rows;
    }

private:
    kavel_test::TempDir dir_;
    std::string dbPath_;
};

// A note or folder row with its path, name and folder path filled.
inline FileRecord MakeRow(const std::string& folder, const std::string& name,
                          bool isFolder = false) {
    FileRecord r;
    r.FolderPath = folder;
    r.name = name;
    r.path = folder + name;
    r.IsFolder = isFolder ? 1 : 0;
    return r;
}
