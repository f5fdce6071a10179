#pragma once

// The modal chooser of Insert > Clip art: a "Clip art" tab listing the user's own pictures
// (files below the user clip-art folder, the last by name first) and then the 96 built-in
// pictures, with a "+" button that cuts a new user picture from a file and a delete box on a
// selected user picture; and a "Shape" tab listing the 82 built-in shapes. After IDOK the
// caller reads the chosen path, its id (a built-in picture's or shape's resource id, 0 for a
// user picture) and the tab. Each tab keeps its own selection.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "Common/KavelDialog.h"

class CObjectThumbnailListCtrl;
class QPushButton;
class QTabBar;
class QWidget;

// One picture of the user clip-art folder and its thumbnail (white where it cannot be read).
struct CObjectReadClipArtData {
    QString path;
    QImage thumbnail;
};

class CObjectClipartShapeSelectDlg : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kDialogTemplate = 407;
    static constexpr int kNoItem = 0xFFFF;
    static constexpr int kThumbnailSide = 78;
    // Bounds of the user clip-art listing.
    static constexpr int kMaxUserFiles = 1000;
    static constexpr int kMaxUserDepth = 8;

    // Asks for a picture file to cut a user picture from; empty when cancelled.
    using FileChooser = std::function<QString(QWidget* parent)>;
    // Runs the crop dialog on the picture; IDOK when a user picture was saved.
    using CropRunner = std::function<int(QWidget* parent, QImage& picture)>;
    // Tells the user a chosen file is no picture it can read.
    using Unsupported = std::function<void(QWidget* parent)>;

    explicit CObjectClipartShapeSelectDlg(QWidget* parent = nullptr);
    ~CObjectClipartShapeSelectDlg() override;

    // The user clip-art folder (the program's unless set), before the dialog starts.
    void SetUserFolder(const QString& folder) { m_userFolder = folder; }
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void SetCropRunner(CropRunner runner) { m_runCrop = std::move(runner); }
    void SetUnsupported(Unsupported notice) { m_unsupported = std::move(notice); }

    // Lays the dialog out and fills both tabs; DoModal does it first.
    void OnInitDialog();

    QString getSelectMainStr() const;
    int getSelectMainID() const;
    int getCurrentTabNumber() const;

    // The chooser's parts, for its owner's keyboard handling and for tests.
    CObjectThumbnailListCtrl* ClipArtList() const { return m_lists[0]; }
    CObjectThumbnailListCtrl* ShapeList() const { return m_lists[1]; }
    QTabBar* TabBar() const { return m_tabBar; }
    QWidget* TabArea() const { return m_tabArea; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    const QStringList& ClipArtPaths() const { return m_clipArtPaths; }
    int UserPictureCount() const { return static_cast<int>(m_userClipArt.size()); }
    int Selection(int tab) const { return m_selection[tab == 0 ? 0 : 1]; }

    // The "+" button: choose a file, crop it, list the crop.
    void OnAddImage();
    // The tabs' reports (the list's messages).
    void OnListMessage(int tab, int message, int wParam);
    void OnOk();
    void SelectTab(int tab);

    // The user clip-art files below the folder: regular files only, links not followed, at most
    // kMaxUserFiles files and kMaxUserDepth levels, each folder in name order. False when the
    // folder cannot be listed.
    static bool ListUserClipArt(const QString& folder, QStringList& files);
    // A user picture's thumbnail: read at 78 x 78 within the picture bounds, on white.
    static QImage ReadThumbnail(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { done(IDCANCEL); }
    void accept() override { OnOk(); }

private:
    void FillClipArtTab();
    void FillShapeTab();
    void ComputeResult();
    void DeleteUserPicture(int index);
    // Where Tab moves the focus from the widget; null for the dialog's default order.
    QWidget* TabTarget(QObject* focus) const;

    QTabBar* m_tabBar;
    QWidget* m_tabArea;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_add;
    CObjectThumbnailListCtrl* m_lists[2] = {};
    QList<CObjectReadClipArtData> m_userClipArt;
    QStringList m_clipArtPaths;
    QString m_userFolder;
    QString m_strSelectThumb;
    int m_nSelectThumID = 0;
    int m_nTab = 0;
    int m_selection[2] = {-1, -1};
    bool m_initialised = false;
    FileChooser m_chooseFile;
    CropRunner m_runCrop;
    Unsupported m_unsupported;
};
