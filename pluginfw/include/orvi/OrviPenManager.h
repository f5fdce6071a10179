#pragma once

#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/InstallEventListener.h"
#include "orvi/OrviPenInterface.h"
#include "orvi/String.h"

namespace Orvi {

class Bitmap;
class List;
class MotionEvent;
class String;
class OrviPen;
struct OrviPenBody;
struct OrviPenManagerBody;

// What GetPenInfoList tells of one pen. The record owns copies of its strings: they stay valid
// after later listings and after the pen manager is gone. Copying copies the texts.
struct ORVI_EXPORT OrviPenInfo {
    OrviPenInfo();
    OrviPenInfo(const OrviPenInfo& other);
    ~OrviPenInfo();
    OrviPenInfo& operator=(const OrviPenInfo& other);

    String* name;  // the descriptor's nameUri
    String* className;
    int version;
    String* iconImageUri;
    int flag;  // the descriptor's reservedFlag
};

// The pen API of applications and windows: lists the "Pen" descriptors and makes pens by class
// name, each over a plug-in manager of its own. Windows are opaque window pointers.
class ORVI_EXPORT OrviPenManager {
public:
    // Told of pen packages installed or removed; the manager only stores it.
    using InstallEventListener = Orvi::InstallEventListener;

    // The full names (package "." class) of the built-in pens.
    struct ORVI_EXPORT PenNames {
        PenNames();
        ~PenNames();
        PenNames(const PenNames&) = delete;
        PenNames& operator=(const PenNames&) = delete;

        String InkPen;
        String Pencil;
        String Marker;
        String Brush;
        String ChineseBrush;
        String MagicPen;
        String ObliquePen;
        String FountainPen;
    };

    OrviPenManager();
    // Unloads every pen still loaded; pens made by this manager and not destroyed stay as
    // objects but fail every operation from then on (E_INVALID_STATE).
    ~OrviPenManager();
    OrviPenManager(const OrviPenManager&) = delete;
    OrviPenManager& operator=(const OrviPenManager&) = delete;

    // E_INVALID_ARG for a null window, E_INVALID_STATE on a constructed manager.
    bool Construct(void* window);
    void SetListener(InstallEventListener* listener);
    // Appends a new OrviPenInfo (the caller's to delete) per "Pen" descriptor.
    void GetPenInfoList(List* out);
    // A pen for the "Pen" descriptor of that class name ("InkPen"), or null with
    // E_DATA_NOT_FOUND when there is none. A pen whose plug-in cannot be loaded is returned
    // unloaded: its operations fail with E_INVALID_STATE.
    OrviPen* CreatePen(String* className);
    OrviPen* CreatePen(OrviPenInfo* info);
    OrviPen* CreatePen(OrviPenInfo* info, String* unused);
    OrviPen* CreatePen(String* className, String* unused);
    // Unloads the pen's plug-in and deletes the pen.
    void DestroyPen(OrviPen* pen);
    // Forgets the window and the listener; pens stay loaded until the destructor.
    void Close();

private:
    std::unique_ptr<OrviPenManagerBody> m_impl;
};

// One pen of a pen manager: a loaded pen plug-in and the window it draws for.
class ORVI_EXPORT OrviPen : public OrviPenInterface::ChangedEventListener {
public:
    static constexpr int PEN_ATTRIBUTE_THICKNESS = 0;
    static constexpr int PEN_ATTRIBUTE_ALPHA = 1;
    static constexpr int PEN_ATTRIBUTE_COLOR = 2;
    static constexpr int PEN_ATTRIBUTE_CURVE = 3;
    static constexpr int PEN_ATTRIBUTE_ADVANCED_SETTING = 4;

    void onChanged(String* setting) override;

    OrviPen();
    virtual ~OrviPen();
    OrviPen(const OrviPen&) = delete;
    OrviPen& operator=(const OrviPen&) = delete;

    // A null window or pen object is reported (E_INVALID_ARG) but still makes the pen; without a
    // pen object it is a pen that is not loaded. E_INVALID_STATE on a constructed pen.
    bool Construct(void* window, OrviPenInterface* pen);
    OrviPenInterface* GetPenObject();

    // Every operation below fails with E_INVALID_STATE (and a zero result) on a pen that is not
    // loaded or whose manager is gone.
    void Draw(MotionEvent* event, RectF* dirtyRect);
    void RedrawPen(MotionEvent* event, RectF* dirtyRect);
    void SetBitmap(Bitmap& bitmap);
    Bitmap* GetBitmap();
    void SetSize(float size);
    float GetSize();
    void SetColor(int argb);
    int GetColor();
    void EnableCurve(bool enabled);
    bool IsCurvable();
    bool GetPenAttribute(int attribute);
    float GetMaxSettingValue();
    float GetMinSettingValue();
    // The advanced setting is not passed to the plug-in; GetAdvancedSetting answers null.
    void SetAdvancedSetting(String* setting);
    String* GetAdvancedSetting();
    // Stores the listener; nothing is shown.
    void ShowAdvancedSetting(OrviPenInterface::ChangedEventListener* listener, void* parent);
    void HideAdvancedSetting();

private:
    friend class OrviPenManager;
    std::unique_ptr<OrviPenBody> m_impl;
};

}  // namespace Orvi
