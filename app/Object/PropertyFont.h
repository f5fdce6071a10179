#pragma once

// The property window's Font pane: the typeface, size, bold, italic, underline and colour of the
// selected text boxes. Sizes show in points; the objects hold page units (points x the window's
// density). Every change is applied at once and told to the windows subscribed to the text
// messages (the editor's text form): 1317 the face, 1318 the size, 1319 the colour, 1320 a style.

#include <QString>
#include <QStringList>

#include "Object/PropertyPane.h"

class CObjectColorPaletteDlg;
class CObjectStaticEx;
class CSkinCombo;
class QCheckBox;

class CObjectPropertyFont : public CObjectPropertyPane {
public:
    static constexpr int kTemplateId = 423;
    // Controls.
    static constexpr int kFaceLabelId = 7004, kSizeLabelId = 7005, kEffectLabelId = 7006;
    static constexpr int kFaceBoxId = 1135, kSizeBoxId = 1136;
    static constexpr int kBoldId = 1138, kItalicId = 1139, kUnderlineId = 1137;
    // Messages to the subscribed windows.
    static constexpr int kFaceMessage = 1317, kSizeMessage = 1318, kColourMessage = 1319,
                         kStyleMessage = 1320;
    // The palette's colour messages (wParam 0x00BBGGRR).
    static constexpr int kPaletteColour = 1291, kPaletteColourPicked = 1292;

    explicit CObjectPropertyFont(CObjectPropertyMain* owner, QWidget* parent = nullptr);
    ~CObjectPropertyFont() override;

    bool FocusFromTab() override;
    bool PreTranslateKey(QKeyEvent* event) override;

    CSkinCombo* faceBox() const { return m_face; }
    CSkinCombo* sizeBox() const { return m_size; }
    QCheckBox* boldBox() const { return m_bold; }
    QCheckBox* italicBox() const { return m_italic; }
    QCheckBox* underlineBox() const { return m_underline; }
    CObjectColorPaletteDlg* palette() const { return m_palette; }
    const QString& lastAcceptedSize() const { return m_lastSize; }
    // The size box losing the focus: the typed size is accepted when it is one of the list's.
    void OnSizeTyped();

protected:
    void OnInitialUpdate() override;
    bool OnKavelMessage(int message, intptr_t wParam, intptr_t lParam, intptr_t* result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnComboNotify(int id, int code);
    void OnFaceSelected();
    void OnSizeSelected();
    void OnStyleClicked(QCheckBox* box, int bit);
    float Density() const;

    CObjectStaticEx* m_labels[3] = {};
    CSkinCombo* m_face = nullptr;
    CSkinCombo* m_size = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QCheckBox* m_underline = nullptr;
    CObjectColorPaletteDlg* m_palette = nullptr;
    QStringList m_sizes;
    QString m_lastSize;
    bool m_closing = false;
};
