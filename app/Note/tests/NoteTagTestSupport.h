#pragma once

// What the tag tests share: the editor's rig with the active note found through the frame, the
// open notes' tags collected from the rig's note windows, and notes with tags in the library.

#include <QStringList>
#include <string>
#include <vector>

#include "DbManager/DbManager.h"
#include "EditorTestRig.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "FileRecord/FileRecord.h"
#include "Note/NoteActiveNote.h"
#include "Note/NoteTagStore.h"
#include "TagManagerQt.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"

namespace note_tag_test {

class TagStoreTest : public editor_test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        CMainFrame* frame = frame_.get();
        CNoteActiveNote::SetActiveChildLookup(
            [frame]() -> QWidget* { return frame->GetActiveChild(); });
        CKavelMultiDocTemplate* docs = template_.get();
        CNoteTagStore::SetOpenTagsLookup([docs] {
            QStringList tags;
            for (CApplicationDoc* document : docs->GetDocuments()) {
                ControlCore::NoteHelper* note = document->GetNoteHelper();
                if (note == nullptr || !note->isConstructed()) continue;
                for (int i = 0; i < note->getTotalPageCount(); ++i)
                    tags << CNoteTagStore::PageTags(note->getPageDoc(i));
            }
            return tags;
        });
    }
    void TearDown() override {
        CloseAll();
        CNoteTagStore::SetOpenTagsLookup(nullptr);
        CNoteActiveNote::SetActiveChildLookup(nullptr);
        EditorTest::TearDown();
    }

    // Closes every note window, dropping the notes' changes.
    void CloseAll() {
        while (!template_->GetDocuments().empty()) {
            CApplicationDoc* document = template_->GetDocuments().front();
            if (ControlCore::NoteHelper* note = document->GetNoteHelper())
                note->setNoteChanged(false);
            child_ = template_->GetFrameOf(document);
            if (!CloseNote()) break;
        }
    }
    static QStringList PageTags(CNoteEditView* view, int index) {
        ControlCore::NoteHelper* note = view != nullptr ? view->GetNoteHelper() : nullptr;
        return note != nullptr ? CNoteTagStore::PageTags(note->getPageDoc(index)) : QStringList();
    }
    static QStringList LibraryTags() {
        QStringList names;
        TagManager::getLibraryTagNames(names);
        return names;
    }
    // A one-page note in the data folder whose page carries the tags, saved, closed and listed
    // in the library with its tag rows.
    std::string WriteTaggedNote(const std::string& name, const QStringList& tags) {
        const std::string path = WriteNote(name, 1);
        {
            Orvi::NoteDoc note;
            EXPECT_TRUE(note.Construct(kavel_test::Str(cache()).get(), kavel_test::Str(path).get(),
                                       nullptr, 1080, Orvi::NoteDoc::MODE_WRITABLE, false));
            for (const QString& tag : tags)
                EXPECT_TRUE(note.GetPage(0)->AddTag(kavel_test::Str(tag.toStdString()).get()));
            EXPECT_TRUE(note.Save(kavel_test::Str(path).get()));
            EXPECT_TRUE(note.Close(true));
        }
        if (!FileInfo::isFileInDb(path)) {
            EXPECT_EQ(FileDbOperation::fileCreated(path), 1);
        }
        // The rows the library's refresh writes for the page.
        for (const QString& tag : tags) {
            TagInfoRecord row;
            row.tag = tag.toStdString();
            row.path = path;
            EXPECT_TRUE(DbManager::insertTag(row));
        }
        return path;
    }
};

}  // namespace note_tag_test
