#pragma once

// What the open-note tests share: a scratch program (places, library database, SDK cache) and
// the editor's widget; notes written as the program writes them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "AppFont/AppFont.h"
#include "NewNoteFile/NewNoteFile.h"
#include "NoteHelper/NoteHelper.h"
#include "ScratchProgram.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/PageDoc.h"

namespace note_test {

namespace fs = std::filesystem;
using kavel_test::Str;

class NoteTest : public ScratchProgramTest {
protected:
    void SetUp() override {
        ScratchProgramTest::SetUp();
        parent_.resize(400, 300);
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScratchProgramTest::TearDown();
    }

    // A note written as the new-note command writes it (it has no page), then given its pages.
    std::string WriteNote(const std::string& name, int pages) {
        const std::string path = data() + "/" + name;
        EXPECT_TRUE(createNoteFile(path, "", base()));
        {
            Orvi::NoteDoc note;
            EXPECT_TRUE(note.Construct(Str(cache()).get(), Str(path).get(), nullptr, 1080,
                                       Orvi::NoteDoc::MODE_WRITABLE, false));
            while (note.GetPageCount() < pages) EXPECT_NE(note.AppendPage(), nullptr);
            while (note.GetPageCount() > pages) EXPECT_TRUE(note.RemovePage(0));
            EXPECT_TRUE(note.Save(Str(path).get()));
            EXPECT_TRUE(note.Close(true));
        }
        return path;
    }

    ControlCore::NoteOpenInfo Info(const std::string& name, int pageIndex = 0) {
        ControlCore::NoteOpenInfo info;
        info.parent = &parent_;
        info.canvasRect = Orvi::RectF{0, 0, 400, 300};
        info.folder = QString::fromStdString(data() + "/");
        info.fileName = QString::fromStdString(name);
        info.pageIndex = pageIndex;
        return info;
    }

    // The notes' cache folders under the SDK's cache.
    int CacheFolders() const {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(cache() + "/OrviSDK30"))
            n += entry.is_directory() ? 1 : 0;
        return n;
    }

    QWidget parent_;
};

}  // namespace note_test
