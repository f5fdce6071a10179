#pragma once

// The print preview's Print button (73 x 27): a white face under the pieces of the state (rest,
// hover or focus, pressed; disabled looks like rest), the printer icon at (10, 6) and the caption
// "Print" at 13 pixels from (34, 5), black, or white while pressed. Leaving the button ends a
// press's look at once. A click or Return sends the button's command (commandIssued).

#include <QImage>
#include <memory>

#include "Common/PictureButton.h"

namespace Orvi {
class CGdiPlusBitmapResource;
}

class CPrintButton : public CPictureButton {
    Q_OBJECT

public:
    static constexpr int kCaptionId = 2166;

    explicit CPrintButton(QWidget* parent = nullptr);
    ~CPrintButton() override;

    bool CreateButton(const QString& caption, unsigned style, const QRect& rect, QWidget* parent,
                      int id, int data = 0);
    void SetCtrlId(int id) { SetIds(id, m_nData); }
    void SetIcon(unsigned id);
    // The pieces of each state, pictures 928 to 930 (rest), 931 to 933 (hover), 934 to 936
    // (pressed).
    void LoadNormalImages();
    void LoadHoverImages();
    void LoadPressedImages();

protected:
    QImage Compose(int state) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LoadPieces(int set, unsigned first);

    // Rest, pressed and hover sets, each left, middle and right.
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_pieces[3][3];
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_icon;
};
