#pragma once

#include <memory>

#include "orvi/Export.h"

namespace Orvi {

class Bitmap;
class List;
class OrviPenInterface;
class OrviPluginManager;
class String;
struct OrviPluginInfo;
struct PenPluginInfoBody;
struct PenPluginManagerBody;

// One pen of the plug-in list: its name (the descriptor's class name), a copy of its
// descriptor and, once loaded, the pen object (the plug-in manager's; never owned here).
// Built in two phases; without body every call does nothing and answers null or false.
class ORVI_EXPORT OrviPenPluginInfo {
public:
    OrviPenPluginInfo();
    ~OrviPenPluginInfo();
    OrviPenPluginInfo(const OrviPenPluginInfo&) = delete;
    OrviPenPluginInfo& operator=(const OrviPenPluginInfo&) = delete;

    // Copies the descriptor; the name stays empty until SetName. E_ALREADY_INIT on a constructed
    // entry, E_OUT_OF_MEMORY.
    bool Construct(OrviPluginInfo info);
    // The name becomes the descriptor's class name.
    void SetName(OrviPluginInfo info);

    String* GetPenName();
    OrviPluginInfo* GetPluginInfo();
    String* GetPackageName();
    void SetPenPluginObject(OrviPenInterface* pen);
    OrviPenInterface* GetPenPluginObject();
    // Whether the pen was given its drawing bitmap.
    void SetBitmap(bool set);
    bool IsSetBitmap();
    void SetLoaded(bool loaded);
    bool IsLoaded();

    // The drawing bitmap of the pen previews that draw with this entry's pen: one of
    // width x height, made on the first call and remade when another size is asked for (the pen
    // is given the new one before the old one ends); the entry owns it and takes it back from
    // the pen when it ends. Null without pen object, for a side outside 1..16,384 or when it
    // cannot be made.
    Bitmap* PrepareDrawingBitmap(int width, int height);

private:
    std::unique_ptr<PenPluginInfoBody> m_impl;
};

// The pens the plug-in framework lists (type "Pen"), in its order, each an OrviPenPluginInfo
// owned by the list. The plug-in manager is borrowed and must outlive this list: its end unloads
// the pen objects the entries point at. Built in two phases; without body every call does
// nothing and answers -1 or null.
class ORVI_EXPORT OrviPenPluginManager {
public:
    OrviPenPluginManager();
    // Ends every entry, also those UninstallPenPlugin took out of the list; unloads nothing.
    ~OrviPenPluginManager();
    OrviPenPluginManager(const OrviPenPluginManager&) = delete;
    OrviPenPluginManager& operator=(const OrviPenPluginManager&) = delete;

    // Lists the manager's pens. E_ALREADY_INIT on a constructed list, E_OUT_OF_MEMORY.
    bool Construct(OrviPluginManager* manager);
    // Appends the framework's pens again and counts the ones appended now.
    void InitPenPlugin();

    int GetPenCount();
    // The index of the first entry of that name (or package name), -1 when none.
    int GetPenPluginIndexByPenName(const String* name);
    int GetPenPluginIndexByPackageName(const String* package);
    // The entries (OrviPenPluginInfo*), borrowed.
    List* GetPenPluginInfoList();
    void SetPluginManager(OrviPluginManager* manager);

    // Gives the first entry of that name its pen object when it has none yet (a pen the
    // framework cannot load stays null and is tried again by the next call).
    void LoadPenPlugin(const String* name);
    void InstallPenPlugin(const String* name);
    // Takes the first entry whose package name starts with package out of the list; the entry
    // lives on until this list ends, and its pen stays loaded.
    void UninstallPenPlugin(const String* package);

private:
    std::unique_ptr<PenPluginManagerBody> m_impl;
};

}  // namespace Orvi
