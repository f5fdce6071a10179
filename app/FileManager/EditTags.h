#pragma once

// The library's tags with the number of pages that carry each: delete the selected tags or
// rename one. A tag on a note open in an editor is neither deleted nor renamed. The dialog
// always ends as cancelled; what it changed is told to the library pane (1358).

#include <QListWidget>
#include <QString>
#include <QStringList>
#include <functional>

#include "Common/KavelDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CEditTagList : public QListWidget {
    Q_OBJECT

public:
    using ButtonCallback = std::function<void(QWidget* parent, int selected)>;

    explicit CEditTagList(QWidget* parent = nullptr);

    void SetButtonCallback(ButtonCallback callback) { m_SetButtonCB = std::move(callback); }
    // Tells the callback the number of selected items.
    void setButton();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    ButtonCallback m_SetButtonCB;
};

class CEditTags : public CKavelDialog {
    Q_OBJECT

public:
    // openNotes: the notes open in editors now.
    explicit CEditTags(QStringList openNotes, QWidget* parent = nullptr);

    // The tag of an item's text "<tag> (<count>)": the text before its last "(" less the blank
    // in front of it.
    static QString TagNameOf(const QString& itemText);

    void LoadTagList();
    // Delete and Rename follow the selection: both off without one or with a tag on an open
    // note, Rename only for one tag.
    void SetBtnCB(int selected);
    // fromKey: started by the Delete key (else the button), for where the focus goes after.
    void DeleteSelectedTags(bool fromKey);
    void RenameSelectedTag(bool fromKey);
    // The first item (first), else every item whose text is text, selected and shown.
    void SelectTagItem(const QString& text, bool first);

    CEditTagList* GetList() const { return m_list; }
    QPushButton* GetDeleteButton() const { return m_delete; }
    QPushButton* GetRenameButton() const { return m_rename; }
    QPushButton* GetCloseButton() const { return m_close; }
    QLabel* GetSeparator() const { return m_separator; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override { done(IDCANCEL); }

private:
    // The dialog's keys; true when consumed.
    bool HandleKey(QKeyEvent* event);
    // The focus cycle of Tab and the arrows; true when consumed.
    bool MoveFocus(int key);
    QStringList SelectedTags() const;
    // Notes the core could not change, named after the list is read again.
    void NameFailedNotes(const QStringList& failed);

    QStringList m_openNotes;
    CEditTagList* m_list;
    QLineEdit* m_hidden;
    QPushButton* m_delete;
    QPushButton* m_rename;
    QPushButton* m_close;
    QLabel* m_separator;
};
