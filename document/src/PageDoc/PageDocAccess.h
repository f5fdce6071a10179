#pragma once

#include "orvi/PageDoc.h"

namespace Orvi {

// The body of a page for the library's own modules and its tests (the handle keeps it private);
// null for a page without body.
struct PageDocAccess {
    static PageDocImpl* Body(const PageDoc& page) { return page.m_impl.get(); }
    static PageDocImpl* Body(const PageDoc* page) { return page->m_impl.get(); }
};

}  // namespace Orvi
