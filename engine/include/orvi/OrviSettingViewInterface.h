#pragma once

#include "orvi/Export.h"
#include "orvi/OrviSettingInfo.h"

namespace Orvi {

// The tool settings of a canvas view, as the setting windows change them: read a record, change
// one field, set it back. Records pass by value; a set applies the record to the canvas and
// reports a copy to the view's change listener. Tool types 1, 2 and 3 are the pen's, the
// finger's and the mouse's; action 2 draws with the pen, 5 picks a colour (the spoid). The
// operations keep this order: views of other builds call them by their place in the table.
class OrviSettingViewInterface {
public:
    // Told the colour under the spoid (ARGB).
    class ORVI_EXPORT SpoidColorPickerChangedEventListener {
    public:
        SpoidColorPickerChangedEventListener() = default;
        SpoidColorPickerChangedEventListener(const SpoidColorPickerChangedEventListener&) = default;
        SpoidColorPickerChangedEventListener& operator=(
            const SpoidColorPickerChangedEventListener&) = default;
        virtual ~SpoidColorPickerChangedEventListener();
        virtual void OnColorChanged(int color) = 0;
    };

    // Told whether the page's background is opaque (alpha 255), whenever that changes.
    class ORVI_EXPORT OrviBackgroundColorChangeListener {
    public:
        OrviBackgroundColorChangeListener() = default;
        OrviBackgroundColorChangeListener(const OrviBackgroundColorChangeListener&) = default;
        OrviBackgroundColorChangeListener& operator=(const OrviBackgroundColorChangeListener&) =
            default;
        virtual ~OrviBackgroundColorChangeListener();
        virtual void OnChanged(bool opaque) = 0;
    };

    virtual void SetTextSettingInfo(OrviSettingTextInfo info) = 0;
    virtual OrviSettingTextInfo GetTextSettingInfo() = 0;
    virtual void SetPenSettingInfo(OrviSettingPenInfo info) = 0;
    virtual OrviSettingPenInfo GetPenSettingInfo() = 0;
    virtual void SetEraserSettingInfo(OrviSettingEraserInfo info) = 0;
    virtual OrviSettingEraserInfo GetEraserSettingInfo() = 0;
    virtual void SetRemoverSettingInfo(OrviSettingRemoverInfo info) = 0;
    virtual OrviSettingRemoverInfo GetRemoverSettingInfo() = 0;
    virtual void SetSelectionSettingInfo(OrviSettingSelectionInfo info) = 0;
    virtual OrviSettingSelectionInfo GetSelectionSettingInfo() = 0;
    virtual void SetToolTypeAction(int toolType, int action) = 0;
    virtual int GetToolTypeAction(int toolType) = 0;
    // The view keeps the listener (null forgets it) and never deletes it.
    virtual void SetSpoidColorPickerChangedEventListener(
        SpoidColorPickerChangedEventListener* listener) = 0;
    virtual void SetBackgroundColorChangeListener(OrviBackgroundColorChangeListener* listener) = 0;

protected:
    // Views are never deleted through this interface.
    ~OrviSettingViewInterface() = default;
};

}  // namespace Orvi
