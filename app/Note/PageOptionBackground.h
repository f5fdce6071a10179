#pragma once

// The modal "Background" dialog: the page's background picture (built-in, extra, the user's own
// and downloaded pictures) and pattern, chosen from two tabs of thumbnails. Every choice is sent
// to the editor at once as a preview (1257 or 1256 with the path, then 1213); the editor keeps or
// undoes it by the dialog's answer. "+" adds a picture of the user's own, cropped in the
// own-picture dialog and saved into the own-picture folder of the note's orientation.

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "Common/KavelDialog.h"
#include "Note/PageOptionDialogs.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QTabBar;

// One downloaded background package: its thumbnail and full picture.
struct PageBackgroundDownload {
    QString thumbnail;
    QString picture;
    bool landscape = false;
};

// Where the dialog finds its pictures.
struct PageBackgroundPlaces {
    // The program's Template folder (read-only assets).
    QString templateFolder;
    // The own-picture folders of portrait and landscape notes, in the user's data.
    QString ownFolderPortrait;
    QString ownFolderLandscape;
    // The downloaded packages, in the application's order.
    std::vector<PageBackgroundDownload> downloads;

    QString OwnFolder(bool landscape) const {
        return landscape ? ownFolderLandscape : ownFolderPortrait;
    }
    // The program's Template folder and the own-picture folders under
    // $XDG_DATA_HOME/Kavel/Template/background; no downloads.
    static PageBackgroundPlaces Installed();
};

// The picture list: thumbnails and their full pictures side by side; the downloaded pictures
// end it.
struct PageBackgroundList {
    QStringList thumbnails;
    QStringList pictures;
    int downloaded = 0;
};

namespace PageOptionBackgroundFiles {
// A folder's listing stops after this many files: each thumbnail holds 132 x 132 pixels.
constexpr int kMaxFolderFiles = 1000;
// The plain files of a folder (links followed, dangling ones left out), as full paths in
// ascending order of file name, the first kMaxFolderFiles of them; empty for a missing folder.
QStringList ListPlainFiles(const QString& folder);
// A picture from outside: null when it cannot be read, has a side of 0 or over 16,384 pixels.
QImage ReadPicture(const QString& path);
// The template background's file name for a template name and orientation; "" for none.
QString TemplateBackgroundName(const QString& templateName, bool landscape);
// The picture list of a note of the orientation. With a template background, thumbnail_00
// shows templateThumbnail and stands for templatePicture.
PageBackgroundList BuildList(const PageBackgroundPlaces& places, bool landscape,
                             const QString& templateThumbnail, const QString& templatePicture);
// The part of a path after its last "/".
QString FileNameOf(const QString& path);
}  // namespace PageOptionBackgroundFiles

// Picks a picture file for "+": "" when the user cancels.
class IPictureFileChooser {
public:
    virtual ~IPictureFileChooser() = default;
    virtual QString ChoosePicture(QWidget* parent, const QString& filter,
                                  const QString& folder) = 0;
};

// The system's file-open dialog.
class CPictureFileDialogChooser : public IPictureFileChooser {
public:
    QString ChoosePicture(QWidget* parent, const QString& filter, const QString& folder) override;
};

class CPageOptionBackground : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kDialogTemplate = 610;
    static constexpr int kThumbnailSide = 132;
    static constexpr int kIconSpacing = 137;
    static constexpr int kPerRow = 4;
    static constexpr int kClientWidth = 622;
    static constexpr int kClientHeight = 490;
    enum Tab : int { kImageTab = 0, kPatternTab = 1 };
    // The own picture's file name; one a orientation.
    static constexpr const char* kOwnPictureName = "Kavel_Gallery_bg.png";

    // Choices go to editor (a null editor is sent nothing). orientation: 0 portrait,
    // 1 landscape, -1 no open note (nothing is listed). canvas: the note's page size, for the
    // own picture.
    CPageOptionBackground(QObject* editor, PageBackgroundPlaces places, int orientation,
                          QSize canvas, QWidget* parent = nullptr);
    ~CPageOptionBackground() override;

    // Before the dialog runs.
    void SetTemplateBackground(const QString& templateName);
    QString m_strCurrentPictureName;
    QString m_strCurrentPatternName;
    void SetFileChooser(IPictureFileChooser* chooser) { m_chooser = chooser; }
    // Runs the own-picture dialog on a loaded picture; true when it saved one. By default
    // CPageOptionBackgroundAddImage.
    std::function<bool(QWidget* parent, const QImage& picture, const QString& folder, QSize canvas)>
        m_addOwnPicture;

    // Builds the lists and runs the dialog; IDCANCEL at once when a thumbnail is missing.
    int Run();

    // Results.
    bool m_bApplyToAll = false;

    // State, for the owner and tests.
    bool HasTemplateBackground() const { return m_bTemplateBackground; }
    QString GetTemplateThumbnailPath() const { return m_strTemplateThumbnail; }
    QString GetTemplatePicturePath() const { return m_strTemplatePicture; }
    const PageBackgroundList& GetPictureList() const { return m_list; }
    const QStringList& GetPatternList() const { return m_patterns; }
    int GetSelectedPicture() const { return m_nSelectedPicture; }
    int GetSelectedPattern() const { return m_nSelectedPattern; }
    QString GetCurrentPicturePath() const { return m_strCurrentPicturePath; }
    QString GetChosenPicturePath() const { return m_strChosenPicture; }
    QString GetChosenPatternPath() const { return m_strChosenPattern; }
    QListWidget* GetList() const { return m_view; }
    QTabBar* GetTabs() const { return m_tabs; }
    QCheckBox* GetApplyToAll() const { return m_applyAll; }
    QPushButton* GetInsertButton() const { return m_insert; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }

    // The handlers.
    void OnTcnSelchangePageOptionBackgroundTab(int tab);
    void OnItemClicked(int row);
    void OnBnClickedOk();
    void OnBnClickedPageOptionBackgroundInsert();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void accept() override { OnBnClickedOk(); }

private:
    bool OnInitDialog();
    // Both false after a missing file ended the dialog.
    bool getReadBackground();
    bool DrawBackgroundImage();
    bool DrawBackgroundPattern();
    void CheckBgFileName();
    void CheckPatternFileName();
    bool PreviewBackground(int index);
    bool PreviewPattern(int index);
    void SelectItem(int row);
    bool HandleKey(int key);
    // The missing-file notice, then the dialog ends as cancelled.
    void FileMissing();
    void Finish(int result);
    bool Landscape() const { return m_orientation == 1; }
    void Send(int message, const QString& path);

    QObject* m_editor;
    PageBackgroundPlaces m_places;
    int m_orientation;
    QSize m_canvas;
    IPictureFileChooser* m_chooser = nullptr;
    bool m_bTemplateBackground = false;
    int m_nSelectedPicture = -1;
    int m_nSelectedPattern = -1;
    QString m_strChosenPicture;
    QString m_strChosenPattern;
    QString m_strCurrentPicturePath;
    QString m_strCurrentPatternPath;
    QString m_strTemplateThumbnail;
    QString m_strTemplatePicture;
    PageBackgroundList m_list;
    QStringList m_patterns;
    bool m_initialised = false;
    bool m_ended = false;
    QFont m_font;
    QTabBar* m_tabs;
    QListWidget* m_view;
    QCheckBox* m_applyAll;
    QPushButton* m_insert;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// The editor's background dialog in the program: one CPageOptionBackground a run over the
// editor, with the note's orientation and page size, the installed places and the downloads
// the given source lists.
class CPageBackgroundDialogRunner : public IPageBackgroundDialog {
public:
    using DownloadSource = std::function<std::vector<PageBackgroundDownload>()>;
    explicit CPageBackgroundDialogRunner(DownloadSource downloads = {})
        : m_downloads(std::move(downloads)) {}
    PageBackgroundAnswer Run(CNoteEditView& view, const QString& picture, const QString& pattern,
                             const QString& templateUri) override;

private:
    DownloadSource m_downloads;
    CPictureFileDialogChooser m_chooser;
};
