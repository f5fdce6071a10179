#pragma once

// The drop target of page drags, registered on the editor view and on the page thumbnail list:
// it accepts the page payload ("Page Data"), tells the target window's parent where a page drag
// is (1347) and that it left (1346), and delivers a dropped payload to the parent and then to
// the target window (1348). Over the editor the library's note drag ("My") is accepted too and
// its drop goes to the main window (1375); any other data (dropped files) is refused, so that it
// reaches the main window's own drop handling. Ctrl held means copy, else move. UI thread only.

#include <QObject>
#include <QPoint>
#include <QPointer>

class QMimeData;
class QWidget;

class CNotePageDropTarget : public QObject {
public:
    // The messages the target sends.
    static constexpr int kPageDragLeft = 1346;      // to the parent: 0, 0
    static constexpr int kPageDragOver = 1347;      // to the parent: const QPoint*, 0
    static constexpr int kPageDropped = 1348;       // parent: payload, point; target: payload, 0
    static constexpr int kOtherDataDropped = 1375;  // to the main window: const QPoint*, 1
    // The library's note-drag format.
    static constexpr const char* kLibraryFormat = "My";

    CNotePageDropTarget() = default;
    ~CNotePageDropTarget() override;
    CNotePageDropTarget(const CNotePageDropTarget&) = delete;
    CNotePageDropTarget& operator=(const CNotePageDropTarget&) = delete;

    // Watches the window's drag events (the window then accepts drops); false for none or when
    // a window is already registered.
    bool Register(QWidget* window);
    void Revoke();
    QWidget* GetWindow() const { return m_window.data(); }

    // 1 while a page drag is over the window, else 0.
    int GetPageDragFlag() const { return m_pageDrag; }

    // The answers to the window's drag events, with the point in the window: the drop action to
    // accept (IgnoreAction refuses).
    Qt::DropAction OnDragEnter(const QMimeData* data, Qt::KeyboardModifiers keys,
                               const QPoint& point);
    Qt::DropAction OnDragOver(const QMimeData* data, Qt::KeyboardModifiers keys,
                              const QPoint& point);
    void OnDragLeave();
    // Whether the drop was taken.
    bool OnDrop(const QMimeData* data, const QPoint& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Parent() const;

    QPointer<QWidget> m_window;
    int m_pageDrag = 0;
};
