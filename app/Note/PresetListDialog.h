#pragma once

// The pen preset popup: a frameless 180 x 125 window below the pen form's preview that holds the
// preset list in a 168 x 122 viewport with a thin scroll bar to its right. It turns the list's
// reports into calls on its owner (choose, delete, preview, name, size and alpha of the preset
// at a position), hides when a preset is chosen or when it loses activation, and scrolls the list
// by the bar, the wheel and the keyboard.

#include <QDialog>
#include <QString>
#include <memory>

namespace Orvi {
class CGdiPlusBitmapResource;
}
class CPresetListDialogScroll;
class CPresetListWnd;
class CPresetList;
class QPainter;

class CPresetListDialog : public QDialog {
    Q_OBJECT

public:
    // What the popup asks of its owner, by preset position.
    class IPresetListDialogListener {
    public:
        virtual void DrawPenPresetPreview(QPainter* painter, int index) = 0;
        virtual void DeletePresetByIndex(int index) = 0;
        virtual void SelectPresetByIndex(int index) = 0;
        virtual QString GetPresetPenName(int index) = 0;
        virtual float GetPresetPenSize(int index) = 0;
        virtual int GetPresetPenAlpha(int index) = 0;
        virtual ~IPresetListDialogListener() = default;
    };

    static constexpr int kTemplateId = 860;
    static constexpr int kWidth = 180;
    static constexpr int kHeight = 125;
    static constexpr int kScrollId = 1320;
    // More entries than this do not fit the viewport.
    static constexpr int kVisibleEntries = 3;
    static constexpr int kWheelStep = 10;

    // A window of its own, owned by (and kept above) owner.
    explicit CPresetListDialog(QWidget* owner = nullptr);
    ~CPresetListDialog() override;

    void SetListener(IPresetListDialogListener* listener) { m_pListener = listener; }
    IPresetListDialogListener* GetListener() const { return m_pListener; }
    // Rebuilds the list for n presets at the top; the bar is enabled only when they do not fit.
    void SetPresetCount(int n);

    CPresetListWnd* GetHolder() const { return m_holder; }
    CPresetList* GetList() const;
    CPresetListDialogScroll* GetScroll() const { return m_scroll; }
    bool IsInitialised() const { return m_bInitialised != 0; }
    // The frame as it paints now, composed off-screen.
    QImage ComposeFrame() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class PresetListListenerImpl;

    void OnInitDialog();
    // The bar's position changed: the list follows, or the bar goes back to the top when the
    // list fits.
    void OnScrollCustomDraw();
    // The bar at a position, its handle where that position puts it.
    void PlaceHandle(int position);
    void Wheel(int steps);

    int m_bInitialised = 0;
    CPresetListWnd* m_holder = nullptr;
    CPresetListDialogScroll* m_scroll = nullptr;
    std::unique_ptr<PresetListListenerImpl> m_listListener;
    IPresetListDialogListener* m_pListener = nullptr;
    // Wheel turns not yet a whole step.
    int m_wheelRemainder = 0;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_frame[8];
};
