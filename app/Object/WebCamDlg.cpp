/*
 * Builds the parts shared by the camera dialogs and routes their events to the derived class:
 * clicks on the push buttons go to OnOk and OnRetake, moves to PlaceButtons. The derived class
 * calls CreateWebCam first, and ShowOkRetake only while that window exists.
 */
#include "Object/WebCamDlg.h"

#include <QMoveEvent>
#include <QPushButton>
#include <QRect>
#include <utility>

#include "AppPaths/AppPaths.h"
#include "Common/SemiTRBtn.h"
#include "Object/WebCamWin.h"

CWebCamDlg::CWebCamDlg(int templateId, const QString& name, QWidget* parent,
                       WebCamBackendFactory backends)
    : CKavelDialog(templateId, parent),
      m_backends(std::move(backends)),
      m_cacheFolder(QString::fromStdString(getCamcorderCacheFolder())) {
    setObjectName(name);
    setModal(true);
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->hide();
    m_retake = new QPushButton(QStringLiteral("Retake"), this);
    m_retake->setObjectName(QStringLiteral("RetakeButton"));
    m_retake->hide();
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_retake, &QPushButton::clicked, this, [this] { OnRetake(); });
}

bool CWebCamDlg::CreateWebCam(QSize size) {
    m_webCam = new CWebCamWin(m_backends ? m_backends() : nullptr);
    // On failure the window is deleted and the pointer cleared, so a non-null m_webCam always has
    // a started camera behind it.
    if (!m_webCam->Create(this, size, QString())) {
        delete m_webCam;
        m_webCam = nullptr;
        return false;
    }
    m_devicesFound = m_webCam->GetWebCam()->GetVideoFound();
    return true;
}

CSemiTRBtn* CWebCamDlg::MakeButton(int normal, int hover, int pressed) {
    auto* button = new CSemiTRBtn(this);
    button->SetImages(normal, hover, pressed);
    // The rectangle is only a placeholder at the screen's corner.
    button->Create(QRect(0, 0, 1, 1));
    return button;
}

// The window must have its final size by now. At 399 x 305 from (0, 0), Retake lands at (311, 318)
// and OK at (223, 318).
void CWebCamDlg::ShowOkRetake(int okText, int retakeText) {
    const QRect area = m_webCam->geometry();
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    m_retake->setGeometry(right - 88, bottom + 13, 78, 23);
    m_ok->setGeometry(right - 176, bottom + 13, 78, 23);
    m_ok->setText(KavelString(okText));
    m_retake->setText(KavelString(retakeText));
    m_ok->show();
    m_retake->show();
}

void CWebCamDlg::moveEvent(QMoveEvent* event) {
    CKavelDialog::moveEvent(event);
    PlaceButtons();
}

// Goes through closeEvent so that a derived class can refuse; its closeEvent must therefore end
// with done(), not reject().
void CWebCamDlg::reject() {
    close();
}
