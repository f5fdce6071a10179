#pragma once

// The check list of another note's voice memos, offered when its pages are pasted: the names in
// the caller's order with their ticks; OK reads the ticks back, Cancel leaves them as given.

#include <QList>
#include <QString>
#include <QStringList>

#include "Common/KavelDialog.h"
#include "Note/NoteEditView.h"

class QLabel;
class QListWidget;
class QPushButton;

class CVoiceMemoSelectListDlg : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 1993;

    explicit CVoiceMemoSelectListDlg(QWidget* parent = nullptr);

    // Copies the names and the ticks in order (the caller gives one tick per name).
    void SetVoiceMemoList(const QStringList& names, const QList<bool>& ticks);
    const QList<bool>& Ticks() const { return m_ticks; }
    const QStringList& Names() const { return m_names; }

    // Fills the list; done once by the first show (tests may call it before).
    void InitDialog();
    void OnBnClickedOk();

    QListWidget* MemoList() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QStringList m_names;
    QList<bool> m_ticks;
    bool m_built = false;
    QLabel* m_text;
    QLabel* m_caption;
    QListWidget* m_list;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// The editor's check list: runs the dialog over the parent.
class CVoiceMemoSelectList : public IVoiceMemoSelectList {
public:
    bool Run(QWidget* parent, const QStringList& names, QList<bool>& checked) override;
};
