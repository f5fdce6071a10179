#pragma once

#include <mutex>

namespace Orvi::SharedReceiver {

// Guards OrviPluginManager::mPackageReceiver, its reference count and every receiver's listener
// list: managers are made and destroyed on several threads. Recursive, since a listener may
// register another while it is told of a notice.
std::recursive_mutex& Mutex();

}  // namespace Orvi::SharedReceiver
