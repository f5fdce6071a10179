#pragma once

// The edit-cover dialog's tests: real notes with their library rows and page thumbnails drawn by
// the program's page capture, the catalogue's covers, settings of the test's own, and a frame
// that answers the library's view type and note list view and records what reaches them.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "FileManager/LibraryMessages.h"
#include "FileManagerTestSupport.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "RealNotes.h"
#include "RowRefresh/RowRefresh.h"

namespace edit_cover_test {

// The note list view's stand-in: counts the refresh requests it gets.
class RecordingNoteList : public QWidget {
public:
    std::vector<intptr_t> refreshes;  // wParam of each 1153

protected:
    bool event(QEvent* e) override {
        if (e->type() == CKavelMessageEvent::EventType()) {
            auto& m = static_cast<CKavelMessageEvent&>(*e);
            if (m.message == LibraryMsg::kKvxFileViewEvent) refreshes.push_back(m.wParam);
            m.result = 0;
            return true;
        }
        return QWidget::event(e);
    }
};

// The main frame's stand-in: the library's view type and its note list view.
class CoverFrame : public QObject {
public:
    int viewType = 6;
    RecordingNoteList noteList;
    // When set, the note list view the frame gives instead of the recording one.
    QWidget* fileListView = nullptr;

    CoverFrame() { SetMainFrameWindow(this); }
    ~CoverFrame() override { SetMainFrameWindow(nullptr); }

protected:
    bool event(QEvent* e) override {
        if (e->type() != CKavelMessageEvent::EventType()) return QObject::event(e);
        auto& m = static_cast<CKavelMessageEvent&>(*e);
        switch (m.message) {
            case UM_GET_LIBRARY_VIEW_TYPE:
                m.result = viewType;
                break;
            case UM_GET_FILE_LIST_VIEW:
                m.result = m.wParam != 6             ? 0
                           : fileListView != nullptr ? reinterpret_cast<intptr_t>(fileListView)
                                                     : reinterpret_cast<intptr_t>(&noteList);
                break;
            default:
                m.result = 0;
        }
        return true;
    }
};

class EditCoverTest : public real_notes::RealNotesTest {
protected:
    void SetUp() override {
        real_notes::RealNotesTest::SetUp();
        InstallCoverSources();
        setPageThumbnailer(&thumbnailer_);
        options_ = std::make_unique<CNoteOptions>(Q(dir() / "settings.ini"));
        previous_ = ReplaceNoteOptions(options_.get());
        ClearWatcherIgnoreList();
    }
    void TearDown() override {
        ReplaceNoteOptions(previous_);
        options_.reset();
        ClearWatcherIgnoreList();
        real_notes::RealNotesTest::TearDown();
    }

    static QString Q(const std::string& text) { return QString::fromStdString(text); }

    // A real note with its library row; coverType, when not 0, is stored as its cover.
    QString AddNote(const std::string& name, int pages, bool landscape = false,
                    const std::string& password = "", int coverType = 0) {
        real_notes::NoteSpec spec = real_notes::Pages(pages);
        spec.landscape = landscape;
        spec.password = password;
        if (coverType != 0) spec.coverName = std::to_string(coverType) + "_start.png";
        const std::string path = data() + "/" + name;
        RealNote(path, spec);
        EXPECT_EQ(RowRefresh::refreshFileRecord(path), RowRefresh::kInserted) << path;
        return Q(path);
    }
    int CoverTypeOf(const QString& path) {
        FileRecord row;
        EXPECT_TRUE(Live(path.toStdString(), row));
        return row.CoverType;
    }
    void SetDefaultCovers(const QString& text) { options_->SetDefaultCoverName(text); }

    // Every file below the folder, by its path below it.
    static QStringList FilesBelow(const QString& folder) {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }
    QString ThumbnailCache() const { return Q(thumbs()); }

    CoverFrame frame_;

private:
    NoteThumbnailer thumbnailer_;
    std::unique_ptr<CNoteOptions> options_;
    CNoteOptions* previous_ = nullptr;
};

}  // namespace edit_cover_test
