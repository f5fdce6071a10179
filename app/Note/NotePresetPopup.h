#pragma once

// The pen form's preset list as the program shows it: the preset popup, owned by the form and
// kept above it, whose requests the form answers through PresetListDialogListenerImpl.

#include <QPointer>
#include <memory>

#include "Note/NoteToolFormPen.h"
#include "Note/PresetListDialog.h"

class CNotePresetPopup : public INotePresetPopup {
public:
    explicit CNotePresetPopup(CNoteToolFormPen* form);
    ~CNotePresetPopup() override;
    CNotePresetPopup(const CNotePresetPopup&) = delete;
    CNotePresetPopup& operator=(const CNotePresetPopup&) = delete;

    void SetPresetCount(int count) override;
    void ShowAt(const QPoint& topLeft) override;
    void Hide() override;
    bool IsVisible() const override;

    CPresetListDialog* GetDialog() const { return m_dialog; }
    // The form is going: the popup asks it nothing more.
    void ForgetForm();

private:
    class PresetListDialogListenerImpl;

    std::unique_ptr<PresetListDialogListenerImpl> m_listener;
    QPointer<CPresetListDialog> m_dialog;
};
