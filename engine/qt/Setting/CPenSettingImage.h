#pragma once

#include <QByteArray>

namespace Orvi {

// The pen colour choosers' five spare pictures as PNG files, kept with the engine's pictures:
// the rainbow square (78 x 78), the selection frame (87 x 87), the small frame (23 x 23), the
// shadow frame (78 x 78) and the eyedropper key (48 x 48). No window draws them.
class CPenSettingImage {
public:
    static QByteArray m_PenUserColor();
    static QByteArray mPenColorFocus();
    static QByteArray mPenUserColorFocus();
    static QByteArray mPenColorShadow();
    static QByteArray mColorPickerImg();
};

}  // namespace Orvi
