#pragma once

// The prompt for a locked note's password: checks the entered text against the note before it
// closes. IDOK with the password kept for the caller, IDCANCEL, or 3 after a wrong password was
// reported (the caller starts again with a new prompt). The password is never logged.

#include <QString>

#include "Common/KavelDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CCheckPasswordDlg : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kWrongPassword = 3;
    static constexpr int kMaxLength = 10;

    CCheckPasswordDlg();
    ~CCheckPasswordDlg() override;

    void SetTile(const QString& title);
    void SetFilePath(const QString& path);
    void SetCheckPurpose(int purpose);
    QString GetPassword() const { return m_password; }

    void Prepare();

    QLineEdit* GetEdit() const { return m_edit; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    QLabel* GetPrompt() const { return m_prompt; }
    QLabel* GetLabel() const { return m_label; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void OnBnClickedOk();

    QString m_path;
    QString m_title;
    int m_purpose = 0;
    QString m_password;
    QLabel* m_prompt;
    QLabel* m_label;
    QLabel* m_separator;
    QLineEdit* m_edit;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
