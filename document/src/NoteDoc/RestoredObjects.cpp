#include "NoteDoc/RestoredObjects.h"

#include <new>

#include "_Common/DocLog.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "orvi/Error.h"

namespace Orvi::Doc {

RestoredObjects::~RestoredObjects() {
    LastErrorKeeper keep;
    ReleaseAll();
}

void RestoredObjects::ReleaseAll() {
    if (!m_constructed) return;
    // An object the registry no longer counts (it was cleared) is simply not found.
    for (int i = 0; i < m_list.GetCount(); ++i) ObjectInstanceManager::Release(m_list.Get(i), true);
    m_list.RemoveAll();
}

bool RestoredObjects::Reset() {
    {
        LastErrorKeeper keep;
        ReleaseAll();
    }
    if (!m_constructed) {
        if (!m_list.Construct()) return false;
        m_constructed = true;
    }
    return true;
}

bool RestoredObjects::Add(ObjectBase* object) {
    if (!m_constructed || !object) return ORVI_FAIL(kFail, E_INVALID_STATE);
    if (!m_list.Add(object)) return false;
    if (!ObjectInstanceManager::Bind(object)) {
        // The registry had no room to count it: it stays the caller's.
        LastErrorKeeper keep;
        m_list.Remove(object);
        return false;
    }
    return true;
}

}  // namespace Orvi::Doc
