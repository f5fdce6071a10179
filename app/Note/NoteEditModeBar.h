#pragma once

// The tool dialog's edit-mode bar: four picture buttons choosing pen, text, eraser or selection.
// A click asks the owner (the tool dialog) whether the mode may change; the owner also sets the
// shown mode and the pen from outside. The pen button shows the current pen's icon.

#include <QWidget>
#include <memory>

#include "Common/SelectButton.h"

namespace Orvi {
class CGdiPlusBitmapResource;
}

// The bar's question to the window that holds it (the design's 1190 with wParam 0): a non-zero
// answer accepts the requested edit mode.
class INoteEditModeBarOwner {
public:
    virtual ~INoteEditModeBarOwner() = default;
    virtual int OnEditModeRequest(int wParam, int mode) = 0;
};

class CNoteEditModeButton : public CSelectButton {
    Q_OBJECT

public:
    explicit CNoteEditModeButton(int ctrlId, QWidget* parent = nullptr);
    ~CNoteEditModeButton() override;

    // Loads the pictures of the button's control id; the pen button those of a pen (any other
    // pen keeps the pictures it has). False when nothing was loaded.
    bool LoadImages(int pen);
    int GetPenIndex() const { return m_nPenIndex; }
    // The picture of a slot: 0 pen icon, 1 normal, 2 hover, 3 selected (null when none).
    const QImage* Image(int slot) const;

protected:
    QImage Compose(int state) override;

private:
    int m_nPenIndex = 0;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_images[4];
};

class CNoteEditModeBar : public QWidget {
    Q_OBJECT

public:
    // Edit modes and the buttons' control ids (mode = id - kPenButtonId).
    enum Mode : int { kPen = 0, kText = 1, kEraser = 2, kSelection = 3 };
    static constexpr int kPenButtonId = 32908;
    static constexpr int kTemplateId = 32924;
    // Pens past this index are ignored.
    static constexpr int kLastPen = 8;

    explicit CNoteEditModeBar(INoteEditModeBarOwner* owner, QWidget* parent = nullptr);
    ~CNoteEditModeBar() override;

    void SetEditMode(int mode);
    void NotePenChanged(int pen);
    void OnClickedModeBtns(int id);

    int GetEditMode() const { return m_nMode; }
    int GetPen() const { return m_nPen; }
    CNoteEditModeButton* GetButton(int mode) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CheckButtons(int mode);

    int m_nMode = 0;
    int m_nPen = 0;
    CNoteEditModeButton* m_buttons[4] = {};
    INoteEditModeBarOwner* m_pOwner;
};
