#pragma once

// A real note for the voice memo tests: a note document with pages, memo files attached under
// keys and listed in the note's arrays, voice-tag objects on its pages, and the note access the
// control reaches it through (which records the change marks, refreshes and panel closes).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "NoteDocHelper/NoteDocHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "SdkText/SdkText.h"
#include "VoiceMemoNoteAccess/VoiceMemoNoteAccess.h"
#include "kavel_test/Files.h"
#include "kavel_test/Mp4Boxes.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace voice_test {

class TestNoteAccess : public ControlCore::VoiceMemoNoteAccess {
public:
    ControlCore::CNoteDocHelper* getNoteDocHelper() override { return doc; }
    bool isConstructed() override { return doc && opened; }
    int getTotalPageCount() override { return doc ? doc->GetPageCount() : 0; }
    Orvi::PageDoc* getPageDoc(int index) override {
        return doc && !unloadable.count(index) ? doc->GetPage(index) : nullptr;
    }
    Orvi::PageDoc* getCurrentPageDoc() override { return getPageDoc(currentPage); }
    void setNoteChanged(bool changed) override { changedMarks += changed ? 1 : 0; }
    void updateNote(int effect) override {
        EXPECT_EQ(effect, 0);
        ++updates;
    }
    void closeObjectPanel() override { ++panelCloses; }

    ControlCore::CNoteDocHelper* doc = nullptr;
    bool opened = true;
    int currentPage = 0;
    std::set<int> unloadable;  // pages that give no page, as one that cannot be loaded
    int changedMarks = 0;
    int updates = 0;
    int panelCloses = 0;
};

class VoiceNote {
public:
    explicit VoiceNote(int pages = 2) {
        std::filesystem::create_directories(app());
        EXPECT_TRUE(note.construct(app(), 800, 1200));
        for (int i = 0; i < pages; ++i) EXPECT_NE(note.AppendPage(), nullptr);
        access.doc = &note;
    }
    ~VoiceNote() { note.Close(true); }
    VoiceNote(const VoiceNote&) = delete;
    VoiceNote& operator=(const VoiceNote&) = delete;

    std::string app() const { return cache.path() + "/app"; }
    std::string workingFolder() {
        Orvi::String folder;
        folder.Construct();
        note.GetInternalDirectory(&folder);
        return utf8Of(&folder);
    }

    // Attaches a memo file of that length (a file name of key + extension) under the key.
    void attach(const std::string& key, uint32_t ms = 65000,
                const std::string& extension = ".m4a") {
        const std::string source = cache.dir() / ("src-" + key);
        std::filesystem::create_directories(source);
        const std::string file = source + "/" + key + extension;
        kavel_test::WriteBytes(file, kavel_test::mp4::AudioFile(1000, ms));
        EXPECT_TRUE(note.AttachFile(SdkText(key).get(), SdkText(file).get())) << key;
    }
    void setArray(const std::string& key, const std::vector<std::string>& values) {
        note.RemoveExtraDataStringArray(key);
        EXPECT_TRUE(note.SetExtraDataStringArray(key, &values));
    }
    std::vector<std::string> array(const std::string& key) {
        std::vector<std::string> values;
        note.GetExtraDataStringArray(key, &values);
        return values;
    }
    // A voice-tag object on the page.
    Orvi::ObjectBase* addTag(int page, const std::string& filePath, const std::string& title,
                             int time) {
        Orvi::ObjectBase* object = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_CONTAINER);
        EXPECT_NE(object, nullptr);
        setObjectType(object, OBJECT_TYPE_VOICE_TAG);
        object->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::VOICE_FILE_PATH),
                                   SdkText(filePath).get());
        object->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::TITLE),
                                   SdkText(title).get());
        object->SetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::TIME), time);
        EXPECT_TRUE(note.GetPage(page)->AppendObject(object));
        return object;
    }
    // The "filePath" of every voice tag of the page, in order.
    std::vector<std::string> tagPaths(ControlCore::CNoteDocHelper& doc, int page) {
        std::vector<std::string> paths;
        const Orvi::ObjectList* objects = doc.GetPage(page)->GetObjectList();
        for (int i = 0; objects && i < objects->GetCount(); ++i)
            if (getObjectType(objects->Get(i)) == OBJECT_TYPE_VOICE_TAG)
                paths.push_back(utf8Of(objects->Get(i)->GetExtraDataString(
                    ObjectConfigSpec::string(ObjectConfigSpec::VOICE_FILE_PATH))));
        return paths;
    }

    kavel_test::ScratchCacheFolder cache;
    ControlCore::CNoteDocHelper note;
    TestNoteAccess access;
};

}  // namespace voice_test
