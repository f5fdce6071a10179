#pragma once

// The pen form's size panel: a thickness slider (the pen module's size range, in size levels)
// and a transparency slider (only the marker and the correction pen take one), each with its
// value beside it. It reads the current pen through its listener and the range and replay state
// from the active note; it reports moves to its owner as 1194 (level) and 1195 (alpha).

#include <QLabel>
#include <QString>
#include <QWidget>

#include "Note/NoteZoomInStatusSlider.h"

class CNotePenSizeDlg : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 644;
    static constexpr int kWidth = 180;
    static constexpr int kHeight = 111;
    enum Message : int { UM_PEN_SIZE_CHANGED = 1194, UM_PEN_ALPHA_CHANGED = 1195 };

    class INotePenSizeDlgListener {
    public:
        virtual QString GetCurrentPenName() = 0;
        virtual float GetCurrentPenSize() = 0;
        // -1 when the pen form is gone.
        virtual int GetCurrentPenAlpha() = 0;
        virtual ~INotePenSizeDlgListener() = default;
    };

    explicit CNotePenSizeDlg(QWidget* parent = nullptr);
    ~CNotePenSizeDlg() override;

    void SetListener(INotePenSizeDlgListener* listener) { m_listener = listener; }
    // Where 1194 and 1195 go; the parent when none is set.
    void SetOwner(QWidget* owner) { m_owner = owner; }

    // Reads the pen's range and values again (each time the pen changes or the panel shows).
    Q_INVOKABLE void Reload();
    // The replay state of the note: both sliders off while strokes replay.
    void UpdateControlStates();

    // Whether the pen takes a transparency.
    static bool HasAlpha(const QString& penName);
    // An alpha as the panel shows it ("50%" for 128).
    static QString AlphaText(int alpha);

    CNoteZoomInStatusSlider* GetSizeSlider() const { return m_sizeSlider; }
    CNoteZoomInStatusSlider* GetAlphaSlider() const { return m_alphaSlider; }
    QString GetSizeText() const { return m_sizeValue->text(); }
    QString GetAlphaText() const { return m_alphaValue->text(); }
    QLabel* GetSizeValueLabel() const { return m_sizeValue; }
    QLabel* GetAlphaValueLabel() const { return m_alphaValue; }
    QLabel* GetThicknessLabel() const { return m_thicknessLabel; }
    QLabel* GetTransparencyLabel() const { return m_transparencyLabel; }
    // Which slider the arrow keys move: 0 thickness, 1 transparency.
    int GetKeyTarget() const { return m_keyTarget; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* Owner() const { return m_owner != nullptr ? m_owner : parentWidget(); }
    void OnSizeMoved(int level);
    void OnAlphaMoved(int alpha);
    // A slider moved: both values go to the owner.
    void OnSliderMoved();
    void SetAlphaControlsEnabled(bool enabled);

    CNoteZoomInStatusSlider* m_sizeSlider = nullptr;
    CNoteZoomInStatusSlider* m_alphaSlider = nullptr;
    QLabel* m_sizeValue = nullptr;
    QLabel* m_alphaValue = nullptr;
    QLabel* m_thicknessLabel = nullptr;
    QLabel* m_transparencyLabel = nullptr;
    INotePenSizeDlgListener* m_listener = nullptr;
    QWidget* m_owner = nullptr;
    int m_keyTarget = 0;
    // Set while Reload moves the sliders, so that no move is reported.
    bool m_loading = false;
};
