// The stored tool settings read from any text: the input's bytes, split at NUL bytes, are the
// five stored values (pens, text, removers, selection, presets). A manager constructed over them
// must hold sound settings (every index in range, sizes finite and not negative, at most 36
// presets) and write each value in a form that reads back as itself: a second manager over what
// the first wrote writes the same texts.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SettingStore/SettingStore.h"
#include "SettingViewInfoManager/SettingViewInfoManager.h"

namespace {

using ControlCore::SettingViewInfoManager;

constexpr const char* kKeys[] = {"KEY_SETTING_PEN_INFO", "KEY_SETTING_TEXT_INFO",
                                 "KEY_SETTING_REMOVER_INFO", "KEY_SETTING_SELECTION_INFO",
                                 "KEY_SETTING_PEN_PRESET_INFO"};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "SettingViewInfo_fuzz: %s\n", what);
    std::abort();
}

bool SoundSize(float size) {
    return std::isfinite(size) && size >= 0;
}

void CheckSound(const SettingViewInfoManager& m) {
    const int pens = static_cast<int>(m.getSettingPenInfoList().size());
    if (pens < 1 || pens > SettingViewInfoManager::kMaxPens) Fail("pen count");
    if (m.getCurrentPenIndex() < 0 || m.getCurrentPenIndex() >= pens) Fail("current pen");
    for (const auto& pen : m.getSettingPenInfoList())
        if (!SoundSize(pen->size)) Fail("pen size");
    if (m.getCurrentRemoverType() != 0 && m.getCurrentRemoverType() != 1) Fail("remover type");
    for (int type : {0, 1})
        if (!SoundSize(m.getSettingRemoverInfo(type)->size)) Fail("remover size");
    const int presets = m.getSettingPenPresetInfoCount();
    if (presets > SettingViewInfoManager::kMaxPresets) Fail("preset count");
    if (m.getCurrentPresetIndex() < -1 || m.getCurrentPresetIndex() >= presets)
        Fail("current preset");
    const float textSize = m.getSettingTextInfo()->size;
    if (!(textSize >= 24 && textSize <= 192)) Fail("text size");
    if (!SoundSize(m.getSettingTextInfo()->lineSpacing)) Fail("line spacing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemorySettingStore store;
    size_t start = 0;
    for (int key = 0; key < 5 && start <= size; ++key) {
        size_t end = start;
        while (end < size && data[end] != 0) ++end;
        store.write(kKeys[key],
                    std::string(reinterpret_cast<const char*>(data) + start, end - start));
        start = end + 1;
    }
    MemorySettingStore second;
    {
        SettingViewInfoManager manager(&store);
        manager.construct(nullptr, 3.0f);
        CheckSound(manager);
        for (const char* key : kKeys) second.write(key, store.stored(key));
    }
    SettingViewInfoManager again(&second);
    again.construct(nullptr, 3.0f);
    CheckSound(again);
    for (const char* key : kKeys)
        if (second.stored(key) != store.stored(key)) Fail("a value not written in its own form");
    return 0;
}
