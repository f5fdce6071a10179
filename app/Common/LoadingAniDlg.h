#pragma once

// The busy veil: a frameless black window at 150/255 over the main window (or the active
// window) with a turning spinner and one or two lines of white text, shown while a worker runs.
// The worker ends it with message 1027 or 1028 (wParam 1028 re-enables the main window first)
// or End(); either may come from any thread, before or after DoModal started: an end that
// arrives first makes DoModal return at once.

#include <QDialog>
#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>

class QLabel;
class QTimer;

namespace Orvi {
class String;
}

class CLoadingAniDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kEndMessage = 1027;
    static constexpr int kEndAndEnableMessage = 1028;
    static constexpr int kFrameCount = 9;
    static constexpr unsigned kFirstFrameId = 1400;

    CLoadingAniDlg();
    ~CLoadingAniDlg() override;

    // "<file name> is configuring database... (current/total)".
    void SetConfigureProgress(const Orvi::String* notePath, int current, int total);

    // Ends the veil from any thread; wParam 1028 re-enables the main window first.
    void End(intptr_t wParam);
    // Shows the veil modally until it is ended; IDOK (1).
    int DoModal();
    // Lays the veil out as its mode asks and starts the spinner (modes 0 and 2).
    void Prepare();
    // One spinner tick: the next frame is drawn into the picture.
    void OnTimer();
    // The next frame: 840 x 140 on opaque black, the spinner at (393, 0) 55 x 55 and the texts.
    QImage LoadAnimationImage();

    int m_nFrame = 0;
    int m_nPosition = 0;
    QString m_strText;
    QString m_strSubText;

    QLabel* GetPicture() const { return m_picture; }
    bool IsTimerRunning() const;
    unsigned GetLastFrameId() const { return m_lastFrameId; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override {}

private:
    void FinishIfEnded();

    QLabel* m_picture;
    QTimer* m_timer;
    unsigned m_lastFrameId = 0;
    // 0 while running; else the end's wParam + 1.
    std::atomic<intptr_t> m_end{0};
    bool m_finishing = false;
};
