/*
 * Holds the pen, text, remover, selection and preset settings in memory and mirrors them to a
 * SettingStore as five strings of fields, each field ended by a colon. The loaders accept damaged
 * values by bounding indexes and filling in defaults, and the value builders write the same state
 * back in one canonical form. The constructor loads the defaults without touching the store;
 * construct then sets the density and reads the stored values, so it has to run before they can be
 * seen. Changes go to the record in memory first and are then written as a whole value, while the
 * preset-applied flag stays in memory. The lists own their records, so a pointer handed out is
 * good until that record is replaced, deleted or loaded again.
 */
#include "SettingViewInfoManager/SettingViewInfoManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "NumberText/NumberText.h"
#include "SdkText/SdkText.h"
#include "SettingStore/SettingStore.h"
#include "orvi/Log.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

constexpr const char* kTag = "[CORE:SettingViewInfoManager] ";
constexpr const char* kPenKey = "KEY_SETTING_PEN_INFO";
constexpr const char* kTextKey = "KEY_SETTING_TEXT_INFO";
constexpr const char* kRemoverKey = "KEY_SETTING_REMOVER_INFO";
constexpr const char* kSelectionKey = "KEY_SETTING_SELECTION_INFO";
constexpr const char* kPresetKey = "KEY_SETTING_PEN_PRESET_INFO";

// The first field and at most this many more are read (a count and an index, 36 groups of 4).
constexpr size_t kMaxFields = 1 + 1 + 4 * 36;
// In order: the colour, the curvable flag, the name and the size.
constexpr int kFieldsPerPen = 4;
constexpr float kDefaultPenSize = 10.0f;
constexpr float kDefaultRemoverSize = 10.0f;
constexpr float kDefaultLineSpacing = 1.3f;
constexpr float kDefaultTextSize = 10.0f;
// 0xFF000000 as a signed 32-bit integer, the form in which colours are stored.
constexpr int kOpaqueBlack = -16777216;
constexpr int kRemoverTypes = 2;

struct DefaultPen {
    const char* name;
    int size;
};
// The order matters: it becomes the order of the pen list, and the default value selects index 0,
// the first entry.
constexpr DefaultPen kDefaultPens[] = {{"FountainPen", 20},  {"ObliquePen", 40}, {"InkPen", 10},
                                       {"Pencil", 10},       {"Brush", 60},      {"Marker", 10},
                                       {"ChineseBrush", 60}, {"MagicPen", 60}};

using PenList = std::vector<std::unique_ptr<Orvi::OrviSettingPenInfo>>;

// The fields of a stored value: the runs between ":" (empty runs skipped), at most the first
// kMaxFields.
std::vector<std::string> fieldsOf(const std::string& value) {
    std::vector<std::string> fields;
    size_t start = 0;
    // The limit is 1 + 1 + 4 * 36 = 146 fields. A value ending in a colon leaves start equal to
    // the size for one more round, which adds nothing.
    while (start <= value.size() && fields.size() < kMaxFields) {
        size_t end = value.find(':', start);
        if (end == std::string::npos) end = value.size();
        // Skipping an empty run moves the later fields forward: "1::x" gives "1" and "x". Whatever
        // is written must therefore have no empty field.
        if (end > start) fields.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// Characters of UTF-8 text.
size_t charCount(const std::string& text) {
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are not counted, so a character of two or
    // three bytes counts once.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::string text(const Orvi::String* s) {
    return utf8Of(s);
}

// Replaces an owned String of a record with a new one of the text; false when it cannot be made.
bool setText(Orvi::String*& field, const std::string& utf8) {
    // The new String is complete before the old one is deleted, so on failure the field keeps its
    // text. The record owns the String through a raw pointer, hence the delete and release.
    auto made = std::make_unique<Orvi::String>();
    if (!made->Construct(utf8.c_str())) return false;
    delete field;
    field = made.release();
    return true;
}

// A name can be written as a field: not empty and without the separator.
bool writableName(const std::string& name) {
    // An empty name would be skipped on reading and a colon would split it in two; either way the
    // fields after it would be read from the wrong place.
    return !name.empty() && name.find(':') == std::string::npos;
}

float sizeOr(double size, float fallback) {
    // The range is tested as a double, before the cast, because a value too large for a float must
    // not be converted. Zero is accepted; NaN, infinite and negative sizes give the fallback.
    return std::isfinite(size) && size >= 0 && size <= 3.0e38 ? static_cast<float>(size) : fallback;
}

// A remover's size as the stored form writes it: truncated toward zero, within the int range.
std::string truncatedSize(float size) {
    if (!std::isfinite(size) || size <= 0) return "0";
    // As a float this constant is 2147483648, so every float that passes below it fits in an int.
    if (size >= 2147483647.0f) return "2147483647";
    return std::to_string(static_cast<int>(size));
}

// A pen's size as stored: the whole part exactly as the truncated form has it (a reader that
// takes the leading integer reads what it always read), then up to two decimals, so that every
// thickness the pen form sets (its levels step by 0.3) reads back as the same level.
std::string penSize(float size) {
    if (!std::isfinite(size) || size <= 0) return "0";
    if (size >= 2147483647.0f) return "2147483647";
    // For 10.3 the whole part is 10, the hundredths are 1030 and the result is "10.3". For 7.999
    // rounding gives 800, which is held at 799, so the result is "7.99" and its leading integer
    // stays 7.
    const int64_t whole = static_cast<int64_t>(size);
    // Rounded to hundredths, but never up into the next whole number.
    const int64_t hundredths =
        std::min<int64_t>(std::llround(static_cast<double>(size) * 100.0), whole * 100 + 99);
    const int fraction = static_cast<int>(hundredths - whole * 100);
    std::string out = std::to_string(whole);
    if (fraction <= 0) return out;
    out += '.';
    // The tenths digit is written even when it is zero, since 10.05 needs it; a zero in the
    // hundredths is left out.
    out += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) out += static_cast<char>('0' + fraction % 10);
    return out;
}

void appendField(std::string& out, const std::string& field) {
    out += field;
    out += ':';
}

// The advancedSetting of a pen is not among the fields, so it lasts only as long as the record in
// memory.
void appendPen(std::string& out, const Orvi::OrviSettingPenInfo& pen) {
    appendField(out, std::to_string(pen.color));
    appendField(out, pen.isCurvable ? "1" : "0");
    appendField(out, text(pen.name));
    appendField(out, penSize(pen.size));
}

// The complete groups of four fields from position first on, at most count of them.
PenList pensOf(const std::vector<std::string>& fields, size_t first, int count) {
    PenList pens;
    for (int k = 0; k < count; ++k) {
        const size_t at = first + static_cast<size_t>(k) * kFieldsPerPen;
        // The count in the value is not relied on: "2:0:-1:1:Pencil:10:-1:1" announces two pens,
        // but the second group is incomplete and one pen is returned. A negative count gives an
        // empty list.
        if (at + kFieldsPerPen > fields.size()) break;
        auto pen = std::make_unique<Orvi::OrviSettingPenInfo>();
        pen->color = wtoiSaturated(fields[at]);
        pen->isCurvable = fields[at + 1] == "1";
        if (!setText(pen->name, fields[at + 2])) break;
        pen->size = sizeOr(leadingReal(fields[at + 3]), kDefaultPenSize);
        pens.push_back(std::move(pen));
    }
    return pens;
}

std::string defaultPenValue() {
    // The value starts "8:0:", for eight pens with the first one current. The defaults are built
    // as stored text so that they pass through the same parser as a stored value.
    std::string out = std::to_string(std::size(kDefaultPens)) + ":0:";
    for (const DefaultPen& pen : kDefaultPens) {
        appendField(out, std::to_string(kOpaqueBlack));
        appendField(out, "1");
        appendField(out, pen.name);
        appendField(out, std::to_string(pen.size));
    }
    return out;
}

std::unique_ptr<Orvi::OrviSettingPenInfo> copyOf(const Orvi::OrviSettingPenInfo& pen) {
    auto copy = std::make_unique<Orvi::OrviSettingPenInfo>(pen);
    // Without this a NaN or negative size would stay in the list and be written as "0"; it becomes
    // 10 instead.
    copy->size = sizeOr(copy->size, kDefaultPenSize);
    return copy;
}

}  // namespace

struct SettingViewInfoManager::Impl {
    // Not owned, so the store has to outlive the manager. While it is null, reads give an empty
    // value and writes are just logged.
    SettingStore* store = nullptr;
    PenList pens;
    Orvi::OrviSettingTextInfo textSetting;
    Orvi::OrviSettingRemoverInfo removers[kRemoverTypes];
    Orvi::OrviSettingSelectionInfo selection;
    PenList presets;
    // Set ahead of a pen change that comes from a preset. The next setSettingPenInfo uses it up
    // and leaves the current preset selected.
    bool presetApplied = false;
    float density = 3.0f;
    int currentPenIndex = 0;
    int currentRemoverType = 1;
    // -1 means that no preset is selected.
    int currentPresetIndex = -1;

    // The stored value, or "" for a failed read.
    std::string read(const char* key) const {
        std::string value;
        // A new empty string is returned, so anything a failed read left in value is dropped.
        if (!store || !store->read(key, value)) return std::string();
        return value;
    }
    // A failed write is logged and not reported to the caller; the new state remains in memory.
    void write(const char* key, const std::string& value) const {
        if (!store || !store->write(key, value))
            ORVI_LOG(0, kTag, "the value %s was not written", key);
    }
    // Writes the value unless the store holds exactly it (a value that cannot be read is
    // written).
    void writeIfOther(const char* key, const std::string& value) const {
        std::string stored;
        if (store && store->read(key, stored) && stored == value) return;
        write(key, value);
    }

    void loadPens() {
        std::string value = read(kPenKey);
        // Four characters or fewer cannot hold a pen: "0:0:", an empty list, is exactly four long.
        if (charCount(value) <= 4) value = defaultPenValue();
        std::vector<std::string> fields = fieldsOf(value);
        // A value made of colons alone, such as ":::::", passes the length test and still has no
        // fields.
        const int count = fields.empty() ? 0 : wtoiSaturated(fields[0]);
        const int index = count != 0 && fields.size() > 1 ? wtoiSaturated(fields[1]) : 0;
        pens = pensOf(fields, 2, std::min(count, kMaxPens));
        // A list that holds no pen gets the default pens: the canvas always has a current one.
        if (pens.empty()) pens = pensOf(fieldsOf(defaultPenValue()), 2, kMaxPens);
        // The index is checked against the pens really read, not the stored count, because broken
        // groups may have shortened the list.
        currentPenIndex = index >= 0 && index < static_cast<int>(pens.size()) ? index : 0;
    }

    void boundTextSize() {
        // std::clamp needs its lower bound not to exceed the upper one, which a negative density
        // would break. At density 3 the size is held between 24 and 192.
        if (!std::isfinite(density) || density <= 0) return;
        textSetting.size = std::clamp(textSetting.size, density * 8, density * 64);
    }

    // The font, line spacing and size that can be written and read back as they are.
    void soundText() {
        if (!writableName(text(textSetting.font))) setText(textSetting.font, "Roboto-Regular");
        textSetting.lineSpacing = sizeOr(textSetting.lineSpacing, kDefaultLineSpacing);
        // This comes before the bounds because std::clamp returns a NaN unchanged. The default of
        // 10 is then raised to 24 at density 3.
        textSetting.size = sizeOr(textSetting.size, kDefaultTextSize);
        boundTextSize();
    }

    void loadText() {
        const std::string value = read(kTextKey);
        // Starting from a fresh record keeps a second load from mixing in values of the first.
        textSetting = Orvi::OrviSettingTextInfo();
        if (!value.empty()) {
            const std::vector<std::string> f = fieldsOf(value);
            // A field missing from a short value reads as 0, not as the default. A missing size
            // thus becomes 0 and is raised to the lower bound by soundText.
            auto integer = [&](size_t i) { return i < f.size() ? wtoiSaturated(f[i]) : 0; };
            auto real = [&](size_t i) { return i < f.size() ? leadingReal(f[i]) : 0.0; };
            textSetting.align = integer(0);
            textSetting.backgroundColor = integer(1);
            textSetting.color = integer(2);
            textSetting.direction = integer(3);
            if (f.size() > 4) setText(textSetting.font, f[4]);
            textSetting.indent = integer(5);
            textSetting.lineSpacing = sizeOr(real(6), kDefaultLineSpacing);
            textSetting.size = sizeOr(real(7), kDefaultTextSize);
            textSetting.style = integer(8);
        }
        soundText();
    }

    void loadRemovers() {
        const std::string value = read(kRemoverKey);
        // The default selects type 1 and gives both types the size 10, as pairs of type and size.
        const std::vector<std::string> f =
            fieldsOf(value.empty() ? std::string("1:0:10:1:10:") : value);
        const int current = f.empty() ? 1 : wtoiSaturated(f[0]);
        currentRemoverType = current == 0 || current == 1 ? current : 1;
        for (int i = 0; i < kRemoverTypes; ++i) {
            removers[i].type = i;
            // The sizes are fields 2 and 4. The type fields before them are not read, since the
            // position decides which remover a size belongs to.
            const size_t at = 2 + 2 * static_cast<size_t>(i);
            removers[i].size =
                at < f.size() ? sizeOr(leadingReal(f[at]), kDefaultRemoverSize) : 0.0f;
        }
    }

    void loadSelection() {
        const std::string value = read(kSelectionKey);
        const std::vector<std::string> f = fieldsOf(value.empty() ? std::string("0:") : value);
        const int type = f.empty() ? 0 : wtoiSaturated(f[0]);
        selection.type = type == 0 || type == 1 ? type : 0;
    }

    void loadPresets() {
        const std::string value = read(kPresetKey);
        const std::vector<std::string> f = fieldsOf(value.empty() ? std::string("0:-1:") : value);
        // Clamped at both ends, so a negative count gives no presets and a huge one stops at
        // kMaxPresets.
        const int count = std::clamp(f.empty() ? 0 : wtoiSaturated(f[0]), 0, kMaxPresets);
        const int index = f.size() > 1 ? wtoiSaturated(f[1]) : -1;
        presets = pensOf(f, 2, count);
        // With "2:1:" followed by one complete group, a single preset is read, index 1 is out of
        // range and the selection becomes -1.
        currentPresetIndex = index >= -1 && index < static_cast<int>(presets.size()) ? index : -1;
    }
};

SettingViewInfoManager::SettingViewInfoManager(SettingStore* store)
    : m_impl(std::make_unique<Impl>()) {
    // The built-in defaults until construct reads the store: the store is read once.
    loadData();
    // Assigned after loadData on purpose: with the pointer still null, each loader finds an empty
    // value and takes its defaults.
    m_impl->store = store;
}

SettingViewInfoManager::~SettingViewInfoManager() = default;

bool SettingViewInfoManager::construct(void* /*parent*/, float density) {
    // The density must be in place before loadData, which bounds the text size by it.
    m_impl->density = density;
    loadData();
    // Each value is written back in its canonical form; one stored so already is left as it is
    // (every note's canvas constructs a manager, and each write rewrites the settings file).
    m_impl->writeIfOther(kPenKey, penValue());
    m_impl->writeIfOther(kTextKey, textValue());
    m_impl->writeIfOther(kRemoverKey, removerValue());
    m_impl->writeIfOther(kSelectionKey, selectionValue());
    m_impl->writeIfOther(kPresetKey, presetValue());
    return true;
}

// The pen and preset lists are replaced, so pointers to their records from before this call are no
// longer valid.
void SettingViewInfoManager::loadData() {
    ORVI_LOG(1, kTag, "loadData()");
    m_impl->loadPens();
    m_impl->loadText();
    m_impl->loadRemovers();
    m_impl->loadSelection();
    m_impl->loadPresets();
}

std::string SettingViewInfoManager::penValue() const {
    std::string out;
    // The count comes from the list itself, so it matches the groups that follow even when the
    // value read announced more.
    appendField(out, std::to_string(m_impl->pens.size()));
    appendField(out, std::to_string(m_impl->currentPenIndex));
    for (const auto& pen : m_impl->pens) appendPen(out, *pen);
    return out;
}

std::string SettingViewInfoManager::textValue() const {
    const Orvi::OrviSettingTextInfo& t = m_impl->textSetting;
    std::string out;
    appendField(out, std::to_string(t.align));
    appendField(out, std::to_string(t.backgroundColor));
    appendField(out, std::to_string(t.color));
    appendField(out, std::to_string(t.direction));
    appendField(out, text(t.font));
    appendField(out, std::to_string(t.indent));
    appendField(out, trimmedDecimal(t.lineSpacing));
    appendField(out, trimmedDecimal(t.size));
    appendField(out, std::to_string(t.style));
    return out;
}

std::string SettingViewInfoManager::removerValue() const {
    std::string out;
    appendField(out, std::to_string(m_impl->currentRemoverType));
    for (const auto& remover : m_impl->removers) {
        appendField(out, std::to_string(remover.type));
        // The fraction is lost in the store: a size of 12.7 stays in memory but is 12 after the
        // next load.
        appendField(out, truncatedSize(remover.size));
    }
    return out;
}

std::string SettingViewInfoManager::selectionValue() const {
    std::string out;
    appendField(out, std::to_string(m_impl->selection.type));
    return out;
}

std::string SettingViewInfoManager::presetValue() const {
    std::string out;
    appendField(out, std::to_string(m_impl->presets.size()));
    appendField(out, std::to_string(m_impl->currentPresetIndex));
    for (const auto& preset : m_impl->presets) appendPen(out, *preset);
    return out;
}

// Returns 0 even when the store refuses the value, as the other save methods do, so the result
// does not tell whether the write worked.
int SettingViewInfoManager::savePenData() {
    ORVI_LOG(1, kTag, "savePenData()");
    m_impl->write(kPenKey, penValue());
    return 0;
}

int SettingViewInfoManager::saveTextData() {
    ORVI_LOG(1, kTag, "saveTextData()");
    m_impl->write(kTextKey, textValue());
    return 0;
}

int SettingViewInfoManager::saveRemoverData() {
    ORVI_LOG(1, kTag, "saveRemoverData()");
    m_impl->write(kRemoverKey, removerValue());
    return 0;
}

int SettingViewInfoManager::saveSelectionData() {
    ORVI_LOG(1, kTag, "saveSelectionData()");
    m_impl->write(kSelectionKey, selectionValue());
    return 0;
}

int SettingViewInfoManager::savePenPresetData() {
    ORVI_LOG(1, kTag, "savePenPresetData()");
    for (size_t i = 0; i < m_impl->presets.size(); ++i)
        ORVI_LOG(1, kTag, "savePenPresetData() - Saved Preset(index=%d)", static_cast<int>(i));
    m_impl->write(kPresetKey, presetValue());
    return 0;
}

// Brings in presets written to the same store by another manager. Records handed out earlier are
// destroyed, and presetApplied is left as it was.
void SettingViewInfoManager::ReloadPenPresetData() {
    ORVI_LOG(1, kTag, "ReloadPenPresetData()");
    m_impl->loadPresets();
}

const PenList& SettingViewInfoManager::getSettingPenInfoList() const {
    return m_impl->pens;
}

int SettingViewInfoManager::getCurrentPenIndex() const {
    return m_impl->currentPenIndex;
}

const Orvi::OrviSettingPenInfo* SettingViewInfoManager::getCurrentSettingPenInfo() const {
    const int i = m_impl->currentPenIndex;
    return i >= 0 && i < static_cast<int>(m_impl->pens.size()) ? m_impl->pens[i].get() : nullptr;
}

const Orvi::OrviSettingPenInfo* SettingViewInfoManager::findSettingPenInfo(
    const std::string& name) const {
    // The first match wins, as in setSettingPenInfo, so of two pens with the same name the later
    // one is not reached.
    for (const auto& pen : m_impl->pens)
        if (text(pen->name) == name) return pen.get();
    return nullptr;
}

const Orvi::OrviSettingTextInfo* SettingViewInfoManager::getSettingTextInfo() const {
    return &m_impl->textSetting;
}

int SettingViewInfoManager::getCurrentRemoverType() const {
    return m_impl->currentRemoverType;
}

const Orvi::OrviSettingRemoverInfo* SettingViewInfoManager::getSettingRemoverInfo(int type) const {
    return type == 0 || type == 1 ? &m_impl->removers[type] : nullptr;
}

const Orvi::OrviSettingRemoverInfo* SettingViewInfoManager::getCurrentSettingRemoverInfo() const {
    return getSettingRemoverInfo(m_impl->currentRemoverType);
}

const Orvi::OrviSettingSelectionInfo* SettingViewInfoManager::getSettingSelectionInfo() const {
    return &m_impl->selection;
}

const PenList& SettingViewInfoManager::getSettingPenPresetInfoList() const {
    return m_impl->presets;
}

const Orvi::OrviSettingPenInfo* SettingViewInfoManager::getSettingPenPresetInfo(int index) const {
    return index >= 0 && index < static_cast<int>(m_impl->presets.size())
               ? m_impl->presets[index].get()
               : nullptr;
}

int SettingViewInfoManager::getSettingPenPresetInfoCount() const {
    return static_cast<int>(m_impl->presets.size());
}

int SettingViewInfoManager::getCurrentPresetIndex() const {
    return m_impl->currentPresetIndex;
}

bool SettingViewInfoManager::isPresetApplied() const {
    return m_impl->presetApplied;
}

// A pen whose name is not in the list leaves the pens and the current index alone and is not
// saved, but the preset handling at the end still runs.
void SettingViewInfoManager::setSettingPenInfo(const Orvi::OrviSettingPenInfo& pen) {
    ORVI_LOG(1, kTag, "setSettingPenInfo()");
    const std::string name = text(pen.name);
    for (size_t i = 0; i < m_impl->pens.size(); ++i) {
        if (text(m_impl->pens[i]->name) != name) continue;
        m_impl->currentPenIndex = static_cast<int>(i);
        // The copy is made before the old record is released, so a caller may pass the stored pen
        // itself. Pointers to the old record end here.
        m_impl->pens[i] = copyOf(pen);
        savePenData();
        break;
    }
    // A pen applied from a preset keeps that preset selected, once. With preset 2 current and the
    // flag set, the first call clears the flag and keeps 2; a second call counts as a choice of
    // its own, sets -1 and saves.
    if (m_impl->presetApplied) {
        m_impl->presetApplied = false;
    } else if (m_impl->currentPresetIndex != -1) {
        m_impl->currentPresetIndex = -1;
        savePenPresetData();
    }
}

void SettingViewInfoManager::setSettingTextInfo(const Orvi::OrviSettingTextInfo& textInfo) {
    m_impl->textSetting = textInfo;
    // Done before saving, so memory and store agree. The kept setting can differ from the one
    // passed: at density 3 a size of 5 becomes 24.
    m_impl->soundText();
    saveTextData();
}

void SettingViewInfoManager::setSettingRemoverInfo(const Orvi::OrviSettingRemoverInfo& remover) {
    // Any other type would index past the array of two, so it is ignored and nothing is written.
    if (remover.type != 0 && remover.type != 1) return;
    m_impl->currentRemoverType = remover.type;
    m_impl->removers[remover.type].type = remover.type;
    m_impl->removers[remover.type].size = sizeOr(remover.size, kDefaultRemoverSize);
    saveRemoverData();
}

void SettingViewInfoManager::setSettingSelectionInfo(
    const Orvi::OrviSettingSelectionInfo& selection) {
    // An unknown type is stored as 0 here, where the remover setter drops the whole call.
    m_impl->selection.type = selection.type == 0 || selection.type == 1 ? selection.type : 0;
    saveSelectionData();
}

// Returns true only when an equal preset is already stored. False covers both a preset that was
// added and one that was refused, so a caller has to compare the count to tell them apart.
bool SettingViewInfoManager::addSettingPenPresetInfo(const Orvi::OrviSettingPenInfo& preset) {
    const std::string name = text(preset.name);
    const std::string advanced = text(preset.advancedSetting);
    for (const auto& stored : m_impl->presets) {
        // Sizes are compared in whole tenths: 10.32 and 10.38 both give 103 and count as the same
        // preset.
        if (stored->color == preset.color && stored->isCurvable == preset.isCurvable &&
            std::trunc(static_cast<double>(stored->size) * 10) ==
                std::trunc(static_cast<double>(preset.size) * 10) &&
            text(stored->name) == name && text(stored->advancedSetting) == advanced)
            return true;
    }
    // The preset list is written as colon-ended fields too, so one bad name would garble all
    // presets stored after it.
    if (!writableName(name)) {
        ORVI_LOG(1, kTag, "addSettingPenPresetInfo() - Error the preset has no name");
        return false;
    }
    if (m_impl->presets.size() >= static_cast<size_t>(kMaxPresets)) {
        ORVI_LOG(1, kTag, "addSettingPenPresetInfo() - Error count=%d is the limit",
                 static_cast<int>(m_impl->presets.size()));
        return false;
    }
    m_impl->presets.insert(m_impl->presets.begin(), copyOf(preset));
    // The new preset goes in at the front and moves the others up by one, so the selection moves
    // along: 0 becomes 1 and still means the same preset.
    if (m_impl->currentPresetIndex != -1) ++m_impl->currentPresetIndex;
    savePenPresetData();
    return false;
}

void SettingViewInfoManager::deleteSettingPenPresetInfo(int index) {
    const int count = static_cast<int>(m_impl->presets.size());
    if (index < 0 || index >= count) {
        ORVI_LOG(1, kTag, "deleteSettingPenPresetInfo() - Error index=%d, count=%d", index, count);
        return;
    }
    ORVI_LOG(1, kTag, "deleteSettingPenPresetInfo() - Remove Pen Preset(%d)", index);
    m_impl->presets.erase(m_impl->presets.begin() + index);
    // With preset 3 current, deleting 1 makes it 2, deleting 3 makes it -1 and deleting 5 leaves
    // it at 3.
    int& current = m_impl->currentPresetIndex;
    if (current == index)
        current = -1;
    else if (current > index)
        --current;
    savePenPresetData();
}

void SettingViewInfoManager::setCurrentPresetIndex(int index) {
    // An index outside the list clears the selection instead of being refused, and the value is
    // written in either case.
    m_impl->currentPresetIndex =
        index >= -1 && index < static_cast<int>(m_impl->presets.size()) ? index : -1;
    savePenPresetData();
}

void SettingViewInfoManager::setPresetApplied(bool applied) {
    m_impl->presetApplied = applied;
}

}  // namespace ControlCore
