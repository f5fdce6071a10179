#pragma once

// A canvas's pens and stored tool settings: it owns the stored-settings manager, pushes the
// stored settings into the view when the canvas is made, loads the pen plug-ins (so that their
// size limits can be asked) and draws pen previews for the tool panes. A pen plug-in that cannot
// be loaded is logged and left out. UI thread only.

#include <QString>
#include <memory>

#include "orvi/OrviSettingInfo.h"

class QPainter;
class QWidget;
class SettingStore;

namespace Orvi {
class OrviPenPluginInfo;
class OrviView;
class String;
}  // namespace Orvi

namespace ControlCore {

class SettingViewInfoManager;
struct SettingViewAccess;
struct SettingViewImpl;

class SettingView {
public:
    // The display density the stored text size is bounded by.
    static constexpr float kDensity = 3.0f;

    // What a preview shows of a pen of a size: the stroke size drawn and how much lower the
    // preview's bottom goes, so that wide pens get more room.
    struct PreviewStroke {
        float strokeSize;
        int bottomExtra;
    };
    static PreviewStroke previewStroke(const QString& penName, float size);

    // The stored settings live in the store (not owned, it outlives the view); null: the user's
    // settings file.
    explicit SettingView(SettingStore* store = nullptr);
    virtual ~SettingView();
    SettingView(const SettingView&) = delete;
    SettingView& operator=(const SettingView&) = delete;

    // Loads the stored settings and pushes them to the view, then loads the pen plug-ins. False,
    // with nothing kept, on a second call, without a view, or when the settings or the plug-in
    // lists cannot be made.
    bool construct(QWidget* parent, Orvi::OrviView* view);
    // Releases the plug-in lists and the stored settings. True.
    bool destruct();
    // Sends every stored pen but the current one, then the remover types but the current one,
    // then the current pen, the text, the current remover and the selection to the view.
    void setInfoToOrvi();
    float getDensity() const;

    // The pen that draws for a pen name: the name itself when its plug-in loaded; for one of the
    // system's pens whose plug-in did not load, its stand-in (Orvi::GetStandInPenName) when that
    // loaded, else the ink pen when that loaded; otherwise the name itself.
    QString drawingPenName(const QString& penName) const;

    // The smallest and largest size the pen that draws for that name (drawingPenName) takes; -1
    // when no loaded pen plug-in draws it.
    float getPenMinSettingValue(const Orvi::String* penName);
    float getPenMaxSettingValue(const Orvi::String* penName);
    float getPenMinSettingValue(const QString& penName);
    float getPenMaxSettingValue(const QString& penName);
    // The number of pen plug-ins that loaded.
    int getLoadedPenCount() const;

    // A preview of the pen into the rectangle (right and bottom exclusive), drawn as the pen that
    // draws for it (drawingPenName) at the colour and size given, with that pen's preview rule of
    // previewStroke; of preset index (nothing for an index outside the presets).
    void drawPenPreview(QPainter* painter, int left, int top, int right, int bottom,
                        const QString& penName, int color, float size);
    void drawPresetPreview(QPainter* painter, int left, int top, int right, int bottom, int index);
    // There is no setting window of its own: nothing happens.
    void closeSettingView();

    // ---- The stored settings (null, 0 or nothing before construct and after destruct)
    SettingViewInfoManager* getInfoManager() const;
    const Orvi::OrviSettingPenInfo* getCurrentSettingPenInfo() const;
    const Orvi::OrviSettingTextInfo* getSettingTextInfo() const;
    const Orvi::OrviSettingRemoverInfo* getCurrentSettingRemoverInfo() const;
    const Orvi::OrviSettingSelectionInfo* getSettingSelectionInfo() const;
    void setSettingPenInfo(const Orvi::OrviSettingPenInfo& pen);
    // Only the view's general text setting (state 1) is stored.
    void setSettingTextInfo(const Orvi::OrviSettingTextInfo& text, int state);
    void setSettingRemoverInfo(const Orvi::OrviSettingRemoverInfo& remover);
    void setSettingSelectionInfo(const Orvi::OrviSettingSelectionInfo& selection);
    const Orvi::OrviSettingPenInfo* findSettingPenInfo(const QString& name) const;
    bool addSettingPenPresetInfo(const Orvi::OrviSettingPenInfo& preset);
    void deleteSettingPenPresetInfo(int index);
    int getSettingPenPresetInfoCount() const;
    const Orvi::OrviSettingPenInfo* getSettingPenPresetInfo(int index) const;
    void setCurrentPresetIndex(int index);
    void setPresetApplied(bool applied);
    void ReloadPenPresetData();

private:
    friend struct SettingViewAccess;
    // The loaded pen plug-in of that name, or null.
    Orvi::OrviPenPluginInfo* loadedPlugin(const QString& penName) const;

    std::unique_ptr<SettingViewImpl> m_impl;
};

}  // namespace ControlCore
