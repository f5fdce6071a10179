#pragma once

// Asks for the second sync service's account: the user name, the password and whether to stay
// signed in. It checks nothing itself (the driver tests the account by connecting and shows it
// again, with its error line, after a failure). The edit boxes' frames are painted by state:
// normal, the mouse over the box, the box focused, and the password box's error look.

#include <QColor>
#include <QString>

#include "Common/KavelDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CEvernoteSignIn : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 458;
    static constexpr int kHeight = 354;
    static constexpr int kMaxLength = 64;
    // Box states.
    static constexpr int kNormal = 0;
    static constexpr int kHover = 1;
    static constexpr int kFocus = 2;
    static constexpr int kError = 3;

    explicit CEvernoteSignIn(QWidget* parent = nullptr);
    ~CEvernoteSignIn() override;

    // Shows the dialog modally with the error line when asked; on OK true and the answers.
    // Without a keychain the dialog says that the password lasts for this run only, and "stay
    // signed in" is off.
    static bool Run(QWidget* parent, bool showError, int mode, QString& user, QString& password,
                    bool& staySignedIn, bool keychain = true,
                    const QString& accountPage = QString());
    // The page that "Unable to access your account?" opens: only an https address.
    static QString AccountPageUrl(const QString& setting);

    // The frame and top-line colours of a box state.
    static QColor FrameColour(int state);
    static QColor TopLineColour(int state);

    QString GetUserId() const { return m_userId; }
    QString GetPassword() const { return m_password; }

    // Set before the dialog runs.
    bool m_showError = false;
    int m_mode = 0;  // 0 export, 1 import, 2 sync: the title
    bool m_keychainMissing = false;
    // The setting of the page "Unable to access your account?" opens.
    QString m_accountPage;
    // Read at OK.
    bool m_stayOption = false;

    int AccountBoxState() const { return m_accountBoxState; }
    int PasswordBoxState() const { return m_passwordBoxState; }
    // Lays the dialog out; showing it does it first.
    void Prepare();

    QLineEdit* UserEdit() const { return m_userEdit; }
    QLineEdit* PasswordEdit() const { return m_passwordEdit; }
    QLabel* ErrorLine() const { return m_error; }
    QCheckBox* StayBox() const { return m_stay; }
    QLabel* Link() const { return m_link; }
    QLabel* KeychainNote() const { return m_keychainNote; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { done(IDCANCEL); }

private:
    void SetBoxState(bool account, int state);
    void OnOk();
    void OpenAccountPage();

    QLabel* m_intro1;
    QLabel* m_intro2;
    QLabel* m_accountLabel;
    QLabel* m_idLabel;
    QLabel* m_passwordLabel;
    QLineEdit* m_userEdit;
    QLineEdit* m_passwordEdit;
    QLabel* m_error;
    QCheckBox* m_stay;
    QLabel* m_stayText;
    QLabel* m_link;
    QLabel* m_keychainNote;
    QLabel* m_separator;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QString m_userId;
    QString m_password;
    int m_accountBoxState = kNormal;
    int m_passwordBoxState = kNormal;
    int m_labelWidth = 0;  // W: "Password" at 16 pixels
    int m_errorWidth = 0;  // E: the error text at 12 pixels
};
