#pragma once

// The tool pane's form for text mode: font family, size, bold, italic and underline, text colour,
// alignment and line spacing of text, a text box's fill and outline colour and its order. By the
// editor's text-object state a change goes to the selected text box through the active note's
// object connector (state 1), or into the canvas's text setting, which new text and the text
// being edited use (states 0 and 2). Sizes in the canvas are display sizes times the size scale
// (the note's setting density); the form shows and takes display sizes.

#include <QWidget>
#include <functional>
#include <memory>

#include "Note/NoteLineSpaceDlg.h"
#include "Note/NoteToolDlg.h"
#include "orvi/OrviSettingInfo.h"

class CSkinCombo;
class CSelectButton;
class CColorButton;

class CNoteToolFormText : public QWidget, public INoteToolForm {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 3554;
    enum ControlId : int {
        IDC_FONT = 1215,
        IDC_SIZE = 1216,
        IDC_BOLD = 1217,
        IDC_ITALIC = 1218,
        IDC_UNDERLINE = 1219,
        IDC_ALIGN_LEFT = 1221,
        IDC_ALIGN_RIGHT = 1223,
        IDC_LINE_SPACE = 1225,
        IDC_FILL_COLOR = 1226,
        IDC_LINE_COLOR = 1227,
        IDC_BRING_FRONT = 1228,
        IDC_SEND_BACK = 1229,
        IDC_TEXT_COLOR = 7068,
        IDC_ALIGN_CENTER = 7069,
        IDC_ALIGN_JUSTIFY = 7070,
    };
    enum Message : int {
        UM_TOGGLE_STYLE = 1313,
        UM_SHOW_FONT_NAME = 1317,
        UM_SHOW_FONT_SIZE = 1318,
        UM_SHOW_TEXT_COLOR = 1319,
        UM_SHOW_STYLE = 1320,
        UM_SHOW_ALIGN = 1321,
        UM_SHOW_FILL_COLOR = 1322,
        UM_SHOW_LINE_COLOR = 1323,
        UM_CLOSE_POPUPS = 1400,
    };
    // The sizes the size box offers.
    static constexpr int kSizes[27] = {8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22,
                                       24, 26, 28, 30, 32, 36, 40, 44, 48, 52, 56, 60, 64};
    static constexpr float kDefaultScale = 3.0f;
    // The editor's and the property panes' messages the form is subscribed to, in order.
    static constexpr int kSubscribedMessages[8] = {
        UM_TOGGLE_STYLE, UM_SHOW_STYLE,      UM_SHOW_FONT_NAME,  UM_SHOW_FONT_SIZE,
        UM_SHOW_ALIGN,   UM_SHOW_TEXT_COLOR, UM_SHOW_LINE_COLOR, UM_SHOW_FILL_COLOR};

    // Opens the colour palette for a target (1 text, 2 fill, 3 line) at a screen point; the line
    // palette's slider starts at lineSize. Installed by the program; without it no palette opens.
    using PaletteRunner =
        std::function<void(CNoteToolFormText& form, int target, QPoint at, int lineSize)>;
    static void SetPaletteRunner(PaletteRunner runner);

    explicit CNoteToolFormText(QWidget* parent = nullptr);
    ~CNoteToolFormText() override;

    void RefreshControls() override;
    void SetTextObjectState(int state) override { m_nTextObjectState = state; }
    int GetTextObjectState() const { return m_nTextObjectState; }

    // The buttons' commands.
    void OnCommand(int id);
    // The combo boxes' notifications.
    void OnComboNotify(int id, int code);
    void OnFontChosen();
    void OnSizeChosen();
    void OnSizeTyped();
    void ToggleStyle(int bit);
    void SetAlignment(int buttonId);
    void ToggleLineSpacePopup();
    void OnLineSpaceChanged(int type, float value);
    void OpenColorPalette(int buttonId);
    // The palette's reports: a palette word (0xAABBGGRR) and the line size.
    void OnPaletteColorChanged(unsigned word);
    void OnPaletteSizeChanged(int size);
    void ClosePopups();

    float GetSizeScale() const { return m_fSizeScale; }
    int GetColorTarget() const { return m_nColorTarget; }
    const Orvi::OrviSettingTextInfo& GetSetting() const { return m_setting; }
    CSkinCombo* GetFontBox() const { return m_fontBox; }
    CSkinCombo* GetSizeBox() const { return m_sizeBox; }
    // The button of a control id; null for another id.
    QWidget* GetControl(int id) const;
    CNoteLineSpaceDlg* GetLineSpaceDlg() const { return m_lineSpaceDlg; }

    // The size scale of a setting density: one that is not finite or below 1 counts as the
    // default.
    static float SizeScaleOf(float density);
    // Palette word and ARGB, both ways.
    static int WordToArgb(unsigned word);
    static unsigned ArgbToWord(int argb);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class LineSpaceListener;

    void ReadSetting();
    void ApplySetting(int focus);
    // While a text box is edited (state 2), the keys belong to it: once the form's control has
    // done its work (its pop-ups closed), the box takes the keyboard focus again.
    void ReturnFocusToTextBox();
    // Step 3 of the refresh: the size box from a canvas size.
    void ShowCanvasSize(float size);
    void ShowFontName(const QString& canvasName);
    void ShowAlignment(int align);
    void ShowStyle(int bit, bool on);
    void RefreshSizeScale();
    CSelectButton* StyleButton(int bit) const;

    CSkinCombo* m_fontBox = nullptr;
    CSkinCombo* m_sizeBox = nullptr;
    CSelectButton* m_bold = nullptr;
    CSelectButton* m_italic = nullptr;
    CSelectButton* m_underline = nullptr;
    CSelectButton* m_align[4] = {};
    CSelectButton* m_bringFront = nullptr;
    CSelectButton* m_sendBack = nullptr;
    CColorButton* m_textColor = nullptr;
    CColorButton* m_lineSpace = nullptr;
    CColorButton* m_fillColor = nullptr;
    CColorButton* m_lineColor = nullptr;
    CNoteLineSpaceDlg* m_lineSpaceDlg = nullptr;
    std::unique_ptr<LineSpaceListener> m_lineSpaceListener;
    Orvi::OrviSettingTextInfo m_setting;
    int m_nColorTarget = 0;
    int m_nTextObjectState = 0;
    float m_fSizeScale = kDefaultScale;
    bool m_bInitialised = false;
};
