#pragma once

// The Scriblet window's tool bar under its caption strip: pen colour, eraser, background theme,
// save and save as an ordinary note, with its two popups, the colour palette (seven pen colours
// or seven background themes) and the clear-all popup the eraser opens on a right click. Every
// choice becomes a message to the Scriblet window; the theme's colour tints the bar itself.
// The popups are children of the Scriblet window, placed under the bar.

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>

class CColorButton;
class CSelectButton;
class CScribletToolBar;

// What the palette tells its owner; the colour is the swatch's COLORREF with 0xFF on top.
class ScribletColorPaletteDlgChangeListener {
public:
    virtual void onPenColorChanged(uint32_t color) = 0;
    virtual void onBackgroundChanged(uint32_t color, int index) = 0;
    virtual ~ScribletColorPaletteDlgChangeListener() = default;
};

// One colour swatch of the palette, framed while selected.
class CScribletSwatch : public QAbstractButton {
    Q_OBJECT

public:
    explicit CScribletSwatch(QWidget* parent = nullptr);
    void SetSwatchColor(uint32_t colorref);
    uint32_t GetSwatchColor() const { return m_color; }
    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t m_color = 0;
    bool m_selected = false;
};

class CScribletColorPaletteDlg : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSwatchCount = 7;
    static constexpr int kFirstSwatchId = 7094;
    static constexpr int kWidth = 105;
    static constexpr int kHeight = 18;
    // The colours (COLORREF) of the pen mode and of the background mode.
    static const uint32_t kPenColors[kSwatchCount];
    static const uint32_t kThemeColors[kSwatchCount];

    explicit CScribletColorPaletteDlg(QWidget* parent = nullptr);
    void SetListener(ScribletColorPaletteDlgChangeListener* listener) { m_listener = listener; }
    // 0 hidden, 1 pen colours, 2 background themes.
    int GetMode() const { return m_mode; }
    // Shows the palette in the mode.
    void ShowMode(int mode);
    CScribletSwatch* Swatch(int index) const;
    void OnSwatchClicked(int index);

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_mode = 0;
    CScribletSwatch* m_swatches[kSwatchCount] = {};
    ScribletColorPaletteDlgChangeListener* m_listener = nullptr;
};

class CScribletClearAllDlg : public QWidget {
    Q_OBJECT

public:
    static constexpr int kButtonId = 7091;
    static constexpr int kWidth = 63;
    static constexpr int kHeight = 19;

    // The receiver hears message 1045 when the button is clicked.
    CScribletClearAllDlg(QWidget* receiver, QWidget* parent);
    CSelectButton* GetButton() const { return m_button; }
    void OnClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> m_receiver;
    CSelectButton* m_button = nullptr;
};

class CScribletToolBar : public QWidget {
    Q_OBJECT

public:
    enum Control : int {
        kEraser = 7092,
        kPenColor = 7102,
        kBackground = 7103,
        kSave = 7104,
        kSaveAsNote = 7105,
    };
    static constexpr int kHeight = 23;
    static constexpr int kButtonSide = 18;

    // window: the Scriblet window, which hears the bar's messages and holds its popups.
    explicit CScribletToolBar(QWidget* window);
    ~CScribletToolBar() override;

    void HidePopups();
    void SetBarColor(uint32_t colorref);
    uint32_t GetBarColor() const { return m_barColor; }
    // The pen button shows the colour (0xAABBGGRR) and the window hears it (1046).
    void ShowPenSwatch(uint32_t color);
    // Only the pen button shows the colour.
    void ShowPenSwatchOnly(uint32_t color);
    void ShowClearAllPopup();
    void OnCommand(int id);

    QWidget* Button(int id) const;
    CColorButton* PenColorButton() const { return m_penColor; }
    CScribletColorPaletteDlg* Palette() const { return m_palette; }
    CScribletClearAllDlg* ClearAllPopup() const { return m_clearAll; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class PaletteListener;
    void OpenPalette(QWidget* button, int mode);
    // The pointer's rectangle under the button, in screen coordinates.
    QRect PointerRectUnder(QWidget* button) const;

    QPointer<QWidget> m_window;
    CSelectButton* m_save = nullptr;
    CSelectButton* m_saveAsNote = nullptr;
    CColorButton* m_penColor = nullptr;
    CColorButton* m_background = nullptr;
    CSelectButton* m_eraser = nullptr;
    QPointer<CScribletColorPaletteDlg> m_palette;
    QPointer<CScribletClearAllDlg> m_clearAll;
    uint32_t m_barColor = 0;
    std::unique_ptr<PaletteListener> m_listener;
};
