#pragma once

// The property window's Frame pane: no frame, one of five preset picture frames, or a plain
// frame of a palette colour and width. Opening it shows the selection's state and changes
// nothing; each choice afterwards goes to the objects at once, a frame colour also to the
// editor's tool forms (1323).

#include <QImage>

#include "Object/PropertyPane.h"

class CObjectColorPaletteDlg;
class QListWidget;
class QRadioButton;

class CObjectPropertyFrame : public CObjectPropertyPane {
public:
    static constexpr int kTemplateId = 424;
    static constexpr int kNoFrameId = 1140;
    static constexpr int kPresetFrameId = 1141;
    static constexpr int kCreateFrameId = 1142;
    static constexpr int kPresetListId = 1145;
    static constexpr int kPresetCount = 5;
    static constexpr int kLineColourMessage = 1323;
    // The presets' preview pictures (index 0 first) and the list's tiled background.
    static constexpr unsigned kFirstPreviewPicture = 9600;
    static constexpr unsigned kListBackgroundPicture = 897;

    explicit CObjectPropertyFrame(CObjectPropertyMain* owner, QWidget* parent = nullptr);
    ~CObjectPropertyFrame() override;

    CObjectColorPaletteDlg* Palette() const { return m_palette; }
    QListWidget* PresetList() const { return m_list; }
    QRadioButton* Button(int id) const;
    int CheckedId() const { return m_checked; }
    // 0x00BBGGRR, and -1 when the selection reports no width.
    unsigned CurrentColour() const { return m_colour; }
    int CurrentWidth() const { return m_width; }

    bool FocusFromTab() override;
    bool PreTranslateKey(QKeyEvent* event) override;

protected:
    void OnInitialUpdate() override;
    bool OnKavelMessage(int message, intptr_t wParam, intptr_t lParam, intptr_t* result) override;

private:
    void onNoFrame();
    void onPresetFrame();
    void onCreateFrame(bool apply);
    void onPresetChanged();

    CObjectColorPaletteDlg* m_palette;
    QListWidget* m_list;
    QRadioButton* m_noFrame;
    QRadioButton* m_presetFrame;
    QRadioButton* m_createFrame;
    int m_checked = kNoFrameId;
    unsigned m_colour = 0;
    int m_width = -1;
};
