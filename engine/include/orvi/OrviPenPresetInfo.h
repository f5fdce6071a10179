#pragma once

#include "orvi/Export.h"
#include "orvi/OrviSettingInfo.h"

namespace Orvi {

class Bitmap;
class String;

// A pen kept so that the user can pick it again: the pen record (name, size, colour), its place
// among the presets, a flag, the name of its picture and a blank 87 x 85 ARGB bitmap for its
// thumbnail. The preset owns its strings and its bitmap; it is not copied.
class ORVI_EXPORT OrviPenPresetInfo {
public:
    OrviPenPresetInfo();
    virtual ~OrviPenPresetInfo();
    OrviPenPresetInfo(const OrviPenPresetInfo&) = delete;
    OrviPenPresetInfo& operator=(const OrviPenPresetInfo&) = delete;

    void setPresetOrder(int order);
    int getPresetOrder();
    void setPenSize(float size);
    float getPenSize();
    void setColor(int argb);
    int getColor();
    // Copies the text into the pen record's name.
    void setPenName(const String& name);
    // The pen record's name, borrowed.
    String* getPenName();
    void setPresetImageName(const String& name);
    // Borrowed.
    String* getPresetImageName();
    void setFlag(bool flag);
    bool getFlag();
    // A copy of the pen record.
    OrviSettingPenInfo getPenData();
    // The thumbnail bitmap, borrowed; null once creatBitmap has ended it.
    Bitmap* getBitmap();
    // Ends the thumbnail bitmap.
    void creatBitmap();
    int hashCode();

private:
    int m_order = 0;
    Bitmap* m_bitmap = nullptr;
    OrviSettingPenInfo m_penInfo;
    bool m_flag = false;
    String* m_presetImageName = nullptr;
};

}  // namespace Orvi
