#pragma once

// The voice tag's rename dialog: one line of at most 23 UTF-16 units under OK and Cancel. OK
// stays off until the line holds something besides white space; a line of only white space is
// emptied. A pasted text keeps only its first line. The caller sets the name before DoModal and
// reads getName after IDOK. UI thread.

#include <QString>

#include "Common/KavelDialog.h"

class QLineEdit;
class QPushButton;
class QShowEvent;

class CVoiceTagRenameDlg : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 1713;
    static constexpr int kEditId = 7024;
    static constexpr int kMaxLength = 23;

    explicit CVoiceTagRenameDlg(QWidget* parent = nullptr);
    ~CVoiceTagRenameDlg() override;

    void setName(const QString& name) { m_name = name; }
    const QString& getName() const { return m_name; }

    int DoModal();
    // Closing (close box, Escape) ends it with IDCANCEL.
    void reject() override { done(IDCANCEL); }
    bool OnInitDialog();

    QLineEdit* Edit() const { return m_edit; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    void OnEditChange();

    QString m_name;
    bool m_initialised = false;
    bool m_changing = false;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
