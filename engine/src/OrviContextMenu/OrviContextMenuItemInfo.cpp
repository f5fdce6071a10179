#include "orvi/OrviContextMenu.h"

namespace Orvi {

OrviContextMenuItemInfo::OrviContextMenuItemInfo() = default;

OrviContextMenuItemInfo::OrviContextMenuItemInfo(int id, String* name, bool enabled)
    : id(id), name(name), isSeparator(false), enabled(enabled) {}

OrviContextMenuItemInfo::OrviContextMenuItemInfo(int id, int imageId, int imageId2, int imageId3,
                                                 String* name, bool enabled)
    : id(id),
      name(name),
      imageId(imageId),
      imageId2(imageId2),
      imageId3(imageId3),
      isSeparator(false),
      enabled(enabled) {}

OrviContextMenuEventListener::~OrviContextMenuEventListener() = default;

}  // namespace Orvi
