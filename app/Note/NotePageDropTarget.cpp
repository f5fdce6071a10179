// The page drop target: the window's drag events turned into the page-drag messages.

#include "Note/NotePageDropTarget.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Note/NotePageInfo.h"

namespace {

Qt::DropAction EffectOf(Qt::KeyboardModifiers keys) {
    return keys.testFlag(Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
}

intptr_t Address(const void* p) {
    return reinterpret_cast<intptr_t>(p);
}

}  // namespace

CNotePageDropTarget::~CNotePageDropTarget() {
    Revoke();
}

bool CNotePageDropTarget::Register(QWidget* window) {
    if (window == nullptr || !m_window.isNull()) return false;
    m_window = window;
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    return true;
}

void CNotePageDropTarget::Revoke() {
    if (QWidget* window = m_window.data()) window->removeEventFilter(this);
    m_window.clear();
    m_pageDrag = 0;
}

QWidget* CNotePageDropTarget::Parent() const {
    return m_window.isNull() ? nullptr : m_window->parentWidget();
}

Qt::DropAction CNotePageDropTarget::OnDragEnter(const QMimeData* data, Qt::KeyboardModifiers keys,
                                                const QPoint& point) {
    if (CNotePageInfo::HasPageData(data)) {
        m_pageDrag = 1;
        SendKavelMessage(Parent(), kPageDragOver, Address(&point), 0, {}, 0);
        return EffectOf(keys);
    }
    // The library's note drag shows its effect here and ends at the main window; other data
    // is left to the windows below.
    if (data != nullptr && data->hasFormat(QLatin1String(kLibraryFormat))) return EffectOf(keys);
    return Qt::IgnoreAction;
}

Qt::DropAction CNotePageDropTarget::OnDragOver(const QMimeData* data, Qt::KeyboardModifiers keys,
                                               const QPoint& point) {
    if (m_pageDrag == 0 && !CNotePageInfo::HasPageData(data) &&
        (data == nullptr || !data->hasFormat(QLatin1String(kLibraryFormat))))
        return Qt::IgnoreAction;
    if (m_pageDrag != 0) SendKavelMessage(Parent(), kPageDragOver, Address(&point), 0, {}, 0);
    return EffectOf(keys);
}

void CNotePageDropTarget::OnDragLeave() {
    if (m_pageDrag == 0) return;
    SendKavelMessage(Parent(), kPageDragLeft, 0, 0, {}, 0);
    m_pageDrag = 0;
}

bool CNotePageDropTarget::OnDrop(const QMimeData* data, const QPoint& point) {
    if (m_pageDrag != 0) {
        m_pageDrag = 0;
        // The page data that cannot be read ends the drop, handled, without a message.
        CNotePageInfo payload;
        if (!payload.LoadFrom(data)) return true;
        // The window may go while its parent handles the drop.
        const QPointer<QWidget> window = m_window;
        SendKavelMessage(Parent(), kPageDragLeft, 0, 0, {}, 0);
        SendKavelMessage(Parent(), kPageDropped, Address(&payload), Address(&point), {}, 0);
        SendKavelMessage(window.data(), kPageDropped, Address(&payload), 0, {}, 0);
        return true;
    }
    if (GetMainFrameWindow() != nullptr)
        SendMessageToMainFrame(kOtherDataDropped, Address(&point), 1);
    return data != nullptr && data->hasFormat(QLatin1String(kLibraryFormat));
}

bool CNotePageDropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window.data()) return false;
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* e = static_cast<QDragEnterEvent*>(event);
            const Qt::DropAction action =
                OnDragEnter(e->mimeData(), e->modifiers(), e->position().toPoint());
            if (action == Qt::IgnoreAction) {
                e->ignore();
                return false;
            }
            e->setDropAction(action);
            e->accept();
            return true;
        }
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            const Qt::DropAction action =
                OnDragOver(e->mimeData(), e->modifiers(), e->position().toPoint());
            if (action == Qt::IgnoreAction) {
                e->ignore();
                return false;
            }
            e->setDropAction(action);
            e->accept();
            return true;
        }
        case QEvent::DragLeave:
            OnDragLeave();
            return true;
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            // The action chosen over the window, read before the handlers run.
            const Qt::DropAction action = e->dropAction();
            if (OnDrop(e->mimeData(), e->position().toPoint())) {
                e->setDropAction(action);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        default:
            return false;
    }
}
