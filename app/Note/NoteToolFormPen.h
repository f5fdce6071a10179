#pragma once

// The pen mode's form: eight pen buttons, the preview of the current pen (a click opens the
// presets, a click on its add mark first adds the pen as a preset), the colour palette and the
// size dialog. It keeps no settings: every value shown is read from the active note's canvas and
// every choice is written straight back to it. The pen-change listener follows the note the
// form last synchronised with, so the palette shows that note's colour changes.

#include <QPoint>
#include <QString>
#include <array>
#include <memory>

#include "CanvasHelper/CanvasListenerRegistration.h"
#include "Note/NoteColorPalette.h"
#include "Note/NotePenButton.h"
#include "Note/NotePenSizeDlg.h"
#include "Note/NoteToolForm.h"

namespace ControlCore {
class CanvasHelper;
}
class CNotePresetPopup;

// The list of saved pens the preview opens (the program's is the preset popup).
class INotePresetPopup {
public:
    virtual ~INotePresetPopup() = default;
    virtual void SetPresetCount(int count) = 0;
    // Shows the list with its top-left corner at the screen point.
    virtual void ShowAt(const QPoint& topLeft) = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
};

// The two messages the preview can give.
class INotePenFormPrompts {
public:
    virtual ~INotePenFormPrompts() = default;
    // The preset limit: a one-button message box.
    virtual void ShowLimit(QWidget* parent, const QString& title, const QString& message,
                           const QString& button) = 0;
    // An equal preset exists.
    virtual void ShowExists(QWidget* parent, const QString& title, const QString& message) = 0;
};

class CNoteToolFormPen : public CNoteToolForm {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 3557;
    static constexpr int kMaxPresets = 36;
    // Messages it answers.
    enum Message : int {
        UM_COLOR_CHANGED = 1199,
        UM_PEN_SIZE_CHANGED = 1194,
        UM_PEN_ALPHA_CHANGED = 1195,
    };
    // The pen index of the correction pen, which takes no colour.
    static constexpr int kMagicPen = 6;
    static constexpr int kBrush = 7;

    explicit CNoteToolFormPen(QWidget* parent = nullptr,
                              std::shared_ptr<INotePresetPopup> presets = nullptr,
                              std::shared_ptr<INotePenFormPrompts> prompts = nullptr);
    ~CNoteToolFormPen() override;

    // The engine pen name of a pen index (empty outside 0..7) and the index of a name (0 for any
    // name not in the table).
    static QString PenNameOf(int index);
    static int GetPenNumFromName(const QString& name);

    void SyncFromCanvas() override;
    void OnClickedPen(int id);
    int OnColorChanged(int final, uint32_t word);
    int OnPenSizeChanged(int level);
    int OnPenAlphaChanged(int alpha);
    void OnClickedPenPreview();

    // The current pen, or the neutral values without an available canvas.
    QString GetCurrentPenName();
    float GetCurrentPenSize();
    int GetCurrentPenColor();
    int GetCurrentPenAlpha();
    int GetCurrentPenSizeLevel();
    void DrawPenPreview(QPainter* painter, int left, int top, int right, int bottom);

    // The preset list's requests (0-based, newest first).
    void DrawPenPresetPreview(QPainter* painter, int index);
    void SelectPresetByIndex(int index);
    void DeletePresetByIndex(int index);
    QString GetPresetPenName(int index);
    float GetPresetPenSize(int index);
    int GetPresetPenAlpha(int index);

    CNotePenButton* GetPenButton(int index) const;
    CNotePenButton* GetPreviewButton() const { return m_previewButton; }
    CNoteColorPalette* GetPalette() const { return m_palette; }
    CNotePenSizeDlg* GetSizeDialog() const { return m_sizeDialog; }
    int GetClickedPen() const { return m_clickedPen; }
    // The preview's stroke painter the buttons ask; tests put a counting one in its place.
    void SetPenButtonListener(CNotePenButton::INotePenButtonListener* listener);
    // Whether the pen-change listener is registered on that canvas now.
    bool ListensTo(const ControlCore::CanvasHelper* canvas) const;

    // The size level of an engine size and the size of a level.
    static int SizeLevelOf(float size);
    static float SizeOfLevel(int level);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class PenChangeListener;
    class PenButtonListener;
    class PenSizeDlgListener;

    void Initialise();
    // The palette follows the pen: disabled for the correction pen.
    void EnablePaletteFor(const QString& penName);
    // Registers the pen-change listener on the canvas unless it is registered there already.
    void FollowCanvas(ControlCore::CanvasHelper* canvas);
    // Pens that nothing loaded draws (no module of their own, no stand-in) are disabled.
    void EnableLoadedPens(ControlCore::CanvasHelper* canvas);
    // The pen of that index is current: its button is checked and the tool dialog is told.
    void ReportPen(int index);
    void ReloadSizeDialog(bool post);
    void InvalidatePreview();
    // The canvas's pen colour changed (its pen-change listener).
    void OnCanvasPenColor(int argb);

    std::unique_ptr<PenChangeListener> m_penChangeListener;
    std::unique_ptr<PenButtonListener> m_penButtonListener;
    std::unique_ptr<PenSizeDlgListener> m_penSizeDlgListener;
    ControlCore::CanvasListenerRegistration m_penChangeRegistration;
    const ControlCore::CanvasHelper* m_listenedCanvas = nullptr;
    std::array<CNotePenButton*, CNotePenButton::kPenCount> m_penButtons = {};
    CNotePenButton* m_previewButton = nullptr;
    int m_clickedPen = 0;
    CNoteColorPalette* m_palette = nullptr;
    CNotePenSizeDlg* m_sizeDialog = nullptr;
    std::shared_ptr<INotePresetPopup> m_presets;
    // The popup the form made itself when it was given none.
    CNotePresetPopup* m_ownPresets = nullptr;
    std::shared_ptr<INotePenFormPrompts> m_prompts;
};
