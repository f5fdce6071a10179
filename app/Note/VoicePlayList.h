#pragma once

// The list part of the voice memo play list: a column of rows, one per voice memo of the open
// note (title, date, duration), stacked from the top inside a clipping holder that the dialog
// scrolls by moving the list. A click selects a row for Play, a double click or Return plays it,
// the arrow keys move the selection, Escape closes the dialog; a row's context menu renames the
// memo in place or deletes it after a confirmation. The list asks its owner (the dialog) to
// play, rename and delete.

#include <QAbstractButton>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QMenu;

namespace ControlCore {
class VoiceMemoService;
}

class CVoicePlayList;

// The single-line edit a row shows over its title while the user types a new title.
class CVoiceTitleEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CVoiceTitleEdit(QWidget* parent = nullptr);

signals:
    // Return (commit) and Escape (close without renaming); loss of focus commits too.
    void commitRequested();
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// One row: an owner-drawn button of 442 x 66.
class CVoicePlayListItem : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kWidth = 442;
    static constexpr int kHeight = 66;
    static constexpr int kTitleLimit = 20;
    static constexpr int kRenameCommand = 3391;
    static constexpr int kDeleteCommand = 3390;

    CVoicePlayListItem(CVoicePlayList* list, int controlId);

    int ControlId() const { return m_controlId; }
    void SetTexts(const QString& title, const QString& info, const QString& duration);
    const QString& Title() const { return m_title; }
    const QString& Info() const { return m_info; }
    const QString& Duration() const { return m_duration; }
    // The title as drawn: its first 20 characters and "..." when longer.
    static QString DisplayTitle(const QString& title);

    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }
    void SetPlaying(bool playing);
    bool IsPlaying() const { return m_playing; }
    bool IsEditing() const { return m_editing; }
    CVoiceTitleEdit* TitleEdit() const { return m_edit; }

    // The context menu as the row shows it (Rename and Delete greyed on the playing row);
    // the caller owns it.
    QMenu* BuildContextMenu();
    // Carries out a context-menu command (Rename shows the edit; Delete asks first).
    void RunCommand(int command);
    // The rename's end: with commit, a non-empty text becomes the title, handed to the list.
    void EndRename(bool commit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CVoicePlayList* m_list;
    bool m_selected = false;
    bool m_playing = false;
    bool m_editing = false;
    int m_controlId;
    QString m_title;
    QString m_info;
    QString m_duration;
    CVoiceTitleEdit* m_edit;
    int m_pressed = 0;
    bool m_hover = false;
};

class CVoicePlayList : public QWidget {
    Q_OBJECT

public:
    // What the list asks of the dialog that holds it.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void PlayVoiceAt(int row) = 0;
        virtual void DeleteVoiceAt(int row) = 0;
        virtual void RenameVoiceAt(int row, const QString& title) = 0;
        // A mouse click chose the row for Play.
        virtual void SetSelectedRow(int row) = 0;
        // The dialog's 50 ms tick stops (before a delete).
        virtual void StopTick() = 0;
        virtual void CloseDialog() = 0;
    };

    static constexpr int kFirstRowId = 56000;

    explicit CVoicePlayList(QWidget* parent = nullptr);
    ~CVoicePlayList() override;

    void SetService(ControlCore::VoiceMemoService* service) { m_service = service; }
    void SetListener(Listener* listener) { m_listener = listener; }
    Listener* GetListener() const { return m_listener; }
    // Whether a delete is done: the default asks with the skinned yes/no box.
    void SetDeleteConfirmation(std::function<bool()> confirm) { m_confirm = std::move(confirm); }
    bool ConfirmDelete();

    // One row per memo; nothing when count is below 1, equals the row count or there is no
    // service.
    void Fill(int count);
    void Select(int index);
    // The first selected row, or -1.
    int SelectedIndex() const;
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    CVoicePlayListItem* Row(int index) const;
    int CurrentRow() const { return m_currentRow; }
    // Marks one row as playing (-1: none).
    void MarkPlaying(int index);

    // Removes the row and its memo; the rows below close the gap.
    void DeleteRow(int controlId);
    void RenameRow(int controlId, const QString& title);

    // From the rows.
    void OnRowClicked(int controlId);
    void OnRowDoubleClicked(int controlId);
    // Return, Escape and the arrows as the list handles them; true when swallowed.
    bool HandleKey(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The row's index; the row count when none has this id.
    int IndexOf(int controlId) const;

    int m_nextRowId = kFirstRowId;
    int m_currentRow = -1;
    QRect m_nextRowRect{0, 0, CVoicePlayListItem::kWidth, CVoicePlayListItem::kHeight};
    QList<CVoicePlayListItem*> m_rows;
    ControlCore::VoiceMemoService* m_service = nullptr;
    Listener* m_listener = nullptr;
    std::function<bool()> m_confirm;
};

// The white holder that frames and clips the list (441 x 372 in the dialog).
class CVoicePlayListWnd : public QWidget {
    Q_OBJECT

public:
    explicit CVoicePlayListWnd(QWidget* parent = nullptr);
    CVoicePlayList* List() const { return m_list; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CVoicePlayList* m_list;
};
