#include "Setting/CPenSettingImage.h"

#include <QFile>

namespace Orvi {
namespace {

// The PNG file of one of the engine's named pictures; empty when it is missing.
QByteArray EnginePicture(const char* name) {
    QFile file(QStringLiteral(":/orvi/PNG/%1.png").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QByteArray CPenSettingImage::m_PenUserColor() {
    return EnginePicture("PEN_USER_COLOR");
}

QByteArray CPenSettingImage::mPenColorFocus() {
    return EnginePicture("PEN_COLOR_FOCUS");
}

QByteArray CPenSettingImage::mPenUserColorFocus() {
    return EnginePicture("PEN_USER_COLOR_FOCUS");
}

QByteArray CPenSettingImage::mPenColorShadow() {
    return EnginePicture("PEN_COLOR_SHADOW");
}

QByteArray CPenSettingImage::mColorPickerImg() {
    return EnginePicture("COLOR_PICKER_IMG");
}

}  // namespace Orvi
