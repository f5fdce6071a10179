#pragma once

// Shows a map capture before it is inserted: OK (IDOK) inserts it, Retake (IDCANCEL) shows the
// map dialog again, closing the window ends with 8. A picture over 679 pixels is fitted into
// 680, centred on the band under the title.

#include <QString>

#include "Common/KavelDialog.h"

class QPushButton;

class CObjectGoogleMapsCapturePreviewDlg : public CKavelDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 3551;
    static constexpr int kClosed = 8;
    static constexpr int kClientWidth = 683;
    static constexpr int kClientHeight = 695;

    explicit CObjectGoogleMapsCapturePreviewDlg(QWidget* parent = nullptr);

    void SetImagePath(const QString& path) { m_path = path; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetRetakeButton() const { return m_retake; }
    // Where the picture is drawn (empty when the file does not load).
    QRect PictureRect() const;
    // Escape and the close box.
    void reject() override { done(kClosed); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    QPushButton* m_ok = nullptr;
    QPushButton* m_retake = nullptr;
};
