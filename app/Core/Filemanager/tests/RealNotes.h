#pragma once

// Real notes for the library core's tests: ".kvx" files written by the document library with
// pages, tags, text boxes, bookmark colours, geo tags, a voice memo list, an application name, a
// favourite mark, a cover picture and a lock; and a fixture (the scratch library of
// LibraryOpsFixture.h) whose note reader is the one over the document library.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "LibraryOpsFixture.h"
#include "NoteReader/NoteReader.h"
#include "kavel_test/Files.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace real_notes {

struct PageSpec {
    std::vector<std::string> tags;
    std::vector<std::string> texts;  // one text box each
    std::string indexColor;          // the page's "PAGE_INDEX_COLOR" text; empty: none
    bool geoTag = false;
    double latitude = 0.0;
    double longitude = 0.0;
};

struct NoteSpec {
    std::vector<PageSpec> pages;
    bool landscape = false;
    std::string appName = "Kavel";
    bool voiceMemo = false;  // a "VoiceMemo" list of one entry
    bool favorite = false;
    std::string coverName;  // file name of the cover picture (a 1 x 1 PNG); empty: none
    std::string password;   // locks the note when not empty
};

// A note of n pages: page i has the tag "tag-i" and one text box "text of page i".
inline NoteSpec Pages(int n) {
    NoteSpec spec;
    for (int i = 0; i < n; ++i) {
        PageSpec& page = spec.pages.emplace_back();
        page.tags = {"tag-" + std::to_string(i)};
        page.texts = {"text of page " + std::to_string(i)};
    }
    return spec;
}

// Adds the page that `spec` describes to the note.
inline ::testing::AssertionResult AddPage(Orvi::NoteDoc& note, const PageSpec& spec,
                                          int index = -1) {
    using kavel_test::Str;
    Orvi::PageDoc* page = index < 0 ? note.AppendPage() : note.InsertPage(index);
    if (!page) return ::testing::AssertionFailure() << "cannot add a page";
    for (const std::string& tag : spec.tags)
        if (!page->AddTag(Str(tag).get()))
            return ::testing::AssertionFailure() << "cannot tag the page " << tag;
    for (const std::string& text : spec.texts) {
        Orvi::ObjectBase* object = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX);
        auto* box = static_cast<Orvi::ObjectTextBox*>(object);
        if (!box || !box->SetText(Str(text).get()) || !page->AppendObject(box)) {
            delete object;
            return ::testing::AssertionFailure() << "cannot add the text box " << text;
        }
    }
    if (!spec.indexColor.empty() &&
        !page->SetExtraDataString(Str("PAGE_INDEX_COLOR").get(), Str(spec.indexColor).get()))
        return ::testing::AssertionFailure() << "cannot set the bookmark colour";
    if (spec.geoTag && !page->SetGeoTag(spec.latitude, spec.longitude))
        return ::testing::AssertionFailure() << "cannot set the geo tag";
    return ::testing::AssertionSuccess();
}

// Writes the note at path (its folder is made) with the document library; appDir is the folder
// that holds the library's "OrviSDK30" cache.
inline ::testing::AssertionResult WriteNote(const std::string& appDir, const std::string& path,
                                            const NoteSpec& spec) {
    using kavel_test::Str;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::create_directories(appDir);
    {
        Orvi::NoteDoc note;
        const bool wide = spec.landscape;
        if (!note.Construct(Str(appDir).get(),
                            wide ? Orvi::ORIENTATION_LANDSCAPE : Orvi::ORIENTATION_PORTRAIT,
                            wide ? 1920 : 1080, wide ? 1080 : 1920))
            return ::testing::AssertionFailure()
                   << "cannot make a note: error " << Orvi::Error::GetError();
        for (const PageSpec& page : spec.pages)
            if (auto added = AddPage(note, page); !added) return added;
        if (!note.SetAppName(Str(spec.appName).get()))
            return ::testing::AssertionFailure() << "cannot name the application";
        if (spec.voiceMemo) {
            Orvi::String memo;
            memo.Construct("voice-1.m4a");
            if (!note.SetExtraDataStringArray(Str("VoiceMemo").get(), &memo, 1))
                return ::testing::AssertionFailure() << "cannot list the voice memo";
        }
        if (!note.Save(Str(path).get()))
            return ::testing::AssertionFailure() << "cannot save " << path;
        if (!note.Close(true)) return ::testing::AssertionFailure() << "cannot close " << path;
    }
    if (!spec.coverName.empty()) {
        const std::string picture = appDir + "/" + spec.coverName;
        kavel_test::WriteFile(picture, library_ops::TinyPng());
        const bool set = Orvi::NoteFile::SetCoverImage(Str(appDir).get(), Str(path).get(), nullptr,
                                                       Str(picture).get());
        std::filesystem::remove(picture);
        if (!set) return ::testing::AssertionFailure() << "cannot set the cover";
    }
    if (spec.favorite && !Orvi::NoteFile::SetFavorite(Str(path).get(), true))
        return ::testing::AssertionFailure() << "cannot mark the favourite";
    if (!spec.password.empty() &&
        !Orvi::NoteFile::Lock(Str(appDir).get(), Str(path).get(), Str(spec.password).get()))
        return ::testing::AssertionFailure() << "cannot lock " << path;
    return ::testing::AssertionSuccess();
}

// Opens the note writable, lets the edit change it and saves it in place.
inline ::testing::AssertionResult EditNote(const std::string& appDir, const std::string& path,
                                           const std::function<bool(Orvi::NoteDoc&)>& edit,
                                           const char* password = nullptr) {
    using kavel_test::Str;
    Orvi::NoteDoc note;
    auto secret = password ? Str(password) : nullptr;
    if (!note.Construct(Str(appDir).get(), Str(path).get(), secret.get(), 0.0f,
                        Orvi::NoteDoc::MODE_WRITABLE))
        return ::testing::AssertionFailure() << "cannot open " << path;
    const bool edited = edit(note);
    const bool saved = edited && note.Save(Str(path).get());
    note.Close(true);
    if (!edited) return ::testing::AssertionFailure() << "the edit failed";
    if (!saved) return ::testing::AssertionFailure() << "cannot save " << path;
    return ::testing::AssertionSuccess();
}

// The scratch library of LibraryOpsTest with real notes: the database layer's note reader is the
// one over the document library, and the SDK makes new notes at the screen size the program sets.
class RealNotesTest : public library_ops::LibraryOpsTest {
protected:
    void SetUp() override {
        library_ops::LibraryOpsTest::SetUp();
        setNoteReader(nullptr);
        std::filesystem::create_directories(paths_.cacheFolder);
        // The program starts the SDK on the document cache; the reader needs it started.
        const char* sdkCache = Orvi::System::GetSDKCacheDirectoryPath();
        sdkCache_ = sdkCache ? sdkCache : "";
        ASSERT_TRUE(
            Orvi::System::SetSDKCacheDirectoryPath((paths_.cacheFolder + "/OrviSDK30").c_str()));
        screenWidth_ = Orvi::System::GetScreenWidth();
        screenHeight_ = Orvi::System::GetScreenHeight();
        Orvi::System::SetScreenSize(1080, 1920);
    }
    void TearDown() override {
        Orvi::System::SetScreenSize(screenWidth_, screenHeight_);
        Orvi::System::SetSDKCacheDirectoryPath(sdkCache_.c_str());
        library_ops::LibraryOpsTest::TearDown();
    }

    const std::string& cache() const { return paths_.cacheFolder; }

    // A real note at path; the test fails when it cannot be written.
    std::string RealNote(const std::string& path, const NoteSpec& spec) {
        EXPECT_TRUE(WriteNote(cache(), path, spec));
        return path;
    }
    ::testing::AssertionResult Edit(const std::string& path,
                                    const std::function<bool(Orvi::NoteDoc&)>& edit,
                                    const char* password = nullptr) {
        return EditNote(cache(), path, edit, password);
    }

    // What the document cache holds: note folders under "OrviSDK30" and scratch folders beside
    // it. A read that cleans up after itself leaves both as they were.
    std::vector<std::string> CacheEntries() const {
        std::vector<std::string> entries;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(cache(), ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            entries.push_back(it->path().string());
            if (it.depth() >= 1) it.disable_recursion_pending();
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }

private:
    std::string sdkCache_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
};

}  // namespace real_notes
