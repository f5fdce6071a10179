#pragma once

// A single-line edit that completes what is typed from a search list shown in a drop list
// (CACListWnd), Hangul-aware. The tag strip's chips are such edits: a read-only chip shows a close
// box while hovered; the editable chip reports its final text when it loses the focus, keeping
// it only when the input was confirmed (Return, or a keep-input button took the focus).
// Characters that file names cannot hold are refused however they arrive.
//
// The standard mode matches the whole text. The separated mode matches the word around the
// caret between separator characters; the file-system modes complete paths from directory
// listings.

#include <QLineEdit>
#include <QString>
#include <QTimer>

#include "Note/ACListWnd.h"

class CACEdit;

// What the edit tells and asks the window around it. Calls arrive on the UI thread; the close
// box and the click are posted, the others sent.
class IACEditOwner {
public:
    virtual ~IACEditOwner() = default;
    // The editable edit lost the focus: text is the edit's text member, empty when the input
    // was cancelled (the design's message 3024).
    virtual void OnACEditInputEnded(CACEdit* edit, QString* text) = 0;
    // The close box of a read-only chip was clicked (3025).
    virtual void OnACEditCloseBox(CACEdit* edit) = 0;
    // After every text change (wParam 1024) and after a pick was written in (256) (2224).
    virtual void OnACEditUpdate(int wParam, int ctrlId) = 0;
    // The left button was released over the edit (its command).
    virtual void OnACEditCommand(int /*ctrlId*/) {}
    // Whether a tag is being typed somewhere (the main window's 1150).
    virtual int IsTagBeingTyped() { return 0; }
    // The status bar's rectangle on the screen (1142), for placing the list; empty without one.
    virtual QRect GetStatusBarRect() { return {}; }
};

class CACEdit : public QLineEdit {
    Q_OBJECT

public:
    // Mode bits.
    static constexpr int kModeStandard = 1;
    static constexpr int kModeSeparated = 2;
    static constexpr int kModeFileSystem = 4;
    static constexpr int kModeStartDirectory = 8;
    static constexpr int kModeShowAllOnKey = 0x10;
    static constexpr int kModeNoDirectories = 0x10000;
    static constexpr int kModeNoFiles = 0x20000;
    // What the owner hears with OnACEditUpdate.
    static constexpr int kUpdateTyped = 1024;
    static constexpr int kUpdatePicked = 256;
    // The close box picture and its side.
    static constexpr unsigned kCloseBoxPicture = 1562;
    static constexpr int kCloseBoxSize = 9;
    // Listings stop after this many entries.
    static constexpr int kMaxListing = 65536;

    explicit CACEdit(int ctrlId = 0, QWidget* parent = nullptr);
    ~CACEdit() override;

    // Creates the (hidden) list window and binds it; strings are taken and typing filters only
    // after it.
    void Init();
    void AddSearchString(const QString& text);
    void RemoveSearchAll();
    CACListWnd& GetList() { return m_Liste; }
    void SetOwner(IACEditOwner* owner) { m_pOwner = owner; }
    IACEditOwner* GetOwner() const { return m_pOwner; }
    int GetCtrlId() const { return m_nCtrlId; }
    int GetKind() const { return m_nKind; }
    // The separated mode's separators and prefix character.
    void SetSeparators(const QString& separators) { m_strSeparators = separators; }
    void SetPrefixChar(char16_t prefix);

    // The text as the user sees it: the edit's text with the syllable being composed.
    QString ComposedText() const;
    // Lists a directory into the search list (file-system modes).
    void ReadDirectory(const QString& path);

    // True for the characters file names cannot contain.
    static bool IsRefusedChar(QChar c);
    // The refused-character box's message.
    static QString RefusedCharMessage();
    // Whether the characters file names cannot contain are refused: always but in the
    // file-system modes, whose paths hold the separator.
    bool RefusesFileNameChars() const;

    // The mode bits (1 at construction).
    int m_nMode = kModeStandard;
    // The text member: refreshed on every change and reported when the input ends.
    QString m_strText;
    // 1 while the pointer rests on this read-only chip (the close box is shown).
    int m_bHover = 0;
    // 1 while the refused-character box is open.
    int m_bModal = 0;
    // 1 when the text survives the loss of focus (set by Return).
    int m_bCommit = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class CACListWnd;
    // The list's pick (wParam 256).
    void OnUpdateFromList(int wParam);
    void OnChange();
    bool HandleKey(int key);
    void WritePick(const QString& picked);
    void ReplaceWord(const QString& picked);
    void OnMouseHover();
    void ShowRefusedBox();
    QRect CloseBoxRect() const;

    unsigned char m_bSuppressMatch = 0;
    unsigned char m_bBusy = 0;
    int m_nKind = -1;
    int m_bTracking = 0;
    char16_t m_chPrefix = 0;
    QString m_strSeparators;
    CACListWnd m_Liste;

    int m_nCtrlId;
    IACEditOwner* m_pOwner = nullptr;
    QString m_preedit;
    QString m_lastAccepted;
    QString m_lastDirectory;
    bool m_reverting = false;
    QTimer m_hoverTimer;
};
