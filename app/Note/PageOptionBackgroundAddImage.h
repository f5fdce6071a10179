#pragma once

// The modal "Add Image" dialog: the user's picture, fitted to 800 x 600, under the crop
// window; OK (or a double click inside the crop frame) saves the framed part, stretched to the
// note's page size, as the one own background picture of the note's orientation. A failed save
// keeps the dialog open and the previous picture as it was.

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include "Common/KavelDialog.h"

class CCutImageDlg;
class QPushButton;

class CPageOptionBackgroundAddImage : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kDialogTemplate = 611;
    static constexpr int kFitWidth = 800;
    static constexpr int kFitHeight = 600;
    static constexpr int kClientWidth = 825;
    static constexpr int kClientHeight = 701;
    static constexpr int kSeparatorY = 640;
    static constexpr const char* kFileName = "Kavel_Gallery_bg.png";

    // The picture stays the caller's; folder is the own-picture folder of the note's
    // orientation, canvas the note's page size.
    CPageOptionBackgroundAddImage(const QImage* picture, QString folder, QSize canvas,
                                  QWidget* parent = nullptr);
    ~CPageOptionBackgroundAddImage() override;

    // Lays the dialog out; false when there is nothing to crop.
    bool OnInitDialog();
    // Initialises and runs; IDCANCEL at once when initialisation fails.
    int Run();
    // Saves the crop; true and ends with IDOK when it was written.
    bool GetCutImg();

    CCutImageDlg* GetCropWindow() const { return m_crop; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    bool OkIsCurrent() const { return m_okCurrent; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { done(IDCANCEL); }
    void accept() override { GetCutImg(); }

private:
    bool HandleKey(int key);

    bool m_cancelCurrent = false;
    bool m_okCurrent = true;
    bool m_initialised = false;
    bool m_initFailed = false;
    QFont m_font;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    const QImage* m_picture;
    QString m_folder;
    QSize m_canvas;
    CCutImageDlg* m_crop = nullptr;
};
