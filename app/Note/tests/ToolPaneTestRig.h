#pragma once

// What the Toolbox's tests share: the editor's rig with the real Toolbox in the main window
// instead of the frame's stand-in, its dialogs answered from a script, the insertion choosers
// replaced by a recording fake, and a recorder of the program messages every window receives.

#include <QApplication>
#include <QMenu>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "EditorTestRig.h"
#include "Note/NoteActiveNote.h"
#include "Note/NoteColorPaletteRunners.h"
#include "Note/NoteToolDlg.h"
#include "Note/NoteUndoRedoBar.h"
#include "NoteToolPane.h"
#include "ProgramFrameFactory.h"

namespace tool_pane_test {

// The plain dialogs, answered from the test's script; what was asked is recorded.
class ScriptedDialogs : public INoteInsertDialogs {
public:
    struct MenuEntry {
        QString text;
        int command;
        bool enabled;
    };

    int RunMenu(QMenu& menu, const QPoint& topRight) override {
        menuCorner = topRight;
        menuEntries.clear();
        for (QAction* action : menu.findChildren<QAction*>()) {
            if (action->menu() != nullptr || action->isSeparator()) continue;
            menuEntries.push_back({action->text(), action->data().toInt(), action->isEnabled()});
        }
        if (duringMenu) duringMenu();
        return menuAnswer;
    }
    bool ChooseFiles(QWidget*, const QString& filter, bool many, QStringList* paths) override {
        filters << filter;
        manyFlags.push_back(many);
        if (duringChooser) duringChooser();
        if (files.empty()) return false;
        std::optional<QStringList> next = files.front();
        files.pop_front();
        if (!next) return false;
        *paths = *next;
        return true;
    }
    void ShowBox(QWidget*, int textId, bool warning) override {
        boxes.push_back(textId);
        warnings.push_back(warning);
    }
    bool IsOnline() override { return online; }

    int menuAnswer = 0;
    std::function<void()> duringMenu;
    std::function<void()> duringChooser;
    QPoint menuCorner;
    std::vector<MenuEntry> menuEntries;
    // Each file dialog takes the next answer; none left (or nullopt) is a cancel.
    std::deque<std::optional<QStringList>> files;
    QStringList filters;
    std::vector<bool> manyFlags;
    std::vector<int> boxes;
    std::vector<bool> warnings;
    bool online = true;
};

// The insertion choosers: each answers the test's result and records its call.
class RecordingChoosers : public INoteInsertChoosers {
public:
    int TakePicture(QWidget*, const QString& path) override {
        picturePaths << path;
        return pictureResult;
    }
    int RecordVideo(QWidget*, QString* recording) override {
        ++recordings;
        if (recorder) *recording = recorder();
        return recordResult;
    }
    void ClearMapCaptureFolder() override { ++mapFolderClears; }
    int RunMap(QWidget*, bool reopen, QString* picture, QString* geo, QString* address) override {
        mapReopens.push_back(reopen);
        *picture = mapPicture;
        *geo = QStringLiteral("37.5,127.0");
        *address = QStringLiteral("Main Street 1");
        if (mapResults.empty()) return IDCANCEL;
        const int result = mapResults.front();
        mapResults.pop_front();
        return result;
    }
    int RunMapPreview(QWidget*, const QString& picture) override {
        previewPictures << picture;
        if (previewResults.empty()) return IDCANCEL;
        const int result = previewResults.front();
        previewResults.pop_front();
        return result;
    }
    int RunWebVideoList(QWidget*, QString* videoId, QString* thumbnail) override {
        ++webVideoRuns;
        *videoId = webVideoId;
        *thumbnail = QStringLiteral("/cache/thumb.jpg");
        return webVideoResult;
    }
    int RunClipArt(QWidget*, QString* path, int* itemId, int* tab) override {
        ++clipArtRuns;
        *path = QStringLiteral("/art/star.png");
        *itemId = 42;
        *tab = clipArtTab;
        return clipArtResult;
    }

    int pictureResult = 1;
    QStringList picturePaths;
    int recordResult = 1;
    std::function<QString()> recorder;
    int recordings = 0;
    int mapFolderClears = 0;
    QString mapPicture = QStringLiteral("/maps/capture.png");
    std::deque<int> mapResults;
    std::vector<bool> mapReopens;
    std::deque<int> previewResults;
    QStringList previewPictures;
    int webVideoRuns = 0;
    QString webVideoId = QStringLiteral("abc123");
    int webVideoResult = IDOK;
    int clipArtRuns = 0;
    int clipArtTab = 0;
    int clipArtResult = IDOK;
};

// Every program message any object receives, in order.
class MessageLog : public QObject {
public:
    struct Entry {
        QObject* receiver;
        int message;
        intptr_t wParam;
        intptr_t lParam;
        QVariant payload;
    };
    MessageLog() { qApp->installEventFilter(this); }
    ~MessageLog() override { qApp->removeEventFilter(this); }

    std::vector<Entry> To(const QObject* receiver) const {
        std::vector<Entry> out;
        for (const Entry& e : entries) {
            if (e.receiver == receiver) out.push_back(e);
        }
        return out;
    }
    std::vector<int> IdsTo(const QObject* receiver, const std::vector<int>& among) const {
        std::vector<int> out;
        for (const Entry& e : entries) {
            if (e.receiver != receiver) continue;
            for (int id : among) {
                if (e.message == id) out.push_back(id);
            }
        }
        return out;
    }
    // The messages of the id, whoever received them.
    std::vector<Entry> Of(int message) const {
        std::vector<Entry> out;
        for (const Entry& e : entries) {
            if (e.message == message) out.push_back(e);
        }
        return out;
    }
    std::vector<Entry> entries;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == CKavelMessageEvent::EventType()) {
            const auto& m = static_cast<CKavelMessageEvent&>(*event);
            entries.push_back({watched, m.message, m.wParam, m.lParam, m.payload});
        }
        return false;
    }
};

class ToolPaneTest : public editor_test::EditorTest {
protected:
    // The pens' settings last as long as the process: a test that draws strokes to select or
    // erase them draws with a thin opaque ink pen, whatever pen an earlier test left.
    static void UseThinInkPen(ControlCore::CanvasHelper* note) {
        note->setSettingPenName(QStringLiteral("InkPen"));
        note->setSettingPenSize(2.0f);
        note->setSettingPenAlpha(255);
    }
    void SetUp() override {
        // The frame's own slot stays empty: the test's Toolbox stands beside it.
        parts_.toolPane = false;
        EditorTest::SetUp();
        dialogs_ = std::make_shared<ScriptedDialogs>();
        choosers_ = std::make_shared<RecordingChoosers>();
        pane_ = MakeNoteToolPane(*frame_, dialogs_, choosers_);
        ASSERT_NE(pane_, nullptr);
        // The colour pop-up runs a loop of its own: only the tests that drive it keep it.
        if (!keepPalettePopup_) RemoveNoteColorPaletteRunners();
        pane_->show();
        QCoreApplication::sendPostedEvents();
    }
    void TearDown() override {
        delete pane_.data();
        RemoveNoteColorPaletteRunners();
        CNoteActiveNote::SetActiveChildLookup({});
        EditorTest::TearDown();
    }

    CNoteToolDlg* Dialog() const { return pane_->GetToolDialog(); }
    CNoteUndoRedoBar* Bar() const { return Dialog()->GetUndoRedoBar(); }
    // The pane floating at a place of its own, laid out.
    void Float() {
        pane_->setFloating(true);
        pane_->move(300, 100);
        pane_->show();
        QCoreApplication::sendPostedEvents();
    }

    std::shared_ptr<ScriptedDialogs> dialogs_;
    std::shared_ptr<RecordingChoosers> choosers_;
    QPointer<CNoteToolPane> pane_;
    // Set before SetUp: the forms keep the colour pop-up the Toolbox installs.
    bool keepPalettePopup_ = false;
};

}  // namespace tool_pane_test
