/*
 * Lets tests run a real CMainFrame over fake panes, bars and note windows. A test fills a
 * FakeParts and hands it to MakeFrame; the frame then asks FakeFactory for its parts, and the
 * factory obeys the switches in FakeParts and leaves there a pointer to what it made. Windows
 * built on Recorder log the program messages they receive and reply with preset answers, while the
 * other fakes count or list the calls made on them. The FakeParts must outlive the frame, because
 * the factory inside the frame holds only a reference to it.
 */
#pragma once

// Stand-ins for the windows of the parts of the program that the main frame holds but that are
// not built yet (library bar, toolbar, tag and zoom bars, import and export, sync toast, note
// windows and their editor views, the open-note operation), each recording what the frame asked
// of it.

#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTreeWidget>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "KavelDockablePane.h"
#include "MainFrm.h"
#include "kavel_test/TempDir.h"

namespace kavel_frame_fakes {

// The user's settings read from a scratch folder while the object lives, so that a frame's test
// does not depend on what earlier runs left in the user's own settings. With `notFirstRun` the
// scratch settings say the program has run before (the frame then docks its tool pane).
class ScratchUserSettings {
public:
    explicit ScratchUserSettings(bool notFirstRun = false) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(m_folder.path()));
        // The scratch path has to be set first: setPath affects only QSettings objects created
        // after it, and this value would otherwise go to the user's own settings.
        if (notFirstRun) QSettings().setValue(QStringLiteral("General/IsFirstRun"), 1);
    }
    ~ScratchUserSettings() {
        // This puts back the generic configuration folder, not the path that was in force before,
        // so two of these objects must not be nested.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    // A copy's destructor would reset the path while the first object was still in use.
    ScratchUserSettings(const ScratchUserSettings&) = delete;
    ScratchUserSettings& operator=(const ScratchUserSettings&) = delete;

private:
    // Members are destroyed after the destructor's body, so the settings path no longer points at
    // this folder when it goes.
    kavel_test::TempDir m_folder;
};

// One message as a window received it.
struct Received {
    int message;
    intptr_t wParam;
    // A pointer sent as a number, as the selected note's path is, is not kept alive by this
    // record; look at it only while the sender's object still exists.
    intptr_t lParam;
    QVariant payload;
};

// Records every program message; answers with the value set for its id (else 0).
template <typename Base>
class Recorder : public Base {
public:
    using Base::Base;
    std::vector<Received> received;
    std::map<int, intptr_t> answers;

    // Counts over the window's whole life, since nothing here clears the list. A test that runs
    // several commands must expect running totals.
    int Count(int message) const {
        int n = 0;
        for (const Received& r : received) n += r.message == message ? 1 : 0;
        return n;
    }

protected:
    bool event(QEvent* event) override {
        // Everything but program messages goes on to Base, so painting, focus and closing work as
        // usual. The cast below relies on this check.
        if (event->type() != CKavelMessageEvent::EventType()) return Base::event(event);
        auto& m = static_cast<CKavelMessageEvent&>(*event);
        received.push_back({m.message, m.wParam, m.lParam, m.payload});
        const auto it = answers.find(m.message);
        // The reply travels back inside the event. Because true is returned without calling Base,
        // a base class's own handling of program messages does not run.
        m.result = it != answers.end() ? it->second : 0;
        return true;
    }
};

// On the program's pane base, as the library bar is: it can be pinned to its side.
class FakeLibraryBar : public Recorder<CKavelDockablePane>, public ILibraryBar {
public:
    FakeLibraryBar() {
        auto* body = new QWidget(this);
        search = new QLineEdit(body);
        search->setObjectName(QStringLiteral("LibrarySearch"));
        tree = new QTreeWidget(body);
        // The body has no layout, so the tree is placed by hand, starting 40 pixels down.
        tree->setGeometry(0, 40, 200, 200);
        setWidget(body);
    }
    bool IsTreeActive() const override { return treeActive; }
    // Only the presence of the id counts: an entry with the value 0 enables the command just as 1
    // does.
    bool IsCommandEnabled(int id) const override { return enabled.count(id) != 0; }
    void RunCommand(int id) override { ran.push_back(id); }
    int GetFlag() const override { return 7; }
    QString GetFolder() const override { return QStringLiteral("/lib/folder"); }
    void SetStopFlag(int flag) override { stopFlag = flag; }
    int GetStopFlag() const override { return stopFlag; }
    // Index 3, for example, gives "/lib/3.kvx"; no index is refused.
    QString GetItemPath(int index) const override {
        return QStringLiteral("/lib/%1.kvx").arg(index);
    }
    QWidget* GetSearchBox() const override { return search; }
    int GetViewType() const override { return viewType; }
    // Only kind 2 has a window, which is also the default view type below.
    QWidget* GetViewWindow(int kind) const override { return kind == 2 ? tree : nullptr; }
    int NewFolder() override {
        ++newFolders;
        return 0;
    }

    QLineEdit* search;
    QTreeWidget* tree;
    bool treeActive = false;
    std::map<int, int> enabled;
    std::vector<int> ran;
    int stopFlag = 0;
    int viewType = 2;
    int newFolders = 0;
};

class FakeToolBar : public QDockWidget, public IMainToolBar {
public:
    FakeToolBar() {
        auto* body = new QWidget(this);
        for (int id : {ID_TB_NEW_FOLDER, ID_TB_SAVE, ID_TB_CUT}) {
            auto* button = new QPushButton(body);
            // The id is stored on the button as well as in the map, so a test holding just the
            // button can tell its command.
            button->setProperty("command", id);
            buttons[id] = button;
        }
        setWidget(body);
    }
    void ShowMyMenuRow(bool remove) override { rows.push_back(remove); }
    QWidget* FindButton(int id) const override {
        const auto it = buttons.find(id);
        return it != buttons.end() ? it->second : nullptr;
    }
    void SetSyncFrame(int frame) override { frames.push_back(frame); }

    // The buttons belong to the body widget; the map only points at them.
    std::map<int, QPushButton*> buttons;
    std::vector<bool> rows;
    std::vector<int> frames;
};

class FakeTagBar : public Recorder<QWidget>, public ITagBar {
public:
    int RowCount() const override { return rows; }
    void ReloadTags() override { ++reloads; }
    bool IsEditActive() const override { return editActive; }
    int rows = 1;
    int reloads = 0;
    bool editActive = false;
};

class FakeZoomBar : public Recorder<QWidget>, public IZoomBar {
public:
    void EnableControls(bool enable) override { controlsEnabled = enable; }
    bool controlsEnabled = true;
};

class FakeImportExport : public QObject, public IImportExport {
public:
    int GetTotalFiles() const override { return total; }
    int GetCurrentFile() const override { return current; }
    int GetImportedFiles() const override { return imported; }
    // Imports and exports are written to one list, so their order relative to each other can be
    // checked. An empty folder with origin 1 is logged as "import [] 1".
    void ImportKavelfiles(const QString& folder, int origin) override {
        imports << QStringLiteral("import [%1] %2").arg(folder).arg(origin);
    }
    void ExportKavelfilesToImage(const QString& note, int origin) override {
        imports << QStringLiteral("export [%1] %2").arg(note).arg(origin);
    }
    void ImportGoogledocs() override { imports << QStringLiteral("import google"); }
    void ExportGoogleDocs() override { imports << QStringLiteral("export google"); }
    QStringList imports;
    // These counters stay as the test sets them; recording an import does not move them.
    int total = 1;
    int current = 1;
    int imported = 1;
};

class FakeSyncToast : public QWidget, public ISyncToast {
public:
    // Only counts the call; the window itself is not shown.
    void ShowToast() override { ++shown; }
    int shown = 0;
};

class FakeDocument : public INoteDocument {
public:
    QString GetNotePath() const override { return path; }
    void SetRecordPath(const QString& p) override { calls << QStringLiteral("record ") + p; }
    void SetOpenedNotePath(const QString& folder, const QString& file, const QString& p) override {
        // The three-argument form of arg replaces all the markers in one pass, so a "%1" inside a
        // folder name is left alone.
        calls << QStringLiteral("opened %1|%2|%3").arg(folder, file, p);
    }
    // The one setter that changes path. After it the factory finds the document under the new
    // path, while the other setters only log.
    void SetPathName(const QString& p) override {
        calls << QStringLiteral("pathname ") + p;
        path = p;
    }
    QString path;
    QStringList calls;
};

// What the factory made and what the frame asked of the program.
struct FakeParts {
    // With a switch off the factory returns null for that part, which is how a test gets a frame
    // without it. The switches are read when the frame asks, so set them before making the frame.
    bool library = true;
    bool toolbar = true;
    // Covers both the tag bar and the zoom bar.
    bool tagBars = true;
    bool importExport = true;
    bool toast = true;
    bool toolPane = true;
    // Makes the frame's Toolbox instead of the stand-in.
    std::function<QDockWidget*(CMainFrame&)> makeToolPane;
    int openResult = 1;
    // Makes the tag strip instead of the fake one when set.
    std::function<QWidget*(CMainFrame&, QWidget*)> makeTagBar;
    // These pointers only watch: they do not own the parts, and they turn null when a part is
    // deleted.
    QPointer<FakeLibraryBar> libraryBar;
    QPointer<FakeToolBar> toolBar;
    QPointer<FakeTagBar> tagBar;
    QPointer<FakeZoomBar> zoomBar;
    QPointer<FakeImportExport> counts;
    QPointer<FakeSyncToast> syncToast;
    // Stays null when makeToolPane supplies the pane, as tagBar does when makeTagBar supplies the
    // strip.
    QPointer<Recorder<QDockWidget>> pane;
    QPointer<Recorder<QWidget>> preview;
    QString previewPath;
    QRect previewRect;
    QStringList opened;
    // Owned here and held by pointer, so adding another document does not move those the frame
    // already knows.
    std::vector<std::unique_ptr<FakeDocument>> documents;
};

class FakeFactory : public CMainFrameFactory {
public:
    explicit FakeFactory(FakeParts& parts) : m_parts(parts) {}
    QDockWidget* CreateToolBarPane(CMainFrame&) override {
        if (!m_parts.toolbar) return nullptr;
        m_parts.toolBar = new FakeToolBar;
        return m_parts.toolBar;
    }
    QDockWidget* CreateLibraryBar(CMainFrame&) override {
        if (!m_parts.library) return nullptr;
        m_parts.libraryBar = new FakeLibraryBar;
        return m_parts.libraryBar;
    }
    QWidget* CreateTagBar(CMainFrame& frame, QWidget* parent) override {
        if (!m_parts.tagBars) return nullptr;
        if (m_parts.makeTagBar) return m_parts.makeTagBar(frame, parent);
        auto* bar = new FakeTagBar;
        // The parent is set after construction because FakeTagBar does not inherit the
        // constructors that take one.
        bar->setParent(parent);
        m_parts.tagBar = bar;
        return bar;
    }
    QWidget* CreateZoomBar(CMainFrame&, QWidget* parent) override {
        if (!m_parts.tagBars) return nullptr;
        auto* bar = new FakeZoomBar;
        bar->setParent(parent);
        m_parts.zoomBar = bar;
        return bar;
    }
    QObject* CreateImportExport(CMainFrame&) override {
        if (!m_parts.importExport) return nullptr;
        m_parts.counts = new FakeImportExport;
        return m_parts.counts;
    }
    QWidget* CreateSyncToast(CMainFrame& frame) override {
        if (!m_parts.toast) return nullptr;
        m_parts.syncToast = new FakeSyncToast;
        // The Tool flag keeps the toast a window of its own, while the frame as parent still
        // deletes it.
        m_parts.syncToast->setParent(&frame, Qt::Tool);
        return m_parts.syncToast;
    }
    QDockWidget* CreateToolPane(CMainFrame& frame) override {
        if (!m_parts.toolPane) return nullptr;
        if (m_parts.makeToolPane) return m_parts.makeToolPane(frame);
        m_parts.pane = new Recorder<QDockWidget>;
        m_parts.pane->setWidget(new QWidget);
        return m_parts.pane;
    }
    QWidget* CreatePagePreview(CMainFrame& frame, const QString& path, const QRect& rect) override {
        m_parts.previewPath = path;
        m_parts.previewRect = rect;
        m_parts.preview = new Recorder<QWidget>;
        m_parts.preview->setParent(&frame, Qt::Tool);
        return m_parts.preview;
    }
    // Opens nothing and ignores the three numbers: the path is logged and the result the test
    // chose comes back.
    int OpenNote(const QString& path, int, int, int) override {
        m_parts.opened << path;
        return m_parts.openResult;
    }
    INoteDocument* FindOpenDocument(const QString& path) override {
        for (auto& document : m_parts.documents) {
            // Paths are compared as exact text and the first match wins, so another spelling of
            // the same path is not found.
            if (document->path == path) return document.get();
        }
        return nullptr;
    }

private:
    FakeParts& m_parts;
};

// A note window: answers 1394 with its editor view and routes commands to the view first.
class FakeEditorView : public Recorder<QWidget>, public CCommandTarget {
public:
    // Makes this view a handler of the command, which logs the id in ran each time it is run.
    void Handle(int id) {
        OnCommandId(id, [this](int cmd) { ran.push_back(cmd); });
    }
    std::vector<int> ran;
};

class FakeNoteWindow : public Recorder<QMdiSubWindow>, public CCommandTarget {
public:
    // Without a view, GetRouteView gives null and the editor view message is answered with 0,
    // which stands for a note that has no editor.
    explicit FakeNoteWindow(bool withView = true) {
        auto* body = new QWidget;
        text = new QLineEdit(body);
        text->setObjectName(QStringLiteral("NoteText"));
        setWidget(body);
        if (withView) {
            view = new FakeEditorView;
            // The note window owns the view, so both go together.
            view->setParent(this);
            answers[UM_GET_EDITOR_VIEW] = reinterpret_cast<intptr_t>(view.data());
        }
    }
    CCommandTarget* GetRouteView() override { return view.data(); }
    void Handle(int id) {
        OnCommandId(id, [this](int cmd) { ran.push_back(cmd); });
    }
    // Fixes the command's enabled state for later updates; use it with Handle when a test needs
    // the command both enabled and run.
    void Update(int id, bool enable) {
        OnUpdateId(id, [enable](CCmdUI& ui) { ui.Enable(enable); });
    }
    // Runs the test's own action instead of logging, so nothing is added to ran.
    void HandleWith(int id, std::function<void()> action) {
        OnCommandId(id, [action](int) { action(); });
    }
    QPointer<FakeEditorView> view;
    QLineEdit* text;
    std::vector<int> ran;
};

// The one-button boxes showing now.
inline QList<COneButtonDialog*> VisibleNoticeBoxes() {
    QList<COneButtonDialog*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The cast also accepts classes derived from COneButtonDialog.
        if (auto* box = qobject_cast<COneButtonDialog*>(w); box != nullptr && box->isVisible())
            boxes << box;
    }
    return boxes;
}

// Deletes the one-button boxes a test left open.
inline void DeleteNoticeBoxes() {
    // The list is returned by value, so deleting a box does not change the list being walked.
    // Hidden boxes are deleted too, unlike in the function above.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<COneButtonDialog*>(w) != nullptr) delete w;
    }
}

inline std::unique_ptr<CMainFrame> MakeFrame(FakeParts& parts) {
    return std::make_unique<CMainFrame>(std::make_unique<FakeFactory>(parts));
}

}  // namespace kavel_frame_fakes
