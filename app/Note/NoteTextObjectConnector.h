#pragma once

// What the text form asks of the active note's object panel connector while a text box is
// selected as an object: its font, size, style, alignment and colours, the box's fill and
// outline, and its order. The program installs how the active note's connector is found; without
// that there is none, and the form skips what needs it. Colours are ARGB.

#include <QString>
#include <functional>

class INoteTextObjectConnector {
public:
    virtual ~INoteTextObjectConnector() = default;
    virtual void setFontName(const QString& name) = 0;
    virtual void setFontSize(float size) = 0;
    virtual void setFontStyle(int bit, bool on) = 0;
    virtual void setFontAlign(int align) = 0;
    virtual void setFontColor(int argb) = 0;
    virtual void setFillColor(int argb) = 0;
    virtual void setLineColor(int argb) = 0;
    virtual int getLineColor() = 0;
    virtual void setLineSize(int size) = 0;
    virtual int getLineSize() = 0;
    virtual void setBringToFront() = 0;
    virtual void setSendToBack() = 0;
};

class CNoteTextObjectConnector {
public:
    using Lookup = std::function<INoteTextObjectConnector*()>;
    // Replaces the lookup; an empty one answers null.
    static void SetLookup(Lookup lookup);
    // The active note's connector, looked up anew; null without one.
    static INoteTextObjectConnector* Get();
};
