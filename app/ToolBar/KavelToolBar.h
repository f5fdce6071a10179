#pragma once

// The main toolbar: four fixed buttons drawn as an icon and a caption ("New" with its small
// arrow, "Save", "Save all", "Sync"), then the user's My menu row of catalogue entries, cut
// where it no longer fits, with a "more" button near the right end that the main frame turns
// into a menu of the hidden entries. A right click on the free area right of the row opens the
// Customize My Menu dialog. Every picture is rendered once when the toolbar is created; a
// rebuild of the row makes only new button windows.
//
// The toolbar handles no command: every button's command goes to the command target (the main
// frame's route) and is announced by commandIssued. Enabling follows the target's answers in
// the idle update.

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "ToolBar/MyMenuCatalogue.h"

class CMyMenuButton;
class CSelectButton;
class CPictureButton;

// Where the toolbar's commands go.
class IToolBarCommandTarget {
public:
    // Runs the command.
    virtual void ExecuteCommand(int id) = 0;
    // The command's state for its button: -1 when nothing handles it, 0 disabled, 1 enabled.
    virtual int QueryCommandState(int id) = 0;

protected:
    ~IToolBarCommandTarget() = default;
};

class CKavelToolBar : public QWidget {
    Q_OBJECT

public:
    // Command ids of the fixed buttons.
    static constexpr int kNewCommand = 32991;
    static constexpr int kSaveCommand = 32995;
    static constexpr int kSaveAllCommand = 33015;
    static constexpr int kSyncCommand = 32771;
    static constexpr int kNewArrowCommand = 33016;
    static constexpr int kMoreCommand = 33008;
    // Button slots of the row: positions from here on are not built.
    static constexpr int kMaxRowButtons = 30;
    static constexpr int kSyncFrames = 12;
    static constexpr int kButtonHeight = 27;

    CKavelToolBar();
    ~CKavelToolBar() override;

    // Creates the toolbar under parent: renders every picture and makes the fixed buttons.
    // False when it cannot be made.
    bool Create(QWidget* parent);

    // Builds the row from the options' My menu list for the present width (removing the old
    // row first), and destroys it.
    void addMyMenu();
    void removeMyMenu();

    // The idle update: each button with a command asks the target whether it is enabled.
    void OnUpdateCmdUI(IToolBarCommandTarget* target);
    // Where the buttons' commands go, also used for the idle update (null: announced only).
    void SetCommandTarget(IToolBarCommandTarget* target) { m_target = target; }
    // Enables or disables a button with one of the ids the main frame switches directly (32991
    // to 32993, 32997, 32998, 33000, 33003 to 33006); false when there is no such button.
    bool EnableToolbarButton(bool enable, int id);
    // Shows Sync animation frame 0 to 11.
    void SetSyncFrame(int frame);
    // The first button with the command (fixed buttons, then the row); null when none.
    CPictureButton* FindButton(int id) const;
    QSize sizeHint() const override { return QSize(800, 31); }

    // What the main frame's "more" menu and the tests read.
    int GetFirstHiddenItem() const { return m_nFirstHiddenItem; }
    int GetFixedWidth() const { return m_nFixedWidth; }
    int GetItemCount() const { return m_nItemCount; }
    bool IsMyMenuBuilt() const { return m_bMyMenuBuilt; }
    int GetTextWidth(int index) const;
    int GetMyMenuWidth(int index) const;
    int GetMyMenuCommand(int index) const;
    unsigned GetMyMenuIcon(int index) const;
    QString GetMyMenuItemName(int index) const;
    CMyMenuButton* GetMyMenuButton(int position) const;
    CSelectButton* GetMoreButton() const { return m_pMoreButton; }
    CSelectButton* GetNewArrowButton() const { return m_pNewArrowButton; }
    CMyMenuButton* GetNewButton() const { return m_newButton; }
    CMyMenuButton* GetSaveButton() const { return m_saveButton; }
    CMyMenuButton* GetSaveAllButton() const { return m_saveAllButton; }
    CMyMenuButton* GetSyncButton() const { return m_syncButton; }
    // The pictures of a catalogue entry (0 normal, 1 pressed, 2 hover, 3 disabled).
    const QImage& EntryPicture(int index, int which) const;
    const QImage& SyncPressedPicture() const { return m_syncPressed; }

signals:
    void commandIssued(int id);

protected:
    // A picture of the program's resources; tests replace it to leave pictures out.
    virtual QImage LoadToolBarPicture(unsigned id);
    // Runs the Customize My Menu dialog modally.
    virtual void OpenMyMenuDialog();
    // The options' My menu list, one element per entry ("" list without options).
    virtual QStringList MyMenuList() const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TextButtonPictures {
        QImage normal, pressed, hover, disabled;
    };

    void initMyMenu();
    // The caption width (bounding width, truncated) and height in the caption font.
    void MeasureCaption(const QString& text, int* width, qreal* height) const;
    TextButtonPictures MakeTextButtonPictures(const QString& caption, unsigned icon,
                                              unsigned disabledIcon, int width, bool fixed);
    int MakeSyncPictures();
    void DrawFrame(QPainter& painter, int width, bool pressedSet);
    void Adopt(CPictureButton* button);
    void OnButtonCommand(int id);
    // The end of the row for a right click.
    int RowEndForRightClick() const;

    bool m_bMyMenuBuilt = false;
    int m_nFirstHiddenItem = 0;
    int m_nFixedWidth = 0;
    int m_nItemCount = 0;
    int m_aTextWidth[MyMenuCatalogue::kEntryCount] = {};
    int m_aMyMenuWidth[MyMenuCatalogue::kEntryCount] = {};
    unsigned m_aSyncIcon[kSyncFrames] = {};

    CSelectButton* m_pMoreButton = nullptr;
    CMyMenuButton* m_newButton = nullptr;
    CSelectButton* m_pNewArrowButton = nullptr;
    CMyMenuButton* m_saveButton = nullptr;
    CMyMenuButton* m_saveAllButton = nullptr;
    CMyMenuButton* m_aMyMenuButtons[kMaxRowButtons] = {};
    CMyMenuButton* m_syncButton = nullptr;
    QString m_aMyMenuName[MyMenuCatalogue::kEntryCount];

    TextButtonPictures m_entryPictures[MyMenuCatalogue::kEntryCount];
    TextButtonPictures m_newPictures, m_savePictures, m_saveAllPictures;
    QImage m_syncNormal[kSyncFrames];
    QImage m_syncHover[kSyncFrames];
    QImage m_syncPressed;
    // Pictures of the resources, loaded once while the toolbar renders its own.
    QImage m_background[3];  // normal, hover, pressed
    QImage m_frameA[3], m_frameB[3];

    IToolBarCommandTarget* m_target = nullptr;
    bool m_tabHeld = false;
};
