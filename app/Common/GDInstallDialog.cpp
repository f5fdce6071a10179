#include "Common/GDInstallDialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "Common/CloudDrive.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr int kTemplate = 434;

bool OpenInDesktop(const QString& address) {
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

}  // namespace

CGDInstallDialog::CGDInstallDialog(QWidget* parent)
    : CKavelDialog(kTemplate, parent),
      m_opener(OpenInDesktop),
      m_prompt(MakeDialogText(this, "prompt")),
      m_yes(new QPushButton(QCoreApplication::translate("Kavel", "Yes"), this)),
      m_no(new QPushButton(QCoreApplication::translate("Kavel", "No"), this)) {
    ORVI_LOG(1, kLogPrefix, "CGDInstallDialog()");
    setWindowTitle(KavelString(128));
    m_prompt->setWordWrap(true);
    MakeDialogSeparator(this)->setGeometry(0, 109, 458, 1);
    connect(m_yes, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(m_no, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

CGDInstallDialog::~CGDInstallDialog() {
    ORVI_LOG(1, kLogPrefix, "~CGDInstallDialog()");
}

void CGDInstallDialog::Prepare() {
    setFixedSize(458, 158);
    m_prompt->setGeometry(86, 23, 300, 60);
    m_yes->setGeometry(264, 118, 86, 26);
    m_no->setGeometry(358, 118, 86, 26);
    const QString first =
        m_importMode
            ? QCoreApplication::translate("Kavel",
                                          "To import notes from Google Drive, you need to install "
                                          "Google Drive on your computer.")
            : QCoreApplication::translate("Kavel",
                                          "To export notes into Google Drive, you need to install "
                                          "Google Drive on your computer.");
    if (!CloudDrive::IsOpenableAddress(m_address)) {
        // No page to offer: the prompt says which setting names it, and only closes.
        m_prompt->setText(first + QStringLiteral("\n\n") +
                          QCoreApplication::translate(
                              "Kavel",
                              "No web page is set for it: set CloudDrive/WebAddress in the "
                              "settings to its https address."));
        m_yes->hide();
        m_no->setText(KavelString(59448));
        return;
    }
    m_yes->show();
    m_no->setText(QCoreApplication::translate("Kavel", "No"));
    m_prompt->setText(first + QStringLiteral("\n\n") +
                      QCoreApplication::translate("Kavel", "Do you want to go to") +
                      QLatin1Char(' ') + m_address + QLatin1Char('?'));
}

void CGDInstallDialog::OnBnClickedOk() {
    ORVI_LOG(1, kLogPrefix, "OnBnClickedOk()");
    if (CloudDrive::IsOpenableAddress(m_address) && m_opener) m_opener(m_address);
    done(IDOK);
}
