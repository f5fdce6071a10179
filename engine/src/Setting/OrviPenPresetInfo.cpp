#include "orvi/OrviPenPresetInfo.h"

#include <cstdint>
#include <new>
#include <vector>

#include "orvi/BitmapFactory.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

constexpr int kThumbnailWidth = 87;
constexpr int kThumbnailHeight = 85;

}  // namespace

OrviPenPresetInfo::OrviPenPresetInfo() {
    // A blank thumbnail: 32-bit pixels, all zero.
    try {
        const std::vector<uint8_t> blank(size_t{kThumbnailWidth} * kThumbnailHeight * 4, 0);
        m_bitmap = BitmapFactory::CreateBitmap(blank.data(), kThumbnailWidth, kThumbnailHeight,
                                               kThumbnailWidth * 4, Bitmap::FORMAT_ARGB32, true);
    } catch (const std::bad_alloc&) {
        m_bitmap = nullptr;
    }
    m_presetImageName = new (std::nothrow) String;
    if (m_presetImageName && !m_presetImageName->Construct()) {
        delete m_presetImageName;
        m_presetImageName = nullptr;
    }
}

OrviPenPresetInfo::~OrviPenPresetInfo() {
    creatBitmap();
    delete m_presetImageName;
}

void OrviPenPresetInfo::setPresetOrder(int order) {
    m_order = order;
}

int OrviPenPresetInfo::getPresetOrder() {
    return m_order;
}

void OrviPenPresetInfo::setPenSize(float size) {
    m_penInfo.size = size;
}

float OrviPenPresetInfo::getPenSize() {
    return m_penInfo.size;
}

void OrviPenPresetInfo::setColor(int argb) {
    m_penInfo.color = argb;
}

int OrviPenPresetInfo::getColor() {
    return m_penInfo.color;
}

void OrviPenPresetInfo::setPenName(const String& name) {
    if (m_penInfo.name) m_penInfo.name->Set(&name);
}

String* OrviPenPresetInfo::getPenName() {
    return m_penInfo.name;
}

void OrviPenPresetInfo::setPresetImageName(const String& name) {
    if (m_presetImageName) m_presetImageName->Set(&name);
}

String* OrviPenPresetInfo::getPresetImageName() {
    return m_presetImageName;
}

void OrviPenPresetInfo::setFlag(bool flag) {
    m_flag = flag;
}

bool OrviPenPresetInfo::getFlag() {
    return m_flag;
}

OrviSettingPenInfo OrviPenPresetInfo::getPenData() {
    return m_penInfo;
}

Bitmap* OrviPenPresetInfo::getBitmap() {
    return m_bitmap;
}

void OrviPenPresetInfo::creatBitmap() {
    if (m_bitmap) BitmapFactory::DestroyBitmap(m_bitmap);
    m_bitmap = nullptr;
}

int OrviPenPresetInfo::hashCode() {
    return 0;
}

}  // namespace Orvi
