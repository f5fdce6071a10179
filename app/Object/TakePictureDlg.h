#pragma once

// The take-picture dialog: the live webcam picture with a zoom control (in, out and a knob on
// its track) and a shutter; after the shot the frozen picture with OK and Retake. OK writes the
// picture as a new bitmap file in the camcorder's private folder and ends the dialog with IDOK
// only when that file was written; its path is then GetPicturePath(). The dialog ends with -1
// when there is no camera or the camera goes away.

#include <QString>
#include <memory>

#include "Object/WebCamDlg.h"

class CSemiTRBtn;
class CWebCamWin;
class QPushButton;

class CTakePictureDlg : public CWebCamDlg {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 3538;
    static constexpr int kRetakeId = 1044;
    static constexpr int kMaxZoomLevel = 6;

    explicit CTakePictureDlg(QWidget* parent = nullptr, WebCamBackendFactory backends = nullptr);
    ~CTakePictureDlg() override;

    // Runs the dialog: IDOK with the picture written, IDCANCEL, or -1 without a camera.
    int DoModal();
    QString GetPicturePath() const { return m_picturePath; }

    int GetZoomLevel() const { return m_zoomLevel; }
    CSemiTRBtn* ZoomInButton() const { return m_zoomIn; }
    CSemiTRBtn* ZoomTrack() const { return m_zoomTrack; }
    CSemiTRBtn* ZoomKnob() const { return m_zoomKnob; }
    CSemiTRBtn* ZoomOutButton() const { return m_zoomOut; }
    CSemiTRBtn* BottomBar() const { return m_bottomBar; }
    CSemiTRBtn* ShutterButton() const { return m_shutter; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool OnInitDialog();
    void EndWebCam();
    void PlaceButtons() override;
    void ShowSixButtons(bool show);
    void OnButton(intptr_t button);
    void OnShutter();
    void OnOk() override;
    void OnRetake() override;
    void Zoom(int step);
    void OnDevicesChanged();

    QString m_picturePath;
    CSemiTRBtn* m_zoomIn = nullptr;
    CSemiTRBtn* m_zoomTrack = nullptr;
    CSemiTRBtn* m_zoomKnob = nullptr;
    CSemiTRBtn* m_zoomOut = nullptr;
    CSemiTRBtn* m_bottomBar = nullptr;
    CSemiTRBtn* m_shutter = nullptr;
    int m_zoomLevel = 0;
};
