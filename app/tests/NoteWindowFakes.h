#pragma once

// Stand-ins for the windows of a note window that other parts build (the editor, the thumbnail
// view, the navigation and find bars), each recording the messages it gets. The editor opens its
// note when first shown and closes it when it goes, as the editor does.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "ApplicationDoc.h"
#include "ChildFrm.h"
#include "CommandRoute.h"
#include "Common/KavelMessage.h"
#include "MainFrameFakes.h"

namespace note_window_fakes {

using kavel_frame_fakes::Received;
using kavel_frame_fakes::Recorder;

// The editor: opens its note when first shown, as the editor does, and records its messages.
class FakeEditor : public Recorder<QWidget>, public CCommandTarget {
public:
    explicit FakeEditor(CApplicationDoc& doc) : m_doc(doc) { setFocusPolicy(Qt::StrongFocus); }
    ~FakeEditor() override { m_doc.CloseNote(); }
    // Runs when the save command arrives.
    std::function<void()> onSave;
    std::vector<int> Commands() const {
        std::vector<int> ids;
        for (const Received& r : received)
            if (r.message == 1231) ids.push_back(static_cast<int>(r.lParam));
        return ids;
    }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (!m_opened) m_doc.OpenNoteForView(this, 0, 0, 1080, 1920, 0, 0, width(), height());
        m_opened = true;
    }
    bool event(QEvent* event) override {
        const bool handled = Recorder<QWidget>::event(event);
        if (event->type() == CKavelMessageEvent::EventType()) {
            auto& m = static_cast<CKavelMessageEvent&>(*event);
            if (m.message == 1231 && m.lParam == ID_FILE_SAVE_NOTE && onSave) onSave();
        }
        return handled;
    }

private:
    CApplicationDoc& m_doc;
    bool m_opened = false;
};

class FakeRecordBar : public QWidget, public INoteRecordSketchBar {
public:
    FakeRecordBar() { resize(120, 30); }
    bool IsRecording() const override { return recording; }
    bool IsReplaying() const override { return replaying; }
    bool IsButtonsEnabled() const override { return buttons; }
    void ToggleRecord(int stop) override {
        if (stop == 1) recording = false;
    }
    void SetRecordEnabled(int enabled) override {
        if (enabled == 0) replaying = false;
    }
    void SetButtonsEnabled(int enabled) override { buttons = enabled != 0; }
    bool recording = false;
    bool replaying = false;
    bool buttons = false;
};

class FakeViews : public CChildFrameViews {
public:
    QWidget* CreateRecordSketchBar(CChildFrame&) override {
        recordBar = new FakeRecordBar;
        return recordBar;
    }
    QPointer<FakeRecordBar> recordBar;
    QWidget* CreateEditorView(CChildFrame&, CApplicationDoc& doc) override {
        editor = new FakeEditor(doc);
        return editor;
    }
    QWidget* CreateThumbnailView(CChildFrame&, CApplicationDoc&) override {
        thumbnails = new Recorder<QWidget>;
        return thumbnails;
    }
    QWidget* CreateNavigationBar(CChildFrame&) override {
        navigation = new QWidget;
        navigation->setFixedHeight(20);
        return navigation;
    }
    QWidget* CreateFindReplaceBar(CChildFrame&) override {
        findBar = new Recorder<QWidget>;
        findBar->resize(100, 40);
        return findBar;
    }
    QPointer<FakeEditor> editor;
    QPointer<Recorder<QWidget>> thumbnails;
    QPointer<QWidget> navigation;
    QPointer<Recorder<QWidget>> findBar;
};

}  // namespace note_window_fakes
