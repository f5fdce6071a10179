#pragma once

// What the editor's tests share: one application object for the program, scratch XDG folders,
// and a scratch program (places, library database, SDK cache) with the shell's main window over
// recording stand-ins, in which notes open in note windows holding the real editor. The pens are
// the build's, loaded from its lib/ folder as the program loads them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QPointingDevice>
#include <QTabletEvent>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Application.h"
#include "ApplicationDoc.h"
#include "ChildFrm.h"
#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Common/RegisteredWindow.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "KavelMultiDocTemplate.h"
#include "MainFrameFakes.h"
#include "Note/NoteEditView.h"
#include "NoteHelperTestRig.h"
#include "OpenNotes/OpenNotes.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"
#include "orvi/OrviView.h"

namespace editor_test {

using kavel_frame_fakes::FakeParts;

// Starts the note's replay at its slowest and pauses it on its way. A test thread held off the
// processor for the whole replay (a loaded machine, a sanitizer) finds it ended: it starts again.
inline void StartPausedReplay(ControlCore::CanvasHelper* note) {
    note->getView()->SetReplaySpeed(0);
    for (int attempt = 0; attempt < 50 && note->getReplayState() == 0; ++attempt) {
        note->startReplay();
        note->getView()->PauseReplay();
    }
}

// The program's one application object, with its XDG folders in a scratch folder.
class EditorEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const std::string folder = m_home.path() + "/" + name;
            std::filesystem::create_directories(folder);
            setenv(name, folder.c_str(), 1);
        }
        static int argc = 1;
        static char name[] = "kavel_app_note_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<CApplicationApp>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    kavel_test::TempDir m_home;
    std::unique_ptr<CApplicationApp> m_app;
};

// Editors the tests make: each answers the save-as dialog from the test.
class TestEditView : public CNoteEditView {
public:
    using CNoteEditView::CNoteEditView;
    std::function<QString(const QString& folder, const QString& name)> saveAsAnswer;

protected:
    QString AskSaveAsPath(const QString& folder, const QString& name) override {
        return saveAsAnswer ? saveAsAnswer(folder, name) : QString();
    }
};

class TestViews : public CChildFrameViews {
public:
    QWidget* CreateEditorView(CChildFrame&, CApplicationDoc& document) override {
        auto* view = new TestEditView(document);
        last = view;
        return view;
    }
    // A plain window unless a test asks for the real thumbnails (whose loader then runs).
    QWidget* CreateThumbnailView(CChildFrame& frame, CApplicationDoc& document) override {
        QWidget* view =
            realThumbnails ? CChildFrameViews::CreateThumbnailView(frame, document) : new QWidget;
        if (!realThumbnails) view->setObjectName(QStringLiteral("NoteThumbnailView"));
        thumbnails = view;
        return view;
    }
    QPointer<TestEditView> last;
    bool realThumbnails = false;
    QPointer<QWidget> thumbnails;
};

// Records the messages of one id a window gets, with the text lParam points to, read while each
// is sent.
class MessageCapture : public QObject {
public:
    MessageCapture(QObject* window, int message) : m_message(message) {
        window->installEventFilter(this);
    }
    struct Seen {
        intptr_t wParam;
        QString text;
    };
    std::vector<Seen> seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return false;
        const auto& m = static_cast<CKavelMessageEvent&>(*event);
        if (m.message == m_message)
            seen.push_back({m.wParam, m.lParam != 0 ? *reinterpret_cast<const QString*>(m.lParam)
                                                    : QString()});
        return false;
    }

private:
    int m_message;
};

// A window subscribed to a message: counts what reaches it.
class Subscriber : public QObject {
public:
    explicit Subscriber(int message) : m_message(message) { SubscribeWindowMessage(this, message); }
    int count = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return QObject::event(event);
        if (static_cast<CKavelMessageEvent&>(*event).message == m_message) ++count;
        return true;
    }

private:
    int m_message;
};

class EditorTest : public note_test::NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        frame_ = kavel_frame_fakes::MakeFrame(parts_);
        frame_->resize(1200, 900);
        frame_->show();
        views_ = std::make_shared<TestViews>();
        template_ = std::make_unique<CKavelMultiDocTemplate>(frame_.get(), openNotes_, views_);
        template_->SetProfileFile(QString::fromStdString(m_dir.path() + "/profile.conf"));
        // The blank templates new pages fall back to, installed as the program installs them.
        WriteTemplateNote("Template/template_portrait/Blank.kvx", false);
        WriteTemplateNote("Template/template_landscape/landscape_blank.kvx", true);
    }
    // A one-page template note at the path relative to the program folder.
    void WriteTemplateNote(const std::string& relative, bool landscape) {
        const std::string path = base() + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Orvi::NoteDoc note;
        ASSERT_TRUE(landscape ? note.Construct(kavel_test::Str(cache()).get(),
                                               Orvi::ORIENTATION_LANDSCAPE, 1920, 1080)
                              : note.Construct(kavel_test::Str(cache()).get(),
                                               Orvi::ORIENTATION_PORTRAIT, 1080, 1920));
        ASSERT_NE(note.AppendPage(), nullptr);
        ASSERT_TRUE(note.Save(kavel_test::Str(path).get()));
        ASSERT_TRUE(note.Close(true));
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<COneButtonDialog*>(w) != nullptr) delete w;
        }
        template_.reset();
        frame_.reset();
        ClearWatcherIgnoreList();
        ClearSubscriptionRegistry();
        NoteTest::TearDown();
    }

    // Opens the note (written with the pages) in a note window; its editor.
    TestEditView* Open(const std::string& name, int pages = 2, bool newNote = false,
                       const std::string& folder = "", bool keepFit = false) {
        const std::string dir = folder.empty() ? data() : folder;
        std::filesystem::create_directories(dir);
        const std::string path = WriteNote(name, pages);
        std::string target = dir + "/" + name;
        if (target != path) std::filesystem::rename(path, target);
        if (!FileInfo::isFileInDb(target)) FileDbOperation::fileCreated(target);
        NoteOpenInfo request;
        request.folder = QString::fromStdString(dir);
        request.title = QString::fromStdString(name).chopped(4);
        request.newNote = newNote;
        template_->SetOpenRequest(request);
        CApplicationDoc* doc = template_->OpenDocumentFile(QString::fromStdString(target));
        EXPECT_NE(doc, nullptr);
        if (doc == nullptr) return nullptr;
        child_ = template_->GetFrameOf(doc);
        QCoreApplication::processEvents();
        EXPECT_NE(doc->GetNoteHelper(), nullptr);
        // The editor fits the page into its window; the tests draw at page positions, so they
        // start at 100 %.
        if (views_->last && keepFit == false)
            SendKavelMessage(views_->last.data(), 1231, 0, ID_NOTE_ZOOM_NORMAL);
        return views_->last.data();
    }
    CApplicationDoc* Document() const { return child_ ? child_->GetDocument() : nullptr; }
    QString Title() const { return child_ ? child_->windowTitle() : QString(); }

    // A pen stroke sent to the canvas view as Qt delivers tablet events: a press, the moves,
    // a release.
    static void PenStroke(QWidget* canvas, QPointF from, QPointF to, int moves = 20) {
        quint64 time = 1000;
        const auto send = [&](QEvent::Type type, QPointF at) {
            const Qt::MouseButton button =
                type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons buttons =
                type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
            QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), at,
                               canvas->mapToGlobal(at), 0.6, 0, 0, 0, 0, 0, Qt::NoModifier, button,
                               buttons);
            event.setTimestamp(time += 8);
            QCoreApplication::sendEvent(canvas, &event);
        };
        send(QEvent::TabletPress, from);
        for (int i = 1; i <= moves; ++i)
            send(QEvent::TabletMove, from + (to - from) * (double(i) / (moves + 1)));
        send(QEvent::TabletRelease, to);
    }
    // Closes the note window; whether it went.
    bool CloseNote() {
        QPointer<CChildFrame> alive(child_.data());
        if (alive.isNull()) return true;
        alive->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return alive.isNull();
    }

    FakeParts parts_;
    std::unique_ptr<CMainFrame> frame_;
    std::shared_ptr<TestViews> views_;
    QStringList openNotes_;
    std::unique_ptr<CKavelMultiDocTemplate> template_;
    QPointer<CChildFrame> child_;
};

}  // namespace editor_test
