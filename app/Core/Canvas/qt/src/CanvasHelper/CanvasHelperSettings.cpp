// The canvas helper's tool settings, pen presets and pen previews. The current settings live in
// the view: a change goes to it, and the view reports it back to the adapters, which store it.
// Presets go to the stored settings directly.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "CanvasHelper/CanvasHelper.h"
#include "CanvasHelper/CanvasHelperImpl.h"
#include "StringConversions/StringConversions.h"
#include "orvi/Log.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

constexpr const char* kSettingsTag = "[CORE] ";

// Gate shared by the remover and selection setters: a type other than 0 or 1 is logged and dropped
// before the view is touched, so the view keeps its old type.
bool KnownToolType(int type) {
    return type == 0 || type == 1;
}

}  // namespace

// ---- Pen

QString CanvasHelper::getSettingPenName() {
    // Despite its name, stringToCString gives a QString here. Without a view the result is a null
    // QString, where the numeric getters below fall back to a default-constructed record.
    const QString name =
        m_impl->view ? stringToCString(m_impl->view->GetPenSettingInfo().name) : QString();
    ORVI_LOG(1, kSettingsTag, "getSettingPenName() %s", cstringToAnsi(name).c_str());
    return name;
}

// Switches to another pen by handing the view its whole stored record, so the size and colour kept
// for that pen come back with the name. Returns false, with the view unchanged, when the view or
// the settings are absent or no pen is stored under the name.
bool CanvasHelper::setSettingPenName(const QString& name) {
    // The cut to 64 characters is for the log line alone; the lookup below uses the full name.
    ORVI_LOG(1, kSettingsTag, "setSettingPenName() %s", cstringToAnsi(name.left(64)).c_str());
    SettingView* settingView = m_impl->settingView.get();
    Orvi::OrviView* view = m_impl->view;
    if (!settingView || !view) return false;
    const Orvi::OrviSettingPenInfo* stored = settingView->findSettingPenInfo(name);
    if (!stored) return false;
    // A copy: the view's report replaces the stored record while the view is being set.
    const Orvi::OrviSettingPenInfo pen = *stored;
    // The view's report runs OrviViewPenChangeListener::onChanged inside this call, and that may
    // write to the settings, so the stored pointer must not be used after this point.
    view->SetPenSettingInfo(pen);
    return true;
}

bool CanvasHelper::setSettingPenName(const Orvi::String* name) {
    return setSettingPenName(stringToCString(name));
}

// Reads the view's pen, not the stored one; without a view the answer is the size of a
// default-constructed record.
float CanvasHelper::getSettingPenSize() {
    return m_impl->view ? m_impl->view->GetPenSettingInfo().size : Orvi::OrviSettingPenInfo().size;
}

// Changes one field by reading the view's whole pen, altering it and setting it back, so name,
// colour and the other fields survive. NaN and infinities are refused; zero and negative sizes are
// passed on to the view unchecked.
void CanvasHelper::setSettingPenSize(float size) {
    ORVI_LOG(1, kSettingsTag, "setSettingPenSize() %f", size);
    if (!std::isfinite(size)) {
        ORVI_LOG(0, kSettingsTag, "setSettingPenSize() - refused");
        return;
    }
    Orvi::OrviView* view = m_impl->view;
    if (!view) return;
    Orvi::OrviSettingPenInfo pen = view->GetPenSettingInfo();
    pen.size = size;
    view->SetPenSettingInfo(pen);
}

int CanvasHelper::getSettingPenColor() {
    return m_impl->view ? m_impl->view->GetPenSettingInfo().color
                        : Orvi::OrviSettingPenInfo().color;
}

// Replaces all four bytes, alpha included. To keep the colour and change its opacity, use
// setSettingPenAlpha.
void CanvasHelper::setSettingPenColor(int color) {
    ORVI_LOG(1, kSettingsTag, "setSettingPenColor() %d", color);
    Orvi::OrviView* view = m_impl->view;
    if (!view) return;
    Orvi::OrviSettingPenInfo pen = view->GetPenSettingInfo();
    pen.color = color;
    view->SetPenSettingInfo(pen);
}

int CanvasHelper::getSettingPenAlpha() {
    // Alpha is the top byte of the colour. The cast to unsigned comes before the shift because an
    // opaque colour is a negative int: 0xFF000000 gives 255 this way, where a signed shift would
    // carry the sign down and give -1.
    return static_cast<int>(static_cast<uint32_t>(getSettingPenColor()) >> 24);
}

void CanvasHelper::setSettingPenAlpha(int alpha) {
    ORVI_LOG(1, kSettingsTag, "setSettingPenAlpha() %d", alpha);
    Orvi::OrviView* view = m_impl->view;
    if (!view) return;
    Orvi::OrviSettingPenInfo pen = view->GetPenSettingInfo();
    // Out-of-range values are clamped, not refused: 300 becomes 255 and -5 becomes 0. Without the
    // clamp, bits above the low eight would be lost in the shift, and 256 would turn into fully
    // transparent.
    const uint32_t top = static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24;
    // The mask keeps the lower three bytes, so alpha 128 on 0xFF102030 gives 0x80102030.
    pen.color = static_cast<int32_t>(top | (static_cast<uint32_t>(pen.color) & 0x00FFFFFFu));
    view->SetPenSettingInfo(pen);
}

// ---- Remover and selection

int CanvasHelper::getSettingCutterType() {
    return m_impl->view ? m_impl->view->GetRemoverSettingInfo().type
                        : Orvi::OrviSettingRemoverInfo().type;
}

// The type is checked before the view is looked up, so an unknown type is logged as refused even
// when there is no view. The size in the same record is carried over unchanged.
void CanvasHelper::setSettingCutterType(int type) {
    ORVI_LOG(1, kSettingsTag, "setSettingCutterType() %d", type);
    if (!KnownToolType(type)) {
        ORVI_LOG(0, kSettingsTag, "setSettingCutterType() - refused");
        return;
    }
    Orvi::OrviView* view = m_impl->view;
    if (!view) return;
    Orvi::OrviSettingRemoverInfo remover = view->GetRemoverSettingInfo();
    remover.type = type;
    view->SetRemoverSettingInfo(remover);
}

float CanvasHelper::getSettingCutterSize() {
    return m_impl->view ? m_impl->view->GetRemoverSettingInfo().size
                        : Orvi::OrviSettingRemoverInfo().size;
}

// Follows the pen size setter: a size that is not finite never reaches the view, and the remover's
// type is carried over from the view's record.
void CanvasHelper::setSettingCutterSize(float size) {
    ORVI_LOG(1, kSettingsTag, "setSettingCutterSize() %f", size);
    if (!std::isfinite(size)) {
        ORVI_LOG(0, kSettingsTag, "setSettingCutterSize() - refused");
        return;
    }
    Orvi::OrviView* view = m_impl->view;
    if (!view) return;
    Orvi::OrviSettingRemoverInfo remover = view->GetRemoverSettingInfo();
    remover.size = size;
    view->SetRemoverSettingInfo(remover);
}

int CanvasHelper::getSettingSelectionType() {
    return m_impl->view ? m_impl->view->GetSelectionSettingInfo().type
                        : Orvi::OrviSettingSelectionInfo().type;
}

// Same path as the remover type: check, read the view's record, change the type, set it back.
// OrviViewSelectionChangeListener then stores the change when the view reports it.
void CanvasHelper::setSettingSelectionType(int type) {
    ORVI_LOG(1, kSettingsTag, "setSettingSelectionType() %d", type);
    if (!KnownToolType(type)) {
        ORVI_LOG(0, kSettingsTag, "setSettingSelectionType() - refused");
        return;
    }
    Orvi::OrviView* view = m_impl->view;
    if (!view) return;
    Orvi::OrviSettingSelectionInfo selection = view->GetSelectionSettingInfo();
    selection.type = type;
    view->SetSelectionSettingInfo(selection);
}

// ---- Text

Orvi::OrviSettingTextInfo& CanvasHelper::getTextSettingInfo(Orvi::OrviSettingTextInfo& info) {
    // Without a view the caller's record comes back untouched, so it should hold usable defaults
    // before the call.
    if (m_impl->view) info = m_impl->view->GetTextSettingInfo();
    return info;
}

// Replaces the whole text record with no checks of its own. To change one field, fill the record
// with getTextSettingInfo first, or the others are overwritten too.
void CanvasHelper::setTextSettingInfo(Orvi::OrviSettingTextInfo info) {
    ORVI_LOG(1, kSettingsTag, "setTextSettingInfo()");
    if (m_impl->view) m_impl->view->SetTextSettingInfo(info);
}

// ---- Presets

bool CanvasHelper::addPreset() {
    ORVI_LOG(1, kSettingsTag, "addPreset()");
    SettingView* settingView = m_impl->settingView.get();
    Orvi::OrviView* view = m_impl->view;
    if (!settingView || !view) return false;
    // The preset is taken from the pen the view holds now, which can differ from the stored pen:
    // the pen adapter does not store a size that is not finite.
    const Orvi::OrviSettingPenInfo pen = view->GetPenSettingInfo();
    // Keeps NaN and infinite sizes out of the stored presets, as the pen adapter does for the
    // current pen.
    if (!std::isfinite(pen.size)) {
        ORVI_LOG(0, kSettingsTag, "addPreset() - size not finite, refused");
        return false;
    }
    return settingView->addSettingPenPresetInfo(pen);
}

// The index goes to the settings unchecked; without settings the call does nothing.
void CanvasHelper::deletePreset(int index) {
    ORVI_LOG(1, kSettingsTag, "deletePreset() %d", index);
    if (SettingView* settingView = m_impl->settingView.get())
        settingView->deleteSettingPenPresetInfo(index);
}

int CanvasHelper::getPresetCount() {
    SettingView* settingView = m_impl->settingView.get();
    return settingView ? settingView->getSettingPenPresetInfoCount() : 0;
}

// Copies the preset into the caller's record and returns that same record. With no settings or no
// preset at the index the record stays as it was, and the return value does not tell the two
// outcomes apart.
Orvi::OrviSettingPenInfo& CanvasHelper::getPresetInfo(Orvi::OrviSettingPenInfo& info, int index) {
    SettingView* settingView = m_impl->settingView.get();
    if (settingView)
        if (const Orvi::OrviSettingPenInfo* preset = settingView->getSettingPenPresetInfo(index))
            info = *preset;
    return info;
}

void CanvasHelper::setPresetToCanvas(int index) {
    ORVI_LOG(1, kSettingsTag, "setPresetToCanvas() %d", index);
    SettingView* settingView = m_impl->settingView.get();
    Orvi::OrviView* view = m_impl->view;
    if (!settingView || !view) return;
    const Orvi::OrviSettingPenInfo* stored = settingView->getSettingPenPresetInfo(index);
    if (!stored) return;
    // Copied for the same reason as in setSettingPenName: the view's report can change the
    // settings while the view is being set.
    const Orvi::OrviSettingPenInfo preset = *stored;
    // Set before the pen, so the new index is already in place when the view's report arrives. The
    // checks above mean an index without a preset leaves the current one alone.
    settingView->setCurrentPresetIndex(index);
    // The view reports the preset back before it returns: the flag lets that one pen change
    // keep the preset current, and goes with it, so the next change drops the preset.
    settingView->setPresetApplied(true);
    view->SetPenSettingInfo(preset);
    settingView->setPresetApplied(false);
}

// Any non-zero value counts as true. setPresetToCanvas raises and lowers the flag around its own
// pen change and does not go through here.
void CanvasHelper::setPresetApplied(unsigned char flag) {
    if (SettingView* settingView = m_impl->settingView.get())
        settingView->setPresetApplied(flag != 0);
}

void CanvasHelper::ReloadPenPresetData() {
    ORVI_LOG(1, kSettingsTag, "ReloadPenPresetData()");
    if (SettingView* settingView = m_impl->settingView.get()) settingView->ReloadPenPresetData();
}

// ---- Pen previews and limits

void CanvasHelper::drawPenPreview(QPainter* painter, int left, int top, int right, int bottom) {
    SettingView* settingView = m_impl->settingView.get();
    Orvi::OrviView* view = m_impl->view;
    if (!settingView || !view) return;
    // Previews the pen as the view holds it, so a change shows even if it was not stored.
    const Orvi::OrviSettingPenInfo pen = view->GetPenSettingInfo();
    // A size that is not finite draws nothing at all.
    if (!std::isfinite(pen.size)) return;
    settingView->drawPenPreview(painter, left, top, right, bottom, stringToCString(pen.name),
                                pen.color, pen.size);
}

void CanvasHelper::drawPresetPreview(QPainter* painter, int left, int top, int right, int bottom,
                                     int index) {
    SettingView* settingView = m_impl->settingView.get();
    // An index without a preset draws nothing. The view is not needed here, since the preset comes
    // from the settings.
    if (!settingView || !settingView->getSettingPenPresetInfo(index)) return;
    settingView->drawPresetPreview(painter, left, top, right, bottom, index);
}

// The limits come from the settings; -1 means there are none to ask, so callers should test for it
// before using the value as a bound.
float CanvasHelper::getPenMinSettingValue(const Orvi::String* penName) {
    SettingView* settingView = m_impl->settingView.get();
    return settingView ? settingView->getPenMinSettingValue(penName) : -1;
}

float CanvasHelper::getPenMaxSettingValue(const Orvi::String* penName) {
    SettingView* settingView = m_impl->settingView.get();
    return settingView ? settingView->getPenMaxSettingValue(penName) : -1;
}

float CanvasHelper::getPenMinSettingValue(const QString& penName) {
    SettingView* settingView = m_impl->settingView.get();
    return settingView ? settingView->getPenMinSettingValue(penName) : -1;
}

// Without settings the name is returned unchanged, so the caller still has a name to use.
QString CanvasHelper::getDrawingPenName(const QString& penName) {
    SettingView* settingView = m_impl->settingView.get();
    return settingView ? settingView->drawingPenName(penName) : penName;
}

float CanvasHelper::getPenMaxSettingValue(const QString& penName) {
    SettingView* settingView = m_impl->settingView.get();
    return settingView ? settingView->getPenMaxSettingValue(penName) : -1;
}

}  // namespace ControlCore
