#pragma once

// The weekly update check of start-up, its dialog, and the program's URL encoding. The maker's
// server answers a GET of the check address with 404 when a newer version exists; the user may
// then open the download page, which ends the start-up.

#include <QByteArray>
#include <QString>
#include <functional>

#include "Common/KavelDialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSettings;

// Where the time of a "do not show for 7 days" lives (seconds since 1970; 0 or missing: due).
constexpr const char* kUpdateTimeCheckKey = "Settings/UpdateTimeCheck";
constexpr qint64 kUpdateCheckInterval = 604800;  // seconds: 7 days

// Whether a check is due at now (seconds since 1970). A stored time more than the interval
// ago, or one in the future (a clock once set ahead), is reset to 0 and the check is due.
bool IsUpdateCheckDue(QSettings& settings, qint64 now);

// The limits of the check's request: connecting, and the whole exchange.
struct UpdateRequestLimits {
    long connectMs = 5000;
    long totalMs = 10000;
};

// Whether the address may be asked: an https address, or plain http to 127.0.0.1.
bool IsUpdateAddressValid(const QString& address);
// True only when the server answers a GET of the address with status 404. Redirects are not
// followed, the body is not read, certificates are verified; any failure gives false.
bool IsUpdateUrlMissing(const QString& address, const UpdateRequestLimits& limits = {});

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
QByteArray WideToUtf8(const QString& text);
// Digits and ASCII letters as they are, every other byte as "%XX" (upper-case hexadecimal).
QByteArray PercentEncodeBytes(const QByteArray& text);
// WideToUtf8, then PercentEncodeBytes.
QByteArray UrlEncode(const QString& text);

// "A new version of Kavel is available." with "Update" and "Cancel" and a tick-box that silences
// the question for seven days (it stores now under kUpdateTimeCheckKey). "Update" opens the
// download page.
class CUpdateDlg : public CKavelDialog {
    Q_OBJECT

public:
    CUpdateDlg(QSettings& settings, const QString& downloadPage, qint64 now,
               QWidget* parent = nullptr);

    QLabel* GetTextLabel() const { return m_text; }
    QCheckBox* GetCheckBox() const { return m_check; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }

    // Escape and the close box: as "Cancel".
    void reject() override;

private:
    void OnOK();
    void OnCancel();
    void RememberWhenTicked();

    QSettings& m_settings;
    QString m_downloadPage;
    qint64 m_now;
    QLabel* m_text;
    QCheckBox* m_check;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// What the start-up's check works from.
struct UpdateCheckInput {
    bool autoCheck = true;  // the setting AutoCheckForUpdate
    QString checkAddress;   // empty: no check
    QString downloadPage;   // opened by "Update"
    qint64 now = 0;         // seconds since 1970
    bool online = true;     // the system reports a connection
    UpdateRequestLimits limits;
    // Runs the dialog and returns its result (default: modally).
    std::function<int(CUpdateDlg&)> runDialog;
};

// The start-up's check: 0 when the user chose "Update" (start-up ends), 1 otherwise.
int RunUpdateCheck(QSettings& settings, const UpdateCheckInput& input);
