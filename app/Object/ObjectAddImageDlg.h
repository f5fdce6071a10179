#pragma once

// The modal "Add Image" dialog of the clip-art chooser: the user's picture, fitted to 800 x 600,
// under the crop window; OK (or a double click inside the crop frame) saves the framed part as
// a PNG named after the local time into the user clip-art folder and ends with IDOK. A second
// crop saved within the same second gets "_1", "_2", ... after the time, and a file is never
// overwritten. A failed save keeps the dialog open.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>

#include "Common/KavelDialog.h"

class CCutImageDlg;
class QPushButton;

class CObjectAddImageDlg : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kDialogTemplate = 435;
    static constexpr int kFitWidth = 800;
    static constexpr int kFitHeight = 600;
    static constexpr int kWidth = 838;
    static constexpr int kHeight = 719;
    static constexpr int kSeparatorY = 640;
    using Clock = std::function<QDateTime()>;

    explicit CObjectAddImageDlg(QWidget* parent = nullptr);
    ~CObjectAddImageDlg() override;

    // The picture stays the caller's; it is scaled in place when the dialog starts.
    void setCImage(QImage* picture) { m_picture = picture; }
    // The folder the crop goes to (the user clip-art folder unless set) and the clock naming it.
    void SetFolder(const QString& folder) { m_folder = folder; }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // Lays the dialog out; false when there is no picture that can be fitted.
    bool OnInitDialog();
    // Initialises and runs; IDCANCEL at once when initialisation fails.
    int Run();
    // Saves the crop under a new name; true and ends with IDOK when it was written.
    bool SaveCrop();
    // The last file written, empty before.
    const QString& SavedPath() const { return m_saved; }

    CCutImageDlg* GetCropWindow() const { return m_crop; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override { done(IDCANCEL); }
    void accept() override { SaveCrop(); }

private:
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QImage* m_picture = nullptr;
    CCutImageDlg* m_crop = nullptr;
    QString m_folder;
    QString m_saved;
    Clock m_clock;
    bool m_initialised = false;
    bool m_initFailed = false;
};
