#pragma once

// The library's search box: an edit of at most 32 characters with the cue "Search", the FIND
// button (a magnifier while empty, a clear button while it holds text) and the Menu button that
// opens the search scope pop-up. A changed text waits 400 ms unchanged, then the library pane
// stops any running search and starts one with it; emptying the box ends the search and returns
// the library to the page shown before. Everything goes to the library pane as messages.

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;
class QTimer;
class CSelectButton;
class CSearchMenu;

namespace ControlCore {
class FileSearch;
}

class CFileSearchToolbar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kControlId = 988;
    static constexpr int kEditId = 1366;
    static constexpr int kFindId = 1367;
    static constexpr int kMenuId = 1464;
    static constexpr int kMaxLength = 32;
    static constexpr int kDelayMs = 400;
    // The pop-up's top below the box's top.
    static constexpr int kMenuTop = 31;

    explicit CFileSearchToolbar(QWidget* parent = nullptr);
    ~CFileSearchToolbar() override;

    // The library search whose keyword and folder the box reads and clears (the main frame's,
    // handed on by the library pane).
    void SetFileSearch(ControlCore::FileSearch* search) { m_search = search; }
    ControlCore::FileSearch* FileSearch() const;

    // What the action bar does when the library switches to another view: the text goes (the
    // search is ended by the next change check) and the focus look is cleared.
    void ClearText();

    QLineEdit* Edit() const { return m_wndEdit; }
    CSelectButton* FindButton() const { return m_btnFind; }
    CSelectButton* MenuButton() const { return m_btnMenu; }
    QTimer* DelayTimer() const { return m_timer; }
    CSearchMenu* SearchMenu() const;
    bool IsMenuOpen() const { return m_bMenuOpen; }
    bool HasFocusLook() const { return m_bFocusLook; }
    // Whether FIND shows the clear pictures.
    bool FindShowsClear() const { return m_bFindClear; }
    const QString& SeenText() const { return m_strText; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnTextChanged();
    void OnFocusChanged(QWidget* old, QWidget* now);
    void OnDelay();
    void OnFind();
    void OnMenu();
    void SetFindImages(bool clear);
    void LayoutControls();

    QLineEdit* m_wndEdit = nullptr;
    CSelectButton* m_btnFind = nullptr;
    CSelectButton* m_btnMenu = nullptr;
    QTimer* m_timer = nullptr;
    QFont m_fontNormal;
    QFont m_fontItalic;
    bool m_bFocusLook = false;
    bool m_bEditFocused = false;
    bool m_bMenuOpen = false;
    bool m_bFindClear = false;
    bool m_bChecking = false;
    QPointer<CSearchMenu> m_pSearchMenu;
    QString m_strText;
    ControlCore::FileSearch* m_search = nullptr;
};
