#pragma once

// The image button: a white face, per state an optional background of three pieces (a 5-pixel
// left cap, a tiled middle and a right cap), a picture, and a caption in the UI face: a string
// of the program's table at 13 pixels from (34, 5), or a free text at 20 pixels centred in the
// top 100 x 32. The note navigation bar's page indicator is one. Hover or focus shows the hover
// pieces; the pressed look lasts from the press to the release, also when the pointer leaves in
// between. A click or Return sends the button's command (commandIssued).

#include <QImage>
#include <QRgb>
#include <QString>
#include <memory>

#include "Common/PictureButton.h"

namespace Orvi {
class CGdiPlusBitmapResource;
}

class QPainter;

// The image a picture holder holds; null when there is no holder or it holds no image.
const QImage* LoadedPicture(const std::unique_ptr<Orvi::CGdiPlusBitmapResource>& picture);

// Draws the background pieces over (0, 0, size): the left piece at (0, 0, 5, H) when present, the
// middle tiled over (c, 0, W - 2c, H), the right piece at (W - c, 0, c, H), where c is 5 with a
// left piece and 0 without. Returns c, where the picture goes.
int DrawButtonPieces(QPainter& painter, QSize size, const QImage* left, const QImage* middle,
                     const QImage* right);

class CSImageButton : public CPictureButton {
    Q_OBJECT

public:
    explicit CSImageButton(QWidget* parent = nullptr);
    ~CSImageButton() override;

    // Places the button under parent with its command id and shows it; false for a null parent.
    bool CreateButton(const QString& caption, unsigned style, const QRect& rect, QWidget* parent,
                      int id, int data = 0);
    // Gives an existing button its command id.
    void SetCtrlId(int id) { SetIds(id, m_nData); }
    // The picture: that picture of the program's resources, replacing any earlier one.
    void SetIcon(unsigned id);
    // The three background pieces of a drawing state (kNormal also serves kDisabled); 0 leaves a
    // piece absent.
    void SetPieces(int state, unsigned left, unsigned middle, unsigned right);

    // The caption: a string id (0 for none), else the free text. Owners set them directly and
    // repaint; so are the two caption colours (ARGB).
    int m_nCaptionId = 0;
    QString m_strCaption;
    QRgb m_pressedColor = 0xFFFFFFFF;
    QRgb m_restColor = 0xFF000000;

protected:
    QImage Compose(int state) override;
    uint64_t ComposeKey() const override;
    void OnMouseLeave() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const QImage* Piece(int set, int which) const;

    // Rest, pressed and hover sets, each left, middle and right.
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_pieces[3][3];
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_picture;
};
