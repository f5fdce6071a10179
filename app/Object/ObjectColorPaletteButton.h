#pragma once

// A swatch of the object colour palette: a colour (or, in content mode 1, the content picture)
// under an overlay picture that follows the state: the hover overlay while hot or focused, the
// pressed overlay while held or checked, else the normal one. The eyedropper is one too, with its
// own overlays over its black colour.

#include <QImage>
#include <QRect>
#include <QString>

#include "Object/ObjectBaseButton.h"

class CObjectColorPaletteButton : public CObjectBaseButton {
public:
    enum ContentMode : int { kFillColour = 0, kContentPicture = 1 };

    explicit CObjectColorPaletteButton(QWidget* parent = nullptr);

    // The program's pictures of each non-zero id replace that part's.
    void SetPictures(unsigned content, unsigned normal, unsigned hover, unsigned pressed);
    void SetOverlays(unsigned normal, unsigned hover, unsigned pressed);

    // A Windows colour value 0x00BBGGRR.
    void SetColour(unsigned colorRef) { m_colour = colorRef & 0x00FFFFFFu; }
    unsigned Colour() const { return m_colour; }
    void SetContentMode(int mode) { m_contentMode = mode; }
    int ContentMode() const { return m_contentMode; }

    // The button as it paints now, at its size.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_content;
    QImage m_normal;
    QImage m_hover;
    QImage m_pressed;
    unsigned m_colour = 0;
    int m_contentMode = kFillColour;
};

// 0x00BBGGRR to the opaque 0xFFRRGGBB and back.
QRgb ColorRefToArgb(unsigned colorRef);
unsigned ArgbToColorRef(QRgb argb);
