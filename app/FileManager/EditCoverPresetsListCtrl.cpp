#include "FileManager/EditCoverPresetsListCtrl.h"

#include <algorithm>

#include "Common/NoteOptions.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kPresetsLog = "[APP] ";
constexpr unsigned kPresetsCoverCount = 10;
}  // namespace

std::vector<int> CEditCoverPresetsListCtrl::PresetIndices(const QString& defaultCoverName) {
    std::vector<int> indices;
    for (unsigned index : CNoteOptions::SplitNumberList(defaultCoverName))
        if (index < kPresetsCoverCount) indices.push_back(static_cast<int>(index));
    if (indices.empty()) indices.push_back(1);
    return indices;
}

CEditCoverPresetsListCtrl::CEditCoverPresetsListCtrl(const QString& notePath,
                                                     const QString& workFolder, QWidget* parent)
    : CEditCoverListBase(1, notePath, workFolder, parent) {
    ORVI_LOG(1, kPresetsLog, "CEditCoverPresetsListCtrl()");
    CNoteOptions* options = NoteOptions();
    const std::vector<int> indices =
        PresetIndices(options != nullptr ? options->GetDefaultCoverName() : QString());
    const int current = CurrentCoverIndex(notePath);
    const auto found = std::find(indices.begin(), indices.end(), current);
    Fill(indices,
         current >= 0 && found != indices.end() ? static_cast<int>(found - indices.begin()) : -1);
}
