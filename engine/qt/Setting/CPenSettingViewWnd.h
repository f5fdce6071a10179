#pragma once

#include <QWidget>
#include <memory>

#include "Setting/CPenThicknessSeekBar.h"
#include "Setting/OrviColorGradationView.h"
#include "Setting/OrviColorPaletteView.h"
#include "Setting/OrviColorPickerWnd.h"
#include "orvi/OrviSettingPenWnd.h"
#include "orvi/OrviSettingViewInterface.h"

namespace Orvi {

class CPenSelectingView;
class List;
class OrviPenInterface;
class OrviPenPluginManager;
class OrviPluginManager;
class OrviSettingPenInfo;
class String;

// The content of the pen setting window: from the top the pen type strip, the size bar, the
// opacity bar (for the marker only), the colour palette and the colour gradation. It keeps its
// own pen record, sets size and colour on the pen objects so that the sample follows, and sends
// every change to the attached canvas view (read the record, change it, set it back), then to
// the pen-changed listener. While the canvas picks colours it shows the floating colour picker.
class CPenSettingViewWnd : public QWidget,
                           public OrviColorPickerWnd::OrviColorPickerWndListener,
                           public OrviColorGradationView::onColorChangedListener,
                           public OrviColorPaletteView::OnColorChangedListener,
                           public OrviSettingViewInterface::SpoidColorPickerChangedEventListener,
                           public OrviSettingViewInterface::OrviBackgroundColorChangeListener,
                           public SeekBarOwner {
public:
    static constexpr int SETTING_VIEW_POSITION_CHILD_WIDTH = 480;
    static constexpr int SETTING_VIEW_PENSELECTINGVIEW_HEIGHT = 141;
    static constexpr int SETTING_VIEW_COLORSELECTVIEW_HEIGHT = 113;
    static constexpr int SETTING_VIEW_COLORPICKERVIEW_HEIGHT = 113;
    static constexpr int SETTING_VIEW_THICKNESSWND_HEIGHT = 86;
    static constexpr int SETTING_VIEW_THICKNESSWND_YPOS = 166;
    static constexpr float mArtSizeMin = 20, mArtSizeMax = 40;
    static constexpr float mPenSizeMin = 1, mPenSizeMax = 20;
    static constexpr float mPencilSizeMin = 1, mPencilSizeMax = 20;
    static constexpr float mCalligraphySizeMin = 10, mCalligraphySizeMax = 30;
    static constexpr float mHighlighterSizeMin = 30, mHighlighterSizeMax = 50;
    // Where the pen window puts the view, below its title strip.
    static constexpr int kTop = 80;
    // Tool types and actions the view sets on the canvas.
    static constexpr int kActionPen = 2;
    static constexpr int kActionColorPicker = 5;

    explicit CPenSettingViewWnd(QWidget* owner);
    // Takes its listeners back from the canvas view, then ends its children, the pen list and
    // the plug-in manager, in that order.
    ~CPenSettingViewWnd() override;

    // Builds the floating picker, the plug-in managers, the own record and the children, and
    // lays them out; false when the plug-in manager or the record cannot be made.
    bool Create();

    void setCanvasView(OrviSettingViewInterface* view);
    OrviSettingViewInterface* CanvasView() const { return m_view; }
    void setOrviSettingPenChangedListener(OrviSettingPenWnd::OrviSettingPenChangedListener* l);
    void refreshSettingView(bool fromView);
    void penTypeSetting(int index);
    void ResetLayout();
    void ResetPenPreview();
    void initPenPlugin();
    // The shown or hidden window: shown, it takes the canvas view's pen setting.
    void OnShowWindow(bool shown);

    void OnPenSizeChanged() override;
    void OnPenAlphaChanged() override;
    void OnFloatingColorPickerClosed() override;
    void onColorChanged(int color, int x, int y) override;
    void colorChanged(int color, int type) override;
    void OnColorChanged(int color) override;
    void OnChanged(bool opaque) override;

    // The own record (borrowed); null before Create.
    OrviSettingPenInfo* Info() const { return m_info.get(); }
    // Copies the record's fields into the own record.
    void SetInfo(const OrviSettingPenInfo& info);
    List* GetPenPluginInfoList() const { return m_penList.get(); }
    OrviPenPluginManager* GetPenPluginManager() const { return m_penManager.get(); }
    int CurrentPosition() const { return m_currentIndex; }
    int CurrentColor() const { return m_currentColor; }

    CPenSelectingView* Strip() const { return m_strip.get(); }
    CPenThicknessSeekBar* SizeBar() const { return m_sizeBar.get(); }
    CPenThicknessSeekBar* AlphaBar() const { return m_alphaBar.get(); }
    OrviColorPaletteView* Palette() const { return m_palette.get(); }
    OrviColorGradationView* Gradation() const { return m_gradation.get(); }
    OrviColorPickerWnd* Picker() const { return m_picker.get(); }

private:
    OrviPenInterface* CurrentPen() const;
    OrviPenInterface* PenAt(int position) const;
    // Reads the view's record, lets change adjust it, sets it back and tells the listener.
    template <class Change>
    void SendToView(Change change);
    void Notify(const OrviSettingPenInfo& info);
    void SetAllActions(int action);
    void SetSizeProgress(float size);
    void SetAlphaProgress(int alpha);
    void TakeRecord(const OrviSettingPenInfo& from);
    void AttachListeners(OrviSettingViewInterface* view);
    void DetachListeners(OrviSettingViewInterface* view);

    bool m_laidOut = false;
    // The plug-in manager outlives the pen list over it, whose entries point at its pens.
    std::unique_ptr<OrviPluginManager> m_plugins;
    std::unique_ptr<OrviPenPluginManager> m_penManager;
    int m_penCount = 0;
    std::unique_ptr<List> m_penList;
    OrviSettingViewInterface* m_view = nullptr;
    std::unique_ptr<String> m_penName;
    int m_currentIndex = 0;
    int m_currentColor = 0;
    std::unique_ptr<OrviSettingPenInfo> m_info;
    OrviSettingPenWnd::OrviSettingPenChangedListener* m_listener = nullptr;
    // What the view last put on each bar: a bar that still shows it was not moved by the user.
    int m_sizeShown = 0;
    int m_alphaShown = 0;
    // The children end before the pen list and the plug-in manager their pictures draw with.
    std::unique_ptr<OrviColorPickerWnd> m_picker;
    std::unique_ptr<CPenSelectingView> m_strip;
    std::unique_ptr<CPenThicknessSeekBar> m_sizeBar;
    std::unique_ptr<CPenThicknessSeekBar> m_alphaBar;
    std::unique_ptr<OrviColorPaletteView> m_palette;
    std::unique_ptr<OrviColorGradationView> m_gradation;
};

}  // namespace Orvi
