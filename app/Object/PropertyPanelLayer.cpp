/*
 * Hands each request of the property window on to a panel manager that may be null, adding no
 * state of its own beyond that pointer. A call goes straight through, and its answer comes back
 * unchanged. Without a manager, setters fall through and getters give a fixed fallback, so callers
 * need no null check of their own. The picture frame setter does more than forward: it loads a
 * bitmap from a path, lends it to the manager and frees it again.
 */
#include "Object/PropertyPanelLayer.h"

#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "orvi/Geometry.h"

namespace {

// Forwards to the note's panel manager; without one every setter does nothing and every getter
// answers as the panel manager does without a panel.
class CPanelManagerLayer final : public IObjectPropertyPanelLayer {
public:
    // The raw pointer is kept without ownership, so the manager has to outlive the layer;
    // destroying the layer leaves the manager alone.
    explicit CPanelManagerLayer(ControlCore::ObjectPanelManager* manager) : m(manager) {}

    ControlCore::ObjectPanelManager* panelManager() const override { return m; }
    void hideObjectPanel() override {
        if (m) m->hideObjectPanel();
    }

    void setTextFontName(const QString& font) override {
        if (m) m->setTextFontName(font);
    }
    // The short circuit leaves out untouched when there is no manager, so a caller may preset it.
    bool getTextFontName(QString& out) override { return m && m->getTextFontName(out); }
    Orvi::List* getFontList() const override { return m ? m->getFontList() : nullptr; }
    void setTextSize(float size) override {
        if (m) m->setTextSize(size);
    }
    // -1 stands for "no value" here, as it does for the style, spacing and line size getters
    // below.
    float getTextSize() override { return m ? m->getTextSize() : -1.0f; }
    void setTextColor(int argb) override {
        if (m) m->setTextColor(argb);
    }
    void setTextStyle(int style, bool on) override {
        if (m) m->setTextStyle(style, on);
    }
    int getTextStyle() override { return m ? m->getTextStyle() : -1; }
    void setTextLineSpacing(float spacing, int mode) override {
        if (m) m->setTextLineSpacing(spacing, mode);
    }
    float getTextLineSpacing() override { return m ? m->getTextLineSpacing() : -1.0f; }
    int getTextLineSpacingMode() override { return m ? m->getTextLineSpacingMode() : -1; }
    void setTextAlign(int align) override {
        if (m) m->setTextAlign(align);
    }

    void setFill(int argb) override {
        if (m) m->setFill(argb);
    }
    // The result is an unsigned colour, so the fallback is 0 rather than the -1 that most number
    // getters use.
    unsigned getFill() override { return m ? m->getFill() : 0u; }
    void setLineColor(int argb) override {
        if (m) m->setLineColor(argb);
    }
    void setLineSize(int size) override {
        if (m) m->setLineSize(size);
    }
    int getLineSize() override { return m ? m->getLineSize() : -1; }
    int getMinLineSize() override { return m ? m->getMinLineSize() : -1; }
    int getMaxLineSize() override { return m ? m->getMaxLineSize() : -1; }

    void setBorderNone() override {
        if (m) m->setBorderNone();
    }
    void setBorderColor(int argb) override {
        if (m) m->setBorderColor(argb);
    }
    int getBorderColor() override { return m ? m->getBorderColor() : -1; }
    void setBorderWidth(float width) override {
        if (m) m->setBorderWidth(width);
    }
    float getBorderWidth() override { return m ? m->getBorderWidth() : -1.0f; }
    int getBorderType() override { return m ? m->getBorderType() : 0; }
    void setImageBorder(const QString& path, int index, int stretchLeft, int stretchTop,
                        int stretchRight, int stretchBottom, float insetLeft, float insetTop,
                        float insetRight, float insetBottom) override {
        if (!m) return;
        // Loading comes before any call to the manager, so a picture that fails to load leaves the
        // present border as it is.
        Orvi::Bitmap* bitmap = ObjectUtil::loadBitmap(path);
        if (!bitmap) return;
        // The order differs from this method's own parameters: the stretch rectangle goes ahead of
        // the preset index.
        m->setImageBorder(bitmap, Orvi::Rect{stretchLeft, stretchTop, stretchRight, stretchBottom},
                          index, insetLeft, insetTop, insetRight, insetBottom);
        // The bitmap is lent for the length of the call above; this method loaded it and frees it.
        ObjectUtil::destroyBitmap(bitmap);
    }

    void setSketchEffect(int type, int level) override {
        if (m) m->setSketchEffect(type, level);
    }
    Orvi::Bitmap* getSketchEffect(Orvi::Bitmap* source, int type, int level) override {
        return m ? m->getSketchEffect(source, type, level) : nullptr;
    }
    std::shared_ptr<const Orvi::Bitmap> getSketchPreviewSource() const override {
        return m ? m->getSketchPreviewSource() : nullptr;
    }

    void setObjectRect(float width, float height) override {
        if (m) m->setObjectRect(width, height);
    }
    // Sizes fall back to 0, not -1, without a manager.
    float getObjectWidth() override { return m ? m->getObjectWidth() : 0.0f; }
    float getObjectHeight() override { return m ? m->getObjectHeight() : 0.0f; }
    void setKeepRatio(bool keep) override {
        if (m) m->setKeepRatio(keep);
    }
    bool getKeepRatio() override { return m && m->getKeepRatio(); }

private:
    ControlCore::ObjectPanelManager* m;
};

}  // namespace

std::unique_ptr<IObjectPropertyPanelLayer> MakeObjectPropertyPanelLayer(
    ControlCore::ObjectPanelManager* manager) {
    return std::make_unique<CPanelManagerLayer>(manager);
}
