#pragma once

// What the object manager of a note's editor tells the editor's windows: the interfaces the
// editor view, the panel connector, the object panel manager and the insertion progress bar
// implement. The manager keeps one pointer of each and never deletes them.

#include <QString>

#include "orvi/Geometry.h"

namespace Orvi {
class List;
}

namespace ControlCore {

class ObjectManager;

namespace ObjectListener {

// Object events (ObjectManager::notifyObjectEvent).
inline constexpr int kObjectEventControlCreated = 1;
inline constexpr int kObjectEventControlClosed = 2;
// The page refused a new object at its limit; the data points to an int holding the limit.
inline constexpr int kObjectEventPageLimit = 256;

class ObjectEventInterface {
public:
    virtual void onObjectEvent(int code, int argument, void* data) = 0;
    virtual ~ObjectEventInterface() = default;
};

// The editor's client rectangle on the screen.
class OnScreenRectListener {
public:
    virtual Orvi::Rect getScreenRect() = 0;
    virtual ~OnScreenRectListener() = default;
};

// Empties the system clipboard.
class OnClearClipboardListener {
public:
    virtual void clearClipboard() = 0;
    virtual ~OnClearClipboardListener() = default;
};

// Progress of a multi-image insertion, in percent, after each picture; on the UI thread.
class OnProgressUpdate {
public:
    virtual void onProgressUpdate(int percent) = 0;
    virtual ~OnProgressUpdate() = default;
};

class OnPlayVideo {
public:
    virtual void onPlayVideo(const QString& filePath, int x, int y, int width, int height) = 0;
    virtual ~OnPlayVideo() = default;
};

class OnPlayYoutube {
public:
    virtual void onPlayYoutube(const QString& videoId, int x, int y, int width, int height) = 0;
    virtual ~OnPlayYoutube() = default;
};

// The editor's panel connector. showObjectPanel gets a list of int* type values and a list of
// RectF* rectangles (both the caller's) and answers whether a panel is shown.
class PanelUiInterface {
public:
    virtual bool showObjectPanel(Orvi::List* typeList, Orvi::List* relativeRectList, int pressType,
                                 ObjectManager* objectManager) = 0;
    virtual void closeObjectPanel() = 0;
    // Forgets what the connector was playing.
    virtual void resetPlayState() = 0;
    virtual ~PanelUiInterface() = default;
};

// The object panel manager's gate on its active panel.
class ObjectPanelGate {
public:
    virtual void onClearPanel(bool forceClose) = 0;
    virtual void onFitPanel() = 0;
    // The second fitting of the active panel, the one the manager's fitPanel asks for.
    virtual void onFitPanel2() = 0;
    virtual ~ObjectPanelGate() = default;
};

class OnContextMenuVisible {
public:
    virtual void onContextMenuVisible(bool visible) = 0;
    virtual ~OnContextMenuVisible() = default;
};

}  // namespace ObjectListener
}  // namespace ControlCore
