#pragma once

#include <string>

#include "orvi/PageDoc.h"

namespace Orvi {

// The body of a page for the library's own modules and its tests (the handle keeps it private);
// null for a page without body.
struct PageDocAccess {
    static PageDocImpl* Body(const PageDoc& page) { return page.m_impl.get(); }
    static PageDocImpl* Body(const PageDoc* page) { return page->m_impl.get(); }
    // Constructs a page whose header is loaded next: it takes the id it is listed under (the
    // load checks it against its file) instead of a new one, and its layer comes from the load.
    static bool ConstructToLoad(PageDoc& page, const std::u16string& id);
};

}  // namespace Orvi
