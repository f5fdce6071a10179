#pragma once

// The user's canvas tool settings between runs: the setting of every pen, the text setting, the
// two remover settings, the selection setting and the pen presets, with the current pen, remover
// and preset. Held in memory as the engine's setting records, stored as five text values of the
// settings store ("KEY_SETTING_PEN_INFO", "KEY_SETTING_TEXT_INFO", "KEY_SETTING_REMOVER_INFO",
// "KEY_SETTING_SELECTION_INFO", "KEY_SETTING_PEN_PRESET_INFO"), each rewritten whenever its
// group changes. Every open note's canvas has a manager over the same values: the last change
// made anywhere is what the next canvas starts with.
//
// Text form: fields each followed by ":"; integers in decimal (colours as signed 32-bit ARGB),
// flags "1" or "0", names as they are, pen and remover sizes truncated to integers, the text's
// line spacing and size as trimmed decimals. Empty fields are skipped when reading. Whatever a
// stored value holds, what is loaded is sound: indexes in range, sizes finite and not negative,
// at most 36 presets, and saving it again gives the same text.

#include <memory>
#include <string>
#include <vector>

#include "orvi/OrviSettingInfo.h"

class SettingStore;

namespace ControlCore {

class SettingViewInfoManager {
public:
    static constexpr int kMaxPresets = 36;
    static constexpr int kMaxPens = 36;

    // The store is not owned and outlives the manager; it is first read by construct, until then
    // the manager holds the built-in defaults.
    explicit SettingViewInfoManager(SettingStore* store);
    virtual ~SettingViewInfoManager();
    SettingViewInfoManager(const SettingViewInfoManager&) = delete;
    SettingViewInfoManager& operator=(const SettingViewInfoManager&) = delete;

    // Loads the five values and writes back each that is not stored in its canonical form.
    // parent is not used; density bounds the text size (density x 8 to density x 64).
    bool construct(void* parent, float density);
    void loadData();
    int savePenData();
    int saveTextData();
    int saveRemoverData();
    int saveSelectionData();
    int savePenPresetData();
    // Reads the presets and the current preset again; writes nothing.
    void ReloadPenPresetData();

    const std::vector<std::unique_ptr<Orvi::OrviSettingPenInfo>>& getSettingPenInfoList() const;
    int getCurrentPenIndex() const;
    const Orvi::OrviSettingPenInfo* getCurrentSettingPenInfo() const;
    // The first pen of that name; null when none.
    const Orvi::OrviSettingPenInfo* findSettingPenInfo(const std::string& name) const;
    const Orvi::OrviSettingTextInfo* getSettingTextInfo() const;
    int getCurrentRemoverType() const;
    // The remover of type 0 or 1; null for another type.
    const Orvi::OrviSettingRemoverInfo* getSettingRemoverInfo(int type) const;
    const Orvi::OrviSettingRemoverInfo* getCurrentSettingRemoverInfo() const;
    const Orvi::OrviSettingSelectionInfo* getSettingSelectionInfo() const;
    const std::vector<std::unique_ptr<Orvi::OrviSettingPenInfo>>& getSettingPenPresetInfoList()
        const;
    const Orvi::OrviSettingPenInfo* getSettingPenPresetInfo(int index) const;
    int getSettingPenPresetInfoCount() const;
    int getCurrentPresetIndex() const;
    bool isPresetApplied() const;

    // The pen of the record's name takes a copy of it and becomes current; then, unless a preset
    // was just applied, the current preset mark is dropped.
    void setSettingPenInfo(const Orvi::OrviSettingPenInfo& pen);
    void setSettingTextInfo(const Orvi::OrviSettingTextInfo& text);
    // Ignored unless the type is 0 or 1.
    void setSettingRemoverInfo(const Orvi::OrviSettingRemoverInfo& remover);
    void setSettingSelectionInfo(const Orvi::OrviSettingSelectionInfo& selection);
    // True for a duplicate of a stored preset (sizes equal to a tenth), nothing added. Otherwise
    // the preset goes first and false is returned; a 37th preset, or one without a name, is
    // refused (logged, nothing added). The current preset mark follows its preset.
    bool addSettingPenPresetInfo(const Orvi::OrviSettingPenInfo& preset);
    // Removes the preset at the index (logged and nothing changed outside the list); the current
    // preset mark follows its preset, and is dropped with it.
    void deleteSettingPenPresetInfo(int index);
    // -1 for none; an index outside the presets is taken as -1.
    void setCurrentPresetIndex(int index);
    void setPresetApplied(bool applied);

    // The five values as they would be written now.
    std::string penValue() const;
    std::string textValue() const;
    std::string removerValue() const;
    std::string selectionValue() const;
    std::string presetValue() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace ControlCore
