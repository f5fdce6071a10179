#pragma once

// What the program's window tests share: settings of their own installed as the process-wide
// options, the pinned UI face, and pointer events delivered straight to a widget.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QString>
#include <memory>

#include "Common/KavelDialog.h"
#include "Common/NoteOptions.h"
#include "kavel_test/TempDir.h"

namespace kavel_app_test {

// Options over a scratch settings file, the process-wide object while this lives.
class ScratchOptions {
public:
    explicit ScratchOptions(const QString& myMenu = QString()) {
        m_options = std::make_unique<CNoteOptions>(QString::fromStdString(m_dir / "Kavel.conf"),
                                                   QString::fromStdString(m_dir / "autostart"),
                                                   QString::fromStdString(m_dir / "data"));
        m_options->SetMyMenu(myMenu, false);
        m_previous = ReplaceNoteOptions(m_options.get());
    }
    ~ScratchOptions() { ReplaceNoteOptions(m_previous); }
    ScratchOptions(const ScratchOptions&) = delete;
    ScratchOptions& operator=(const ScratchOptions&) = delete;

    CNoteOptions& operator*() { return *m_options; }
    CNoteOptions* operator->() { return m_options.get(); }

private:
    kavel_test::TempDir m_dir;
    std::unique_ptr<CNoteOptions> m_options;
    CNoteOptions* m_previous = nullptr;
};

// The dialog globals with the UI face pinned to DejaVu Sans, so that text measures the same on
// every machine.
inline void PinUiFace() {
    InitDialogGlobals();
    UiLogFont.setFamily(QStringLiteral("DejaVu Sans"));
}

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint at,
                      Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Qt::MouseButtons buttons = Qt::NoButton;
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) buttons = button;
    if (type == QEvent::MouseMove) button = Qt::NoButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, buttons,
                      modifiers);
    QApplication::sendEvent(widget, &event);
}

// A move with the left button held.
inline void SendDrag(QWidget* widget, QPoint at) {
    QMouseEvent event(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void SendClick(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(widget, QEvent::MouseButtonPress, at, button);
    SendMouse(widget, QEvent::MouseButtonRelease, at, button);
}

inline void SendLeave(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// A picture of one colour.
inline QImage SolidPicture(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The widget as it paints itself (transparent where it paints nothing), in premultiplied ARGB.
inline QImage Painted(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace kavel_app_test
