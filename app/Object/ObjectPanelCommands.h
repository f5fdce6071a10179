#pragma once

// The object commands the panel connector hands to the windows of the object dialogs and
// property panes: properties, crop, picture replacement, the voice tag's play, delete and
// rename and the card and weather editors. A command that is not
// available shows its menu item disabled. Without windows (CObjectPanelNoCommands) none is.

class IObjectPanelCommands {
public:
    virtual ~IObjectPanelCommands() = default;
    // Whether the command of the menu id can run now.
    virtual bool IsAvailable(int commandId) const = 0;
    virtual void OpenPropertyWindow() = 0;
    virtual void CropImage() = 0;
    virtual void ReplaceImageFromFile() = 0;
    virtual void ReplaceImageFromCamera() = 0;
    virtual void PlayVoiceTag() = 0;
    virtual void DeleteVoiceTag() = 0;
    virtual void RenameVoiceTag() = 0;
    virtual void EditImageList() = 0;
};

class CObjectPanelNoCommands : public IObjectPanelCommands {
public:
    bool IsAvailable(int) const override { return false; }
    void OpenPropertyWindow() override {}
    void CropImage() override {}
    void ReplaceImageFromFile() override {}
    void ReplaceImageFromCamera() override {}
    void PlayVoiceTag() override {}
    void DeleteVoiceTag() override {}
    void RenameVoiceTag() override {}
    void EditImageList() override {}
};
