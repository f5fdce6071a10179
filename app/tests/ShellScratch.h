/*
 * Swaps process-wide state for scratch values before each test and swaps it back afterwards. SetUp
 * keeps what each replacing call returns, or reads the old value first, and TearDown hands these
 * back in reverse order. A derived fixture that overrides either method has to call this one too,
 * or the swap or its undoing is skipped.
 */
#pragma once

// A scratch program for the shell's tests: its folders (program folder, data, cache, database)
// in a temporary folder of the test's own, the pen SDK's cache there, a fresh template
// catalogue and scratch settings installed on the test program's application object; all put
// back when the test ends.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "AppPaths/AppPaths.h"
#include "Application.h"
#include "Common/NoteOptions.h"
#include "DbManager/DbManager.h"
#include "LibraryContext/LibraryContext.h"
#include "LibraryContext/ProgramPaths.h"
#include "Template/Template.h"
#include "kavel_test/TempDir.h"
#include "orvi/System.h"

class ShellScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = qobject_cast<CApplicationApp*>(QCoreApplication::instance());
        ASSERT_NE(app_, nullptr);
        const std::string root = dir_.path();
        ProgramPaths paths = ProgramPaths::defaults(root + "/Data");
        paths.cacheFolder = root + "/cache";
        paths.thumbnailCache = root + "/cache/Thumbnail_Cache";
        paths.assetFolder = root + "/share/kavel";
        paths.trashFolder = root + "/trash";
        context_.setPaths(paths);
        context_.setDatabasePath(root + "/Kavel.db");
        // Installs a pointer to a member, so the earlier context must be back before this fixture
        // is destroyed.
        before_ = LibraryContext::install(&context_);
        std::filesystem::create_directories(paths.cacheFolder + "/OrviSDK30");
        std::filesystem::create_directories(paths.dataRoot + "/Scriblet");
        const char* sdk = Orvi::System::GetSDKCacheDirectoryPath();
        // A null path becomes an empty string, since building a std::string from null is
        // undefined.
        sdkCache_ = sdk ? sdk : "";
        ASSERT_TRUE(Orvi::System::SetSDKCacheDirectoryPath((root + "/cache/OrviSDK30").c_str()));
        // Read before the next call overwrites them; TearDown has no other source for the old
        // sizes.
        shortSide_ = getDefaultPageShortSide();
        longSide_ = getDefaultPageLongSide();
        setDefaultPageWidths(1080, 1920);
        options_ = new CNoteOptions(QString::fromStdString(root + "/Kavel.conf"),
                                    QString::fromStdString(root + "/autostart"),
                                    QString::fromStdString(root + "/Data"));
        previousOptions_ = ReplaceNoteOptions(options_);
        previousCatalogue_ =
            app_->ReplaceTemplateCatalogue(std::make_unique<ControlCore::Template>());
    }
    void TearDown() override {
        app_->ReplaceTemplateCatalogue(std::move(previousCatalogue_));
        // The call puts the earlier options back and returns the scratch ones, so the object is
        // deleted only after it has been replaced.
        delete ReplaceNoteOptions(previousOptions_);
        setDefaultPageWidths(shortSide_, longSide_);
        Orvi::System::SetSDKCacheDirectoryPath(sdkCache_.c_str());
        // Closed while the scratch context is still installed and dir_ still exists.
        DbManager::closeThreadConnection();
        LibraryContext::install(before_);
    }

    std::string root() const { return dir_.path(); }
    // Must match paths.assetFolder in SetUp.
    std::string program() const { return dir_.path() + "/share/kavel"; }
    std::string data() const { return dir_.path() + "/Data"; }

    // Declared first, so destroyed last, after context_ and the other members.
    kavel_test::TempDir dir_;
    CApplicationApp* app_ = nullptr;
    CNoteOptions* options_ = nullptr;
    CNoteOptions* previousOptions_ = nullptr;
    LibraryContext context_;
    LibraryContext* before_ = nullptr;
    std::unique_ptr<ControlCore::Template> previousCatalogue_;
    std::string sdkCache_;
    int shortSide_ = 0, longSide_ = 0;
};
