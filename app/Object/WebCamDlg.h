#pragma once

// What the two webcam dialogs (take picture, record video) share: the camera backends, the
// private folder their files go to, the webcam window filling the client area, the OK and Retake
// push buttons that appear under the frozen picture, and the semi-transparent buttons floating
// over the picture, placed again whenever the dialog moves.

#include <QSize>
#include <QString>

#include "Common/KavelDialog.h"
#include "Object/DSWebCam.h"

class CSemiTRBtn;
class CWebCamWin;
class QMoveEvent;
class QPushButton;

class CWebCamDlg : public CKavelDialog {
public:
    // The folder the dialog's files are written to (the camcorder cache folder by default).
    void SetCacheFolder(const QString& folder) { m_cacheFolder = folder; }

    CWebCamWin* GetWebCamWin() const { return m_webCam; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* RetakeButton() const { return m_retake; }

protected:
    CWebCamDlg(int templateId, const QString& name, QWidget* parent, WebCamBackendFactory backends);

    // Makes the webcam window of the given size and notes how many cameras it found; false (and
    // no window) when the camera cannot start.
    bool CreateWebCam(QSize size);
    // A floating button with its three images, placed later by PlaceButtons().
    CSemiTRBtn* MakeButton(int normal, int hover, int pressed);
    // Shows OK and Retake with their texts, right-aligned just under the webcam window.
    void ShowOkRetake(int okText, int retakeText);

    // Moves the floating buttons to their places over the dialog.
    virtual void PlaceButtons() = 0;
    virtual void OnOk() = 0;
    virtual void OnRetake() = 0;

    void moveEvent(QMoveEvent* event) override;
    void reject() override;

    WebCamBackendFactory m_backends;
    QString m_cacheFolder;
    CWebCamWin* m_webCam = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_retake = nullptr;
    int m_devicesFound = 0;
};
