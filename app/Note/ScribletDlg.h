#pragma once

// The Scriblet quick-memo window: a small frameless window of fixed size that the application
// runs modally for a memo of the Scriblet folders. A drawn caption strip shows the memo's date
// and time and moves the window when dragged, with the close button at its right end; a small
// pointer (shown under the tool bar's open popup) floats above the window as a frameless tool
// window that follows it; below the strip the tool bar and the memo's canvas. It answers the tool
// bar's and the canvas's messages and closes only after the view's question about unsaved changes.
// UI thread only.

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "Common/KavelDialog.h"
#include "NoteHelper/NoteHelper.h"

class CScribletToolBar;
class CScribletView;
class CWndShadow;
class IScribletHost;

class CScribletDlg : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 3749;
    static constexpr int kWidth = 302;
    static constexpr int kHeight = 579;
    static constexpr int kCaptionHeight = 22;
    static constexpr int kBackgroundCount = 8;
    // The window's messages.
    enum Message : int {
        UM_SEMI_BUTTON = 1040,
        UM_SAVE = 1043,
        UM_CLEAR_ALL = 1044,
        UM_PEN_COLOR = 1046,
        UM_THEME = 1047,
        UM_INITIAL_COLORS = 1048,
        UM_CANVAS_MOUSE = 1049,
        UM_CANVAS_MODE = 1050,
        UM_SHOW_POINTER = 1051,
        UM_CLOSE_ENABLE = 1053,
    };

    explicit CScribletDlg(IScribletHost* host, QWidget* parent = nullptr);
    ~CScribletDlg() override;

    // The memo and its open request (folder ending in "/", file name with ".kvx"); makes the
    // view on the first call.
    void SetNote(const QString& path, const ControlCore::NoteOpenInfo& info);
    const QString& GetNotePath() const { return m_notePath; }
    // Tells the user a memo is open already, while the window takes input.
    void NotifyAlreadyOpen();

    CScribletView* View() const { return m_view; }
    CScribletToolBar* ToolBar() const { return m_toolBar; }
    QWidget* CloseButton() const { return m_closeButton; }
    QWidget* ArrowButton() const { return m_arrowButton; }
    const QStringList& BackgroundPaths() const { return m_backgroundPaths; }
    intptr_t OnKavelMessage(int message, intptr_t wParam, intptr_t lParam);
    // Ends the window when the view agrees.
    void CloseAfterConfirm();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void accept() override {}

private:
    void InitWindow();
    void PlaceCloseButton();
    void SetTitleFromFileTime();
    void HideArrowAndPopups();
    // Answers the keys the window takes: Ctrl+S, the arrows, Alt+F4.
    bool TranslateKey(QKeyEvent* key);

    IScribletHost* m_host;
    CScribletView* m_view = nullptr;
    QString m_notePath;
    CScribletToolBar* m_toolBar = nullptr;
    QPointer<QWidget> m_closeButton;
    QPointer<QWidget> m_arrowButton;
    QStringList m_backgroundPaths;
    QImage m_caption[3];
    std::unique_ptr<CWndShadow> m_shadow;
    // The caption drag: the pointer's offset from the window's corner.
    bool m_dragging = false;
    QPoint m_dragOffset;
    // Set while closing is being asked or done.
    bool m_closing = false;
    bool m_initialised = false;
};
