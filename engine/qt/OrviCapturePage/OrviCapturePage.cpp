/*
 * Public face of the page capture: its methods check that m_impl exists and hand their arguments
 * on to it unchanged. Construct therefore has to come first; before it the void methods report
 * E_INVALID_STATE and do nothing else. The canvas and the page bitmap live in CapturePageImpl.
 */
#include "orvi/OrviCapturePage.h"

#include "OrviCapturePage/CapturePageImpl.h"
#include "orvi/Handle.h"

namespace Orvi {
namespace {

constexpr FailSite kFail{"[OrviSDK-engine] OrviCapturePage: ", 0};

}  // namespace

OrviCapturePage::OrviCapturePage() = default;
OrviCapturePage::~OrviCapturePage() = default;

bool OrviCapturePage::Construct() {
    return ORVI_CONSTRUCT_BODY(m_impl, kFail);
}

void OrviCapturePage::SetPageDoc(PageDoc* page) {
    if (!m_impl) return (void)ORVI_FAIL(kFail, E_INVALID_STATE);
    m_impl->SetPageDoc(page);
}

void OrviCapturePage::CompressPage(String* path, float ratio) {
    if (!m_impl) return (void)ORVI_FAIL(kFail, E_INVALID_STATE);
    m_impl->CompressPage(path, ratio);
}

Bitmap* OrviCapturePage::CapturePage(float ratio) {
    ORVI_BODY_OR(nullptr, kFail);
    return m_impl->CapturePage(ratio);
}

Bitmap* OrviCapturePage::CaptureRect(RectF* rect) {
    ORVI_BODY_OR(nullptr, kFail);
    return m_impl->CaptureRect(rect);
}

void OrviCapturePage::DestroyBitmap(Bitmap* bitmap) {
    if (!m_impl) return (void)ORVI_FAIL(kFail, E_INVALID_STATE);
    // Checked after the state, so a null bitmap before Construct gives E_INVALID_STATE, not
    // E_INVALID_DATA.
    if (!bitmap) return (void)ORVI_FAIL(kFail, E_INVALID_DATA);
    m_impl->DestroyBitmap(bitmap);
}

void OrviCapturePage::SetHyperTextViewEnabled(bool enabled) {
    if (!m_impl) return (void)ORVI_FAIL(kFail, E_INVALID_STATE);
    m_impl->SetHyperTextViewEnabled(enabled);
}

bool OrviCapturePage::IsHyperTextViewEnabled() {
    ORVI_BODY_OR(false, kFail);
    return m_impl->IsHyperTextViewEnabled();
}

void OrviCapturePage::Close() {
    // The call behind this is empty, so m_impl stays and the capture can still be used afterwards.
    if (!m_impl) return (void)ORVI_FAIL(kFail, E_INVALID_STATE);
    m_impl->Close();
}

}  // namespace Orvi
