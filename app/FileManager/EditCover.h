#pragma once

// The edit-cover dialog: gives one note a new cover from one of four sources, chosen with four
// radio buttons: a picture file cut in a crop view (Existing Files), a cover of the default cover
// list (Presets), any catalogue cover (All Covers), or a page of the note cut in a second crop
// view (Note Pages). OK writes the chosen picture into the dialog's own folder (made under the
// SetCover folder, mode 0700, removed with the dialog), stores it in the note through
// setCoverImage, and has the library redraw the note's tile. A cover that cannot be changed is
// told to the user and the library is left alone.
//
// The opener sets the password of a locked note before showing the dialog; the dialog lays
// itself out when first shown (or when OnInitDialog is called).

#include <QImage>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "Common/KavelDialog.h"

class CCutImageDlg;
class CEditCoverListCtrl;
class CEditCoverPresetsListCtrl;
class CEditCoverThumbListCtrl;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The search results' redraw of their selected row's tile after a cover change; the results
// view installs one (none: the redraw is left out).
class IEditCoverSearchRefresh {
public:
    virtual ~IEditCoverSearchRefresh() = default;
    virtual void RedrawSelectedThumbnail(QWidget* searchResultsView) = 0;
};
void SetEditCoverSearchRefresh(IEditCoverSearchRefresh* refresh);

class EditCover : public CKavelDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 322;
    enum Source : int { kExistingFiles = 0, kPresets = 1, kAllCovers = 2, kNotePages = 3 };
    static constexpr int kWidth = 652;
    static constexpr int kHeight = 391;
    static const QRect kImageFrame;  // 240, 91, 388, 225
    static const QRect kPageFrame;   // 366, 51, 263, 266
    // The cover files, by the cover type their names carry.
    static constexpr const char* kUserCoverName = "2_TempUserMakingCover.png";
    static constexpr const char* kTransparentCoverName = "4_thumbnail_transparency_cover_empty.png";

    // Browse's file dialog: the chosen file, or "" when the user cancels. Tests replace it.
    using FileChooser = std::function<QString(QWidget* parent, const QString& folder)>;
    // Tells the user a failure (tests replace it).
    using FailureNotice = std::function<void(const QString& message)>;

    explicit EditCover(const QString& notePath, QWidget* parent = nullptr);
    ~EditCover() override;

    void SetPassword(const QString& password) { m_strPassword = password; }
    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    void SetFailureNotice(FailureNotice notice) { m_notice = std::move(notice); }

    // Lays the dialog out and makes its lists; once (showing the dialog calls it).
    void OnInitDialog();
    // Shows the view of the source (0 to 3).
    void OnClickselectView(int source);
    void OnBnClickedBrowser();
    void OnBnClickedOk();
    // Loads a picture file into the first crop view; false (nothing changed) when it does not
    // load.
    bool LoadImageFile(const QString& path);
    // Loads the picture of a page that has an item into the second crop view.
    void SelectedPageThum(int pageIndex);

    // The picture's rectangle fitted into the frame keeping its aspect ratio, centred; empty for
    // a side of 0.
    static QRect FitRect(QSize picture, const QRect& frame);
    // Whether cover index i is the note's cover type t.
    static bool IsCurrentCover(int coverIndex, int coverType);

    int GetSource() const { return m_nSource; }
    bool IsImageChosen() const { return m_bImageChosen; }
    bool IsPageChosen() const { return m_bPageChosen; }
    QString GetChosenImagePath() const { return m_strChosenImagePath; }
    QString GetWorkFolder() const { return m_workFolder ? m_workFolder->path() : QString(); }
    QPushButton* GetOkButton() const { return m_ok; }
    QLineEdit* GetPathEdit() const { return m_edit; }
    QLabel* GetNoteNameLabel() const { return m_noteName; }
    CCutImageDlg* GetImageCrop() const { return m_imageCrop; }
    CCutImageDlg* GetPageCrop() const { return m_pageCrop; }
    CEditCoverListCtrl* GetAllCoversList() const { return m_allCovers; }
    CEditCoverPresetsListCtrl* GetPresetsList() const { return m_presets; }
    CEditCoverThumbListCtrl* GetPageList() const { return m_pages; }
    QRadioButton* GetRadio(int source) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void EnableOkForSource();
    // The chosen file in the work folder, or "" with nothing to write; failed set on a failure.
    QString WriteChosenCover(bool& failed);
    void RefreshLibrary();
    void Fail();

    QString m_strNotePath;
    QString m_strPassword;
    QString m_strChosenImagePath;
    int m_nSource = kExistingFiles;
    bool m_bImageChosen = false;
    bool m_bPageChosen = false;
    bool m_bCatalogueCover = false;
    bool m_bPreset = false;
    bool m_initialised = false;
    std::unique_ptr<QTemporaryDir> m_workFolder;
    FileChooser m_chooser;
    FailureNotice m_notice;

    QButtonGroup* m_radios = nullptr;
    QLabel* m_fileLabel = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_browse = nullptr;
    QLabel* m_imageFrame = nullptr;
    QLabel* m_separators[3] = {};
    QLabel* m_noteName = nullptr;
    QLabel* m_pageFrame = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    CEditCoverListCtrl* m_allCovers = nullptr;
    CEditCoverPresetsListCtrl* m_presets = nullptr;
    CEditCoverThumbListCtrl* m_pages = nullptr;
    CCutImageDlg* m_imageCrop = nullptr;
    CCutImageDlg* m_pageCrop = nullptr;
};
