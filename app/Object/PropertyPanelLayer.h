#pragma once

// What the property window asks of the panel layer: the fill, line, border, picture frame,
// sketch effect, size and text operations of the selection's panel. The program's form forwards
// each to the note's panel manager; tests give a recording stand-in.

#include <QString>
#include <memory>

namespace Orvi {
class Bitmap;
class List;
}  // namespace Orvi

namespace ControlCore {
class ObjectPanelManager;
}

class IObjectPropertyPanelLayer {
public:
    virtual ~IObjectPropertyPanelLayer() = default;

    // The panel manager behind the layer; null for a stand-in.
    virtual ControlCore::ObjectPanelManager* panelManager() const = 0;
    virtual void hideObjectPanel() = 0;

    // ---- Text boxes
    virtual void setTextFontName(const QString& font) = 0;
    // False, out unchanged, when the selection has no font name.
    virtual bool getTextFontName(QString& out) = 0;
    // The program's font names; null while they are not loaded.
    virtual Orvi::List* getFontList() const = 0;
    virtual void setTextSize(float size) = 0;
    virtual float getTextSize() = 0;
    virtual void setTextColor(int argb) = 0;
    virtual void setTextStyle(int style, bool on) = 0;
    virtual int getTextStyle() = 0;
    virtual void setTextLineSpacing(float spacing, int mode) = 0;
    virtual float getTextLineSpacing() = 0;
    virtual int getTextLineSpacingMode() = 0;
    virtual void setTextAlign(int align) = 0;

    // ---- Fill and lines (line sizes in the thickness scale)
    virtual void setFill(int argb) = 0;
    virtual unsigned getFill() = 0;
    virtual void setLineColor(int argb) = 0;
    virtual void setLineSize(int size) = 0;
    virtual int getLineSize() = 0;
    virtual int getMinLineSize() = 0;
    virtual int getMaxLineSize() = 0;

    // ---- Borders and picture frames
    virtual void setBorderNone() = 0;
    virtual void setBorderColor(int argb) = 0;
    virtual int getBorderColor() = 0;
    virtual void setBorderWidth(float width) = 0;
    virtual float getBorderWidth() = 0;
    // 1 a plain border, 4 a picture frame, anything else none.
    virtual int getBorderType() = 0;
    // Loads the frame picture at the path and frames the selection with it: the stretchable
    // part (left, top, right, bottom of the picture), the preset index and the content inset.
    // A picture that does not load changes nothing.
    virtual void setImageBorder(const QString& path, int index, int stretchLeft, int stretchTop,
                                int stretchRight, int stretchBottom, float insetLeft,
                                float insetTop, float insetRight, float insetBottom) = 0;

    // ---- Sketch effect
    virtual void setSketchEffect(int type, int level) = 0;
    // A new preview the caller frees; null without a panel that filters.
    virtual Orvi::Bitmap* getSketchEffect(Orvi::Bitmap* source, int type, int level) = 0;
    // The source copy a preview worker filters; null while none is published. Any thread.
    virtual std::shared_ptr<const Orvi::Bitmap> getSketchPreviewSource() const = 0;

    // ---- Size (page units)
    virtual void setObjectRect(float width, float height) = 0;
    virtual float getObjectWidth() = 0;
    virtual float getObjectHeight() = 0;
    virtual void setKeepRatio(bool keep) = 0;
    virtual bool getKeepRatio() = 0;
};

// The layer over a note's panel manager (not owned; null gives a layer that does nothing and
// answers every getter as absent).
std::unique_ptr<IObjectPropertyPanelLayer> MakeObjectPropertyPanelLayer(
    ControlCore::ObjectPanelManager* manager);
