/*
 * Keeps one pen record, m_info, in step with the canvas view, the loaded pen plugin, the strip,
 * the two bars and the colour choosers. User changes come in as callbacks, which update the record
 * and widgets and pass the change through SendToView, which also tells the listener. In the other
 * direction refreshSettingView takes a whole record, from the view or from m_info, and spreads it
 * over the widgets. Create has to succeed before the rest is used, and much of the work also waits
 * for a view from setCanvasView. ResetLayout builds the child windows once and later only moves
 * them.
 */
#include "Setting/CPenSettingViewWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Setting/CPenSelectingView.h"
#include "orvi/List.h"
#include "orvi/OrviPenInterface.h"
#include "orvi/OrviPenPluginManager.h"
#include "orvi/OrviPluginManager.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/SdkUtils.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

constexpr int kSettingViewWidth = CPenSettingViewWnd::SETTING_VIEW_POSITION_CHILD_WIDTH;
constexpr int kStripHeight = CPenSettingViewWnd::SETTING_VIEW_PENSELECTINGVIEW_HEIGHT;
constexpr int kThicknessBarHeight = CPenSettingViewWnd::SETTING_VIEW_THICKNESSWND_HEIGHT;
constexpr int kPaletteHeight = CPenSettingViewWnd::SETTING_VIEW_COLORSELECTVIEW_HEIGHT;
constexpr int kGradationHeight = 182;
// The owner is this much taller than the view (its title strip, less the view's last row).
constexpr int kOwnerExtra = 79;
// Types handed to colorChanged count from 1, palette indexes from 0, hence the added one.
constexpr int kCustomType = PaletteSelection::kCustomIndex + 1;
constexpr int kSettingSpoidType = PaletteSelection::kSpoidIndex + 1;
// The tool types whose action the view sets, in the order it sets them.
constexpr int kToolTypes[] = {2, 1, 3};
constexpr int kSpoidToolType = 2;
// Where the sample stroke lies in the strip.
constexpr int kSettingPreviewLeft = 36;
constexpr int kSettingPreviewTop = 85;
constexpr int kSettingPreviewRight = 440;
constexpr int kSettingPreviewBottom = 141;
constexpr double kPercentToAlpha = 2.55;

int AlphaOf(int color) {
    // The shift is done unsigned, or a colour with its top bit set would give a negative alpha:
    // 0x80112233 gives 128.
    return static_cast<int>(static_cast<uint32_t>(color) >> 24);
}

int WithAlpha(int color, int alpha) {
    // Only the low eight bits of alpha are used, and the old alpha is masked out: colour
    // 0xFE102030 with alpha 0x80 becomes 0x80102030.
    return static_cast<int>((static_cast<uint32_t>(alpha & 0xFF) << 24) |
                            (static_cast<uint32_t>(color) & 0xFFFFFF));
}

// A float as a whole value for a bar, saturated to the range of int (NaN gives 0).
int BarValue(float v) {
    if (!(v == v)) return 0;
    // The clamp works in double because INT32_MAX has no exact float, and a cast from outside the
    // range of int would be undefined. 7.9 gives 7 and -7.9 gives -7.
    return static_cast<int>(std::clamp<double>(std::trunc(v), INT32_MIN, INT32_MAX));
}

bool IsMarker(const String* name) {
    return name && name->CompareTo("Marker") == 0;
}

}  // namespace

CPenSettingViewWnd::CPenSettingViewWnd(QWidget* owner) : QWidget(owner) {}

CPenSettingViewWnd::~CPenSettingViewWnd() {
    // A view that outlives this one must not call it afterwards.
    DetachListeners(m_view);
    m_view = nullptr;
    // The windows go before the pens: the strip's preview was handed the plugin manager's pointer,
    // so the strip must end before m_penManager does. The manager in turn was constructed on
    // m_plugins, which goes last.
    m_gradation.reset();
    m_palette.reset();
    m_alphaBar.reset();
    m_sizeBar.reset();
    m_strip.reset();
    m_picker.reset();
    m_penList.reset();
    m_penManager.reset();
    m_plugins.reset();
}

bool CPenSettingViewWnd::Create() {
    m_picker = std::make_unique<OrviColorPickerWnd>(this, this);
    m_plugins = std::make_unique<OrviPluginManager>();
    if (!m_plugins->Construct()) return false;
    // The pens have to be there before ResetLayout, because the strip it makes asks this object
    // for the pen list and the plugin manager.
    initPenPlugin();
    m_info = std::make_unique<OrviSettingPenInfo>();
    m_penName = std::make_unique<String>();
    if (!m_info->name || !m_info->advancedSetting || !m_penName->Construct()) return false;
    ResetLayout();
    return true;
}

void CPenSettingViewWnd::initPenPlugin() {
    // The strip's sample draws with the list's pens: the list is made once.
    if (m_penManager || !m_plugins) return;
    m_penManager = std::make_unique<OrviPenPluginManager>();
    m_penManager->Construct(m_plugins.get());
    m_penCount = m_penManager->GetPenCount();
    m_penList = std::make_unique<List>();
    m_penList->Construct();
    if (List* entries = m_penManager->GetPenPluginInfoList()) m_penList->Add(entries);
}

// Positions in m_penList are used interchangeably with the manager's indexes by pen name, so the
// two must keep the same order. Gives null without a list, an entry or a plugin object; callers
// have to test for it.
OrviPenInterface* CPenSettingViewWnd::PenAt(int position) const {
    auto* entry = m_penList ? static_cast<OrviPenPluginInfo*>(m_penList->Get(position)) : nullptr;
    return entry ? entry->GetPenPluginObject() : nullptr;
}

OrviPenInterface* CPenSettingViewWnd::CurrentPen() const {
    return PenAt(m_currentIndex);
}

void CPenSettingViewWnd::AttachListeners(OrviSettingViewInterface* view) {
    if (!view) return;
    view->SetSpoidColorPickerChangedEventListener(this);
    view->SetBackgroundColorChangeListener(this);
}

// Has to clear exactly what AttachListeners sets; a listener added there needs its line here too.
void CPenSettingViewWnd::DetachListeners(OrviSettingViewInterface* view) {
    if (!view) return;
    view->SetSpoidColorPickerChangedEventListener(nullptr);
    view->SetBackgroundColorChangeListener(nullptr);
}

void CPenSettingViewWnd::Notify(const OrviSettingPenInfo& info) {
    if (m_listener) m_listener->OnPenSettingChanged(info);
}

// Reads the view's present record, changes just the fields the caller names and writes it back, so
// the view's other fields survive. Without a view the change is not run at all, so anything it
// sets besides the record, such as m_currentColor, stays as it was.
template <class Change>
void CPenSettingViewWnd::SendToView(Change change) {
    if (!m_view || !m_info) return;
    OrviSettingPenInfo info = m_view->GetPenSettingInfo();
    change(info);
    // The view's own record may carry a size that is no number; it never goes back.
    if (!std::isfinite(info.size)) info.size = m_info->size;
    // The view has the new record before the listener hears of it.
    m_view->SetPenSettingInfo(info);
    Notify(info);
}

void CPenSettingViewWnd::SetAllActions(int action) {
    if (!m_view) return;
    for (int toolType : kToolTypes) m_view->SetToolTypeAction(toolType, action);
}

void CPenSettingViewWnd::SetSizeProgress(float size) {
    if (!m_sizeBar) return;
    m_sizeBar->SetProgress(BarValue(size));
    // Reads back what the bar really shows after rounding, so that OnPenSizeChanged can tell a bar
    // the user moved from one set here.
    m_sizeShown = m_sizeBar->GetEraserRange();
}

void CPenSettingViewWnd::SetAlphaProgress(int alpha) {
    if (!m_alphaBar) return;
    // Maps 0..255 onto 0..99 and drops the fraction: 255 gives 99, and 128 gives 49.69, so 49.
    m_alphaBar->SetProgress(static_cast<int>(alpha / 255.0 * 99));
    m_alphaShown = m_alphaBar->GetEraserRange();
}

// Fields that cannot be used, a null name or advanced setting or a size that is not finite, leave
// the old value in place.
void CPenSettingViewWnd::TakeRecord(const OrviSettingPenInfo& from) {
    if (!m_info) return;
    if (from.name) m_info->name->Set(from.name);
    m_info->color = from.color;
    if (std::isfinite(from.size)) m_info->size = from.size;
    m_info->isCurvable = from.isCurvable;
    if (from.advancedSetting) m_info->advancedSetting->Set(from.advancedSetting);
}

// The record is taken even without a view; the refresh then returns at once.
void CPenSettingViewWnd::SetInfo(const OrviSettingPenInfo& info) {
    TakeRecord(info);
    refreshSettingView(false);
}

// The direction depends on whether a view is already set. The first view's settings are taken over
// into m_info; a view that replaces another is given m_info instead. Null lets go of the present
// view, so the next one counts as a first view again.
void CPenSettingViewWnd::setCanvasView(OrviSettingViewInterface* view) {
    if (!m_info || !m_penManager) return;
    if (!m_view) {
        if (!view) return;
        m_view = view;
        OrviSettingPenInfo info = view->GetPenSettingInfo();
        m_penManager->LoadPenPlugin(info.name);
        m_currentIndex = m_penManager->GetPenPluginIndexByPenName(info.name);
        TakeRecord(info);
        m_currentColor = info.color;
        AttachListeners(view);
        return;
    }
    // The view left behind keeps no pointer to this one.
    if (m_view != view) DetachListeners(m_view);
    m_view = view;
    if (view) {
        AttachListeners(view);
        view->SetPenSettingInfo(*m_info);
        m_currentColor = m_info->color;
    }
}

// Kept as a bare pointer that is not owned here, so a listener that ends first has to be replaced
// by null beforehand.
void CPenSettingViewWnd::setOrviSettingPenChangedListener(
    OrviSettingPenWnd::OrviSettingPenChangedListener* listener) {
    m_listener = listener;
}

// Size and colour come from the pen plugin itself, not from the record. A caller that wants
// certain values has to set them on the pen first, as refreshSettingView does.
void CPenSettingViewWnd::penTypeSetting(int index) {
    if (!m_info || !m_penList) return;
    m_currentIndex = index;
    auto* entry = static_cast<OrviPenPluginInfo*>(m_penList->Get(index));
    if (!entry) return;
    m_penName->Set(entry->GetPenName());
    m_penManager->LoadPenPlugin(m_penName.get());
    // The entry is fetched again after the load, because its plugin object is needed from here on.
    entry = static_cast<OrviPenPluginInfo*>(m_penList->Get(index));
    OrviPenInterface* pen = entry ? entry->GetPenPluginObject() : nullptr;
    if (!pen) return;

    const float penSize = pen->getSize();
    const float size = std::isfinite(penSize) ? penSize : m_info->size;
    int color = pen->getColor();
    // A fully transparent pen colour is made opaque: 0x00102030 becomes 0xFF102030.
    if (AlphaOf(color) == 0) color = WithAlpha(color, 0xFF);
    m_info->name->Set(m_penName.get());
    m_info->size = size;
    SendToView([&](OrviSettingPenInfo& info) {
        if (info.name) info.name->Set(m_penName.get());
        info.size = size;
        info.color = color;
    });

    m_currentIndex = m_penManager->GetPenPluginIndexByPenName(m_penName.get());
    // The rows follow the pens' positions in the list, so a change of that order needs the same
    // change here. A position outside 0 to 4 leaves the bar's range as it was.
    static const float kRanges[][2] = {{mArtSizeMin, mArtSizeMax},
                                       {mPenSizeMin, mPenSizeMax},
                                       {mPencilSizeMin, mPencilSizeMax},
                                       {mCalligraphySizeMin, mCalligraphySizeMax},
                                       {mHighlighterSizeMin, mHighlighterSizeMax}};
    if (m_currentIndex >= 0 && m_currentIndex < 5 && m_sizeBar) {
        m_sizeBar->setMinValue(kRanges[m_currentIndex][0]);
        m_sizeBar->setMaxValue(kRanges[m_currentIndex][1]);
    }
    // The layout reads the pen's name to decide on the alpha bar, so m_info->name has to be set by
    // now.
    ResetLayout();
    SetSizeProgress(m_info->size);
    const int alpha = AlphaOf(m_info->color);
    SetAlphaProgress(alpha);
    if (m_strip) {
        m_strip->setPenType(SdkUtils::String::Set(m_penName.get()));
        m_strip->setStrokeSize(size);
        m_strip->setStrokeAlpha(alpha);
        m_strip->setStrokeColor(color);
    }
    // These two run after the bars were set, so the bars count as unmoved and the record's exact
    // alpha and size are sent, not the rounded ones.
    OnPenAlphaChanged();
    OnPenSizeChanged();
    if (m_palette) m_palette->SetSelectBox(PaletteSelection::SwapRedBlue(color));
}

void CPenSettingViewWnd::refreshSettingView(bool fromView) {
    if (!m_view || !m_info) return;
    if (m_picker) m_picker->hide();
    // A copy, since the calls below change m_info while the record is still being read.
    const OrviSettingPenInfo record = fromView ? m_view->GetPenSettingInfo() : *m_info;
    const int position = m_penManager->GetPenPluginIndexByPenName(record.name);
    m_penManager->LoadPenPlugin(record.name);
    auto* entry = static_cast<OrviPenPluginInfo*>(m_penList->Get(position));
    // A pen without an entry ends the refresh here, before the record and the strip are touched;
    // only the picker has been hidden.
    if (!entry) return;
    const float size = std::isfinite(record.size) ? record.size : m_info->size;
    if (OrviPenInterface* pen = entry->GetPenPluginObject()) {
        // Must come before penTypeSetting, which reads colour and size back from the pen and would
        // otherwise bring up the pen's former ones.
        pen->setColor(record.color);
        pen->setSize(size);
    }
    TakeRecord(record);
    m_currentColor = record.color;
    penTypeSetting(position);
    if (m_strip) m_strip->setPenId(position);
    m_currentIndex = position;
    SetSizeProgress(size);
    const int alpha = AlphaOf(record.color);
    SetAlphaProgress(alpha);
    if (m_strip) {
        m_strip->setPenType(SdkUtils::String::Set(record.name));
        m_strip->setStrokeAlpha(alpha);
        m_strip->setStrokeColor(record.color);
        m_strip->setStrokeSize(size);
    }
    ResetPenPreview();
    ResetLayout();
}

// Stacks the parts from top to bottom, with y as the next free row. The first call also makes
// them; later calls, after a pen or palette change, only place them again.
void CPenSettingViewWnd::ResetLayout() {
    if (!m_info) return;
    if (!m_laidOut) {
        m_strip = std::make_unique<CPenSelectingView>(this);
        m_strip->Create(0, 0, kSettingViewWidth, kStripHeight);
    }
    int y = kStripHeight;
    if (!m_laidOut) {
        m_sizeBar = std::make_unique<CPenThicknessSeekBar>();
        m_sizeBar->Create(0, y, kSettingViewWidth, y + kThicknessBarHeight, this, false);
        // Made for all pens, though only the Marker shows it, because the code below shows or
        // hides it without a test for null.
        m_alphaBar = std::make_unique<CPenThicknessSeekBar>();
        m_alphaBar->Create(0, y + kThicknessBarHeight, kSettingViewWidth,
                           y + 2 * kThicknessBarHeight, this, true);
    }
    y += kThicknessBarHeight;
    // For the Marker y moves on by one more bar, which pushes down everything below and makes the
    // view and its owner that much taller.
    if (IsMarker(m_info->name)) {
        m_alphaBar->setGeometry(0, y, kSettingViewWidth, kThicknessBarHeight);
        m_alphaBar->show();
        y += kThicknessBarHeight;
    } else {
        m_alphaBar->hide();
    }
    if (!m_laidOut) {
        m_palette = std::make_unique<OrviColorPaletteView>();
        m_palette->Create(0, y, kSettingViewWidth, y + kPaletteHeight, this, 1);
        m_palette->SetInitialValue(this, 0);
    }
    m_palette->setGeometry(0, y, kSettingViewWidth, kPaletteHeight);
    m_palette->show();
    y += kPaletteHeight;
    if (!m_laidOut) {
        m_gradation = std::make_unique<OrviColorGradationView>();
        // The height given here lasts only until setGeometry below sets 182.
        m_gradation->Create(0, y, kSettingViewWidth, y + kPaletteHeight, this, 0);
        m_gradation->setColorPickerColorChangeListener(this);
    }
    m_gradation->setGeometry(0, y, kSettingViewWidth, kGradationHeight);
    m_gradation->show();
    y += kGradationHeight;
    setGeometry(0, kTop, kSettingViewWidth, y);
    m_laidOut = true;
    if (QWidget* owner = parentWidget()) {
        owner->resize(kSettingViewWidth, y + kOwnerExtra);
        // Each layout shows the owner again, so code that wants it hidden has to hide it after the
        // last ResetLayout.
        owner->show();
    }
}

void CPenSettingViewWnd::ResetPenPreview() {
    // Repaints just the sample stroke's area, 404 by 56 pixels, and leaves the pen pictures alone.
    if (m_strip)
        m_strip->update(QRect(kSettingPreviewLeft, kSettingPreviewTop,
                              kSettingPreviewRight - kSettingPreviewLeft,
                              kSettingPreviewBottom - kSettingPreviewTop));
}

void CPenSettingViewWnd::OnShowWindow(bool shown) {
    // The view's pen may have changed while this window was hidden, so its record is read again at
    // each show.
    if (shown) refreshSettingView(true);
}

void CPenSettingViewWnd::OnPenSizeChanged() {
    if (!m_info || !m_sizeBar) return;
    // A bar still showing what this view put there keeps the record's exact size; only a bar
    // the user moved gives its whole value.
    const int shown = m_sizeBar->GetEraserRange();
    float size = m_info->size;
    // With a size of 7.4 the bar shows 7. As long as it still reads 7 the size stays 7.4; moved to
    // 9, it becomes 9.0.
    if (shown != m_sizeShown) {
        size = static_cast<float>(shown);
        m_sizeShown = shown;
    }
    m_info->size = size;
    if (m_strip) m_strip->setStrokeSize(size);
    ResetPenPreview();
    if (OrviPenInterface* pen = CurrentPen()) pen->setSize(size);
    SendToView([&](OrviSettingPenInfo& info) { info.size = size; });
}

void CPenSettingViewWnd::OnPenAlphaChanged() {
    if (!m_info || !m_alphaBar) return;
    const int shown = m_alphaBar->GetEraserRange();
    int alpha = AlphaOf(m_info->color);
    // An unmoved bar must not be converted back: alpha 128 is shown as 49, and 49 * 2.55 would
    // turn it into 124.
    if (shown != m_alphaShown) {
        // A bar moved to 50 gives 127.5, cut to 127.
        alpha = std::clamp(static_cast<int>(shown * kPercentToAlpha), 0, 255);
        m_alphaShown = shown;
    }
    m_info->color = WithAlpha(m_info->color, alpha);
    if (m_strip) m_strip->setStrokeAlpha(alpha);
    ResetPenPreview();
    if (OrviPenInterface* pen = CurrentPen()) pen->setColor(m_info->color);
    const int color = m_info->color;
    SendToView([&](OrviSettingPenInfo& info) { info.color = color; });
}

// Handles both colours and the palette's two special entries. Types from 1 to kCustomType carry a
// colour; the spoid type only switches tools and leaves the record's colour alone.
void CPenSettingViewWnd::colorChanged(int color, int type) {
    if (!m_info || !m_penManager) return;
    const int position = m_penManager->GetPenPluginIndexByPenName(m_info->name);
    // Stops when the record's pen is unknown or is not the one selected, so the colour cannot
    // reach a different pen.
    if (position == -1 || position != m_currentIndex) return;
    // A pen with its own opacity keeps it; the palette's colours carry alpha 0xFE.
    OrviPenInterface* pen = PenAt(position);
    // With 0xFE112233 coming in and a record alpha of 0x80, the colour used is 0x80112233.
    if (pen && pen->getPenAttribute(OrviPenInterface::PEN_ATTRIBUTE_ALPHA))
        color = WithAlpha(color, AlphaOf(m_info->color));
    const bool isColour = type >= 1 && type <= kCustomType;
    if (isColour) {
        m_info->color = color;
        if (m_view) {
            SendToView([&](OrviSettingPenInfo& info) {
                info.color = color;
                m_currentColor = color;
            });
            // Picking a colour also ends a running colour pick, as the tool types go back to the
            // pen.
            SetAllActions(kActionPen);
        }
    }
    if (type == kCustomType && m_palette) {
        m_palette->SetColorPickerMode();
        ResetLayout();
    }
    if (type == kSettingSpoidType && m_view) {
        SetAllActions(kActionColorPicker);
        // The owner is hidden while the user picks a colour from the canvas; a later ResetLayout
        // shows it again.
        if (QWidget* owner = parentWidget()) owner->hide();
        if (m_picker) m_picker->show();
    }
    // Runs for all types; for one without a colour it sets the record's unchanged colour again.
    if (OrviPenInterface* current = CurrentPen()) current->setColor(m_info->color);
    if (isColour && m_strip) m_strip->setStrokeColor(color);
    ResetPenPreview();
}

// Differs from OnColorChanged below only in the case of its first letter; the two are separate
// callbacks, so a rename can easily hit the wrong one. Unlike colorChanged, it does not ask that
// the record's pen be the selected one.
void CPenSettingViewWnd::onColorChanged(int color, int, int) {
    if (!m_info || !m_penManager) return;
    const int position = m_penManager->GetPenPluginIndexByPenName(m_info->name);
    if (position == -1) return;
    OrviPenInterface* pen = PenAt(position);
    if (pen && pen->getPenAttribute(OrviPenInterface::PEN_ATTRIBUTE_ALPHA))
        color = WithAlpha(color, AlphaOf(m_info->color));
    m_info->color = color;
    if (m_strip) m_strip->setStrokeColor(color);
    ResetPenPreview();
    SendToView([&](OrviSettingPenInfo& info) {
        info.color = color;
        m_currentColor = color;
    });
    if (m_palette) {
        // The palette gets the colour opaque, while its user icon gets it with the pen's own
        // alpha.
        m_palette->setColor(WithAlpha(m_info->color, 0xFF));
        m_palette->DrawUserIcon(color);
    }
    if (OrviPenInterface* current = CurrentPen()) current->setColor(m_info->color);
    if (m_palette) m_palette->SetColorPickerMode();
    if (m_view) {
        // Sets tool types 2 and 1 only; type 3, which SetAllActions also covers, keeps its action.
        m_view->SetToolTypeAction(2, kActionPen);
        m_view->SetToolTypeAction(1, kActionPen);
    }
}

void CPenSettingViewWnd::OnColorChanged(int color) {
    SendToView([&](OrviSettingPenInfo& info) {
        info.color = color;
        m_currentColor = color;
    });
    if (m_picker) m_picker->setColor(color);
    if (OrviPenInterface* pen = CurrentPen(); pen && m_info) pen->setColor(m_info->color);
}

void CPenSettingViewWnd::OnFloatingColorPickerClosed() {
    // The tools go back to the pen only if the colour pick is still on; an action chosen in the
    // meantime is left as it is. One tool type is enough to ask, as SetAllActions sets all three
    // together.
    if (m_view && m_view->GetToolTypeAction(kSpoidToolType) == kActionColorPicker)
        SetAllActions(kActionPen);
}

void CPenSettingViewWnd::OnChanged(bool) {}

}  // namespace Orvi
