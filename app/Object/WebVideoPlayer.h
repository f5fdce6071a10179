#pragma once

// The window that plays a web-video object over the object on the canvas. The panel connector
// makes it through the maker the program installs (the web view lives in a library of its own,
// which only the program links); without a maker no web video plays. The connector owns the
// window, makes it a child of the canvas view through OnInitDialog and deletes it.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "orvi/Export.h"

namespace ControlCore {
class ObjectPanelManager;
}

// Exported: the program's web-page plug-in makes its player from the program's base.
class ORVI_EXPORT CObjectWebVideoPlayer : public QWidget {
    Q_OBJECT

public:
    using Maker = std::function<std::unique_ptr<CObjectWebVideoPlayer>()>;

    explicit CObjectWebVideoPlayer(QWidget* parent = nullptr);
    ~CObjectWebVideoPlayer() override;

    // The note's panel layer (not owned).
    virtual void setPanelManger(ControlCore::ObjectPanelManager* panelManager) = 0;
    // The video id, the position in the canvas view and the window's size.
    virtual void setItem(const QString& videoId, int x, int y, int width, int height) = 0;
    // Becomes a child of the canvas view at the stored position, takes the panel's style and
    // hides its menu, and starts the video (an id refused as a web-video id shows a blank page).
    virtual void OnInitDialog(QWidget* canvasView) = 0;
    // Hides the window and puts the panel style back to 0; the object's panel stays.
    virtual void ClosePlayer() = 0;

    // Replaces the program's maker; an empty one makes Make answer null.
    static void SetMaker(Maker maker);
    static std::unique_ptr<CObjectWebVideoPlayer> Make();

signals:
    // The page could not be shown (its render process ended abnormally).
    void playbackFailed();
};
