#pragma once

// The note window's row of page thumbnails (row 1 of its splitter): the thumbnail list filling
// the view, the strip's height rules, the edit commands and the note window's messages to it.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "Note/NoteThumbnailListCtrl.h"

class CKavelMessageEvent;

class CNoteThumbnailView : public QWidget {
    Q_OBJECT

public:
    // The strip's height bounds (exclusive): lower hides it, higher opens the grid.
    static constexpr int kMinStripHeight = 70;
    static constexpr int kMaxStripHeight = 200;

    // Takes the document; frame is the note window the requests go to.
    CNoteThumbnailView(std::unique_ptr<INoteThumbnailDocument> document, QObject* frame,
                       QWidget* parent = nullptr);
    ~CNoteThumbnailView() override;

    CNoteThumbnailListCtrl* GetListCtrl() const { return m_list; }
    INoteThumbnailDocument* GetDocument() const { return m_document.get(); }

    // Runs an edit command (32801 delete, 57634 copy, 57635 cut, 57637 paste, 57642 select all
    // and their tool bar twins); false when it is not one.
    bool RunEditCommand(int id);
    // The state of an edit command: 1 enabled, 0 not.
    int GetCommandState(int id) const { return m_list->GetCommandState(id); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // The command-state message's hook (wParam is the caller's state record).
    virtual intptr_t OnCommandState(intptr_t wParam, int id);

private:
    intptr_t OnKavelMessage(CKavelMessageEvent& message);
    intptr_t SendToFrame(int message, intptr_t wParam, intptr_t lParam);

    std::unique_ptr<INoteThumbnailDocument> m_document;
    QPointer<QObject> m_frame;
    CNoteThumbnailListCtrl* m_list;
};
