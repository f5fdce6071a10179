#pragma once

// The prompt shown when the cloud drive's client is missing: it names the service's web page and
// asks whether to go there. Yes opens the page in the desktop's handler, only over https. Without
// an https page it says which setting names it and offers only Close.

#include <QString>

#include "Common/KavelDialog.h"

class QLabel;
class QPushButton;

class CGDInstallDialog : public CKavelDialog {
    Q_OBJECT

public:
    // The handler the page is given to (the desktop's by default).
    using UrlOpener = bool (*)(const QString& address);

    explicit CGDInstallDialog(QWidget* parent = nullptr);
    ~CGDInstallDialog() override;

    void SetImportMode(bool importMode) { m_importMode = importMode; }
    void SetWebAddress(const QString& address) { m_address = address; }
    void SetUrlOpener(UrlOpener opener) { m_opener = opener; }

    // Lays out the controls and the prompt for the mode.
    void Prepare();

    QLabel* GetPrompt() const { return m_prompt; }
    QPushButton* GetYesButton() const { return m_yes; }
    QPushButton* GetNoButton() const { return m_no; }

private:
    void OnBnClickedOk();

    bool m_importMode = false;
    QString m_address;
    UrlOpener m_opener;
    QLabel* m_prompt;
    QPushButton* m_yes;
    QPushButton* m_no;
};
