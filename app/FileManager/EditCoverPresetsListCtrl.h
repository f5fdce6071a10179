#pragma once

// The Presets list of the edit-cover dialog: one item per entry of the default cover list
// (setting DefaultCoverName), or one item of cover 1 when the list is empty. The first item that
// shows the note's current cover is selected. Clicks reach the parent with wParam 1.

#include "FileManager/EditCoverListCtrl.h"

class CEditCoverPresetsListCtrl : public CEditCoverListBase {
    Q_OBJECT
public:
    CEditCoverPresetsListCtrl(const QString& notePath, const QString& workFolder,
                              QWidget* parent = nullptr);
    // The cover indices of a DefaultCoverName text, in order, each 0 to 9; one entry of
    // cover 1 when the text names none.
    static std::vector<int> PresetIndices(const QString& defaultCoverName);
};
