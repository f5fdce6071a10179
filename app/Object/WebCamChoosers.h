#pragma once

// The Insert menu's choosers as the program runs them: Take picture opens the take-picture
// dialog, Record video the record-video dialog, Clip art the clip-art and shape chooser, Web
// video the web-video search dialog and Map the map dialog and its preview. The other choosers
// of the menu are not served here, so their entries stay disabled.

#include <QPointer>
#include <QString>

#include "Note/NoteUndoRedoBar.h"
#include "Object/DSWebCam.h"

class CObjectGoogleMapsDlg;

class CWebCamChoosers : public INoteInsertChoosers {
public:
    // Null backends use the system's camera; an empty folder is the camcorder cache folder.
    explicit CWebCamChoosers(WebCamBackendFactory backends = nullptr,
                             QString cacheFolder = QString());
    ~CWebCamChoosers() override;

    bool Offers(int command) const override;
    // The picture taken moves from the dialog's private file to path.
    int TakePicture(QWidget* parent, const QString& path) override;
    int RecordVideo(QWidget* parent, QString* recording) override;
    // Starts a Map command: the cache folder emptied and a new map dialog.
    void ClearMapCaptureFolder() override;
    int RunMap(QWidget* parent, bool reopen, QString* picture, QString* geo,
               QString* address) override;
    int RunMapPreview(QWidget* parent, const QString& picture) override;
    int RunWebVideoList(QWidget* parent, QString* videoId, QString* thumbnail) override;
    int RunClipArt(QWidget* parent, QString* path, int* itemId, int* tab) override;

private:
    WebCamBackendFactory m_backends;
    QString m_cacheFolder;
    // The map dialog of the current Map command, shown again after a retake.
    QPointer<CObjectGoogleMapsDlg> m_map;
};
