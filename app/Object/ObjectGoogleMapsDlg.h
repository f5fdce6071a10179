#pragma once

// The map dialog: the map view over its whole client area, the dark strip along its bottom and
// the capture overlay on top. Search moves the map to a place; Capture writes the rectangle's
// part of the map picture to a 24-bit bitmap in the map cache folder and asks the map for the
// place's coordinates and address; the dialog ends with IDOK once they arrive. After a retake it
// opens with the previous rectangle and the previous place as the map's fallback centre.

#include <QPointer>
#include <QString>

#include "Common/KavelDialog.h"
#include "Object/MapPage.h"
#include "Object/MapPage/MapCaptureFrame.h"
#include "Object/ObjectGoogleCaptureDlg.h"
#include "Object/ObjectGoogleMapsButtonDlg.h"
#include "Object/ObjectGoogleMapsView.h"

class CObjectGoogleMapsDlg : public CKavelDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 3533;
    static constexpr int kClientWidth = 684;
    static constexpr int kClientHeight = 738;

    explicit CObjectGoogleMapsDlg(QWidget* parent = nullptr);
    ~CObjectGoogleMapsDlg() override;

    // Empties the map cache folder of its files (no link followed, sub-folders kept), or makes
    // it; false when it could not be made.
    static bool MakeCacheFolder();

    QString GetImagePath() const { return m_imagePath; }
    QString GetLatLng() const { return m_position; }
    QString GetAddress() const { return m_address; }
    bool m_bRetake = false;

    MapPage* GetPage() const { return m_page; }
    CObjectGoogleMapsView* GetView() const { return m_view; }
    CObjectGoogleCaptureDlg* GetOverlay() const { return m_overlay; }
    CObjectGoogleMapsButtonDlg* GetStrip() const { return m_strip; }

    void OnSearch(const QString& text);
    void OnCapture();
    void EnableWindows(bool enable);
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Open();

    QString m_imagePath;
    QString m_address;
    QString m_position;
    MapRect m_savedRect{};
    QPointer<MapPage> m_page;
    QPointer<CObjectGoogleMapsView> m_view;
    QPointer<CObjectGoogleCaptureDlg> m_overlay;
    QPointer<CObjectGoogleMapsButtonDlg> m_strip;
};
