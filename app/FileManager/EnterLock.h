#pragma once

// The password dialogs of note locking: CEnterLock asks for a new password twice and hands the
// notes and the password to the file manager (message 1163, which returns when the lock has
// ended); CEnterUnlock asks for the note's password, checks it and hands the unlock to the
// manager (1164). Both close with IDOK after every OK that ends them, also after a refused
// password; m_bResult tells whether the work was started, so the caller shows a fresh dialog
// while it is false. Passwords are at most 10 characters, never logged, and wiped from the
// edits once handed over.

#include <QString>
#include <QStringList>

#include "Common/KavelDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CEnterLock : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 333;
    static constexpr int kMaxLength = 10;

    explicit CEnterLock(QWidget* parent = nullptr);
    ~CEnterLock() override;

    // The notes to lock; empty locks the frame's lock-target note.
    QStringList m_paths;
    bool m_bResult = false;

    void Prepare();
    QLineEdit* GetPasswordEdit() const { return m_password; }
    QLineEdit* GetConfirmEdit() const { return m_confirm; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void OnBnClickedOk();

    QLabel* m_newLabel;
    QLabel* m_confirmLabel;
    QLineEdit* m_password;
    QLineEdit* m_confirm;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

class CEnterUnlock : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 334;
    static constexpr int kMaxLength = 10;

    explicit CEnterUnlock(QWidget* parent = nullptr);
    ~CEnterUnlock() override;

    bool m_bResult = false;

    void Prepare();
    QLineEdit* GetPasswordEdit() const { return m_password; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

private:
    void OnBnClickedOk();

    QLabel* m_prompt;
    QLabel* m_label;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
