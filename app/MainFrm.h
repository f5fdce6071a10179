#pragma once

// The program's main window: the MDI client in which notes are edited, and the status bar with
// its three panes. One instance, made by the start-up and kept until the program ends.

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <cstdint>

class CKavelMessageEvent;

class QLabel;
class QMdiArea;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMinWidth = 1024;
    static constexpr int kMinHeight = 768;
    static constexpr int kStatusPaneCount = 3;

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    QMdiArea* GetMdiClient() const { return m_mdiClient; }
    // The status text of a pane (0 to 2); other panes are ignored.
    void SetStatusText(const QString& text, int pane);
    QLabel* GetStatusPane(int pane) const;

    // A value kept for callers of the frame.
    void SetSpareValue(int value) { m_spareValue = value; }
    int GetSpareValue() const { return m_spareValue; }

    // Windows the frame relays messages to by key (0 the status bar, 5 the library bar); null
    // removes the key. A deleted window drops out by itself.
    void SetKeyedWindow(int key, QObject* window);
    QObject* GetKeyedWindow(int key) const;
    static constexpr int kLibraryBarKey = 5;

protected:
    bool event(QEvent* event) override;
    // Answers one of the program's messages; the result goes back to a sender.
    virtual intptr_t OnKavelMessage(CKavelMessageEvent& message);
    // Closes every note window first; a note window that stays open keeps the frame open.
    void closeEvent(QCloseEvent* event) override;

private:
    QMdiArea* m_mdiClient = nullptr;
    QLabel* m_statusPanes[kStatusPaneCount] = {};
    int m_spareValue = 0;
    QMap<int, QPointer<QObject>> m_keyedWindows;
};
