#pragma once

// What the tool forms ask of the active note's object panels: the current selection's outline
// and fill (colour, outline width and its limits, and whether the selection holds a type that has
// one), the object videos' players, and the panel manager's stacking order. The object panels
// install how the active note's connector is found; without that every lookup answers null and
// the commands that need it are skipped.

#include <functional>

class INoteObjectPanelConnector {
public:
    virtual ~INoteObjectPanelConnector() = default;

    // Whether the selection holds an object of a type that has a fill, or one with an outline.
    virtual bool HasFillableType() = 0;
    virtual bool HasOutlinedType() = 0;
    // ARGB (0xAARRGGBB), or -1 when the selected objects do not share one colour.
    virtual int getFillColor() = 0;
    virtual int getLineColor() = 0;
    virtual void setFillColor(int argb) = 0;
    virtual void setLineColor(int argb) = 0;
    virtual float getLineSize() = 0;
    virtual float getMinLineSize() = 0;
    virtual float getMaxLineSize() = 0;
    virtual void setLineSize(float size) = 0;

    // Whether a video or web video of an object is playing.
    virtual bool isCheckVideoPlayState() = 0;
    // Stops and closes the video player and closes the web-video player.
    virtual void StopAndCloseVideoPlayers() = 0;

    // Whether the connector has a panel manager; the stacking order goes through it.
    virtual bool HasPanelManager() = 0;
    virtual void setBringToFront() = 0;
    virtual void setSendToBack() = 0;
};

class CNoteObjectPanelConnection {
public:
    using Lookup = std::function<INoteObjectPanelConnector*()>;
    // Replaces the lookup; an empty one makes every lookup answer null.
    static void SetConnectorLookup(Lookup lookup);
    // The active note's connector, looked up anew at every call; null without one.
    static INoteObjectPanelConnector* GetActiveConnector();
};
