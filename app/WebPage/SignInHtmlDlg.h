#pragma once

// The cloud account's sign-in in an embedded browser. The dialog opens the sign-in address (the
// profile's "Cloud/SignInPage", https only) and, after each page, reads the page's text: the
// service's last page answers with a JSON document that holds the access token and the user id.
// Only a page of the sign-in address's own host and port over https is read; a certificate the
// browser refuses is taken only when its chain verifies to a certificate of "Cloud/CaFile".
// The token goes straight to the account rows (the keychain); nothing of it is logged or kept.
// A click on an element "ButtonOK" or "ButtonCancel" of such a page ends the dialog with OK or
// Cancel.

#include <QList>
#include <QLocale>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

#include "Common/KavelDialog.h"

class QWebEngineCertificateError;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

class CSignInHtmlDlg : public CKavelDialog {
    Q_OBJECT

public:
    // What a page's text came to (pageChecked's value).
    enum PageOutcome {
        kNotAResult = 0,   // not JSON, too long, or not an object: the page stays
        kForeignPage = 1,  // a page of another origin: its text is not read
        kSignedIn = 2,     // the account is stored; the dialog ends with OK
        kNoAccount = 3,    // no usable token or user id; the dialog ends with Cancel
        kNotStored = 4,    // the keychain refused the token; the dialog ends with Cancel
    };
    // The longest page text read as a result.
    static constexpr int kMaxResultLength = 64 * 1024;
    static constexpr int kMinWidth = 700;
    static constexpr int kMinHeight = 500;

    // frame's window gets the account's title; profileFile (empty: the program's settings)
    // holds the "Cloud" settings; the dialog stands over owner (null: the frame).
    explicit CSignInHtmlDlg(QWidget* frame, QString profileFile = {}, QWidget* owner = nullptr);

    // The program's sign-in: IDOK when an account was signed in. It stands over the window that
    // is modal now (the options, say), else over the frame. Without an https sign-in address, or
    // when the web engine cannot start, a box says so and nothing is loaded.
    static int Run(QWidget* frame, const QString& profileFile);
    // Whether the web engine refuses to start: run as the administrator, its sandbox cannot
    // start, and the engine then ends the whole process unless the sandbox was switched off
    // (the environment's QTWEBENGINE_DISABLE_SANDBOX, or --no-sandbox in its flags or the
    // program's arguments). The program never switches it off itself.
    static bool EngineRefusesToStart(bool administrator, bool sandboxDisabled,
                                     const QString& chromiumFlags, const QStringList& arguments);
    static bool EngineRefusesToStart();
    ~CSignInHtmlDlg() override;

    // The sign-in address with its query for the locale; empty when the setting is no https
    // address.
    static QUrl SignInAddress(const QString& profileFile, const QLocale& locale);
    // The account service's country and language codes for the locale, US and en otherwise.
    static void CountryAndLanguage(const QLocale& locale, QString& country, QString& language);
    // Whether the certificate chain (leaf first, as the browser gives it) verifies to one of the
    // certificates in the PEM file.
    static bool ChainEndsInCaFile(const QList<QSslCertificate>& chain, const QString& caFile);

    // Reads the text of a page loaded from the address; ends the dialog on a result.
    int OnPageText(const QUrl& page, const QString& text);

    QWebEngineView* GetView() const { return m_view; }
    const QUrl& GetSignInAddress() const { return m_address; }
    bool IsPageLoaded() const { return m_pageLoaded != 0; }
    // Replaces the notice that the account cannot be stored (tests answer it at once).
    void SetNotStoredNotice(std::function<void()> notice) { m_notStoredNotice = std::move(notice); }

signals:
    // After each page's text has been looked at, with its PageOutcome.
    void pageChecked(int outcome);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void OnLoadFinished(bool ok);
    void OnCertificateError(const QWebEngineCertificateError& error);
    void ShowNotStored();
    // A click on the page's "ButtonOK" (ok) or "ButtonCancel".
    void OnButton(bool ok);
    // Whether the page is of the sign-in address's scheme, host and port.
    bool IsSignInOrigin(const QUrl& page) const;

    QString m_profileFile;
    QPointer<QWidget> m_frame;
    QUrl m_address;
    QString m_caFile;
    QWebEngineProfile* m_profile = nullptr;
    QWebEnginePage* m_page = nullptr;
    QWebEngineView* m_view = nullptr;
    int m_pageLoaded = 0;
    bool m_ended = false;
    std::function<void()> m_notStoredNotice;
};
