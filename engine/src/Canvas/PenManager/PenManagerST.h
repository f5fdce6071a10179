#pragma once

#include <memory>
#include <mutex>

#include "orvi/PenManagerST.h"
#include "orvi/PluginManager.h"

namespace Orvi {

struct PenManagerSTBody;

// The process's list of pen plug-ins: every plug-in of type "Pen" by its full class name
// (package name + "." + class name). It loads a listed pen on request and unloads it again.
//
// One object per process, made on the first getInstance from whichever thread comes first and
// destroyed at exit. The list and the plug-in manager sit behind one lock, so canvases built on
// different threads share it safely; an install notice rebuilds the list beside the old one and
// swaps it in under the lock.
class PenManagerST : public PluginEventListener {
public:
    static constexpr const char* kPenType = "Pen";

    static PenManagerST* getInstance();

    // Builds the plug-in manager over the context (the framework's callback table, used until
    // the process ends) and reads the list. A second call keeps the first context and answers
    // true.
    bool SetContext(void* context);
    // A new load of the listed pen; null without context, for a null argument, an unlisted name
    // or a plug-in that cannot be loaded.
    PenLoadRecord* getPen(String* loadArgument, String* fullClassName);
    // Unloads the pen of the record and frees the record; null is ignored.
    void removePen(PenLoadRecord* record);

    // A notice for the type "Pen" reads the list again; other types leave it as it is.
    void onInstalled(const String* type, const String* name) override;
    void onUninstalled(const String* type, const String* name) override;

    // What the list holds now (0 without context), the context kept, and how many times the list
    // has been read.
    int GetPenCount();
    void* GetContext();
    int GetListReads();

    PenManagerST();
    ~PenManagerST() override;
    PenManagerST(const PenManagerST&) = delete;
    PenManagerST& operator=(const PenManagerST&) = delete;

private:
    void Reload(const String* type);

    std::mutex m_mutex;
    std::unique_ptr<PenManagerSTBody> m_impl;
};

}  // namespace Orvi
