#pragma once

// The preset popup's scroll handle: a 3 x 38 button the bar moves, drawn once from its three
// pieces over a light grey strip. Its presses, drags and releases are the bar's (in its own
// coordinates); while the button is held the handle keeps the mouse, so a drag goes on outside
// the 3-pixel strip.

#include <QAbstractButton>
#include <QImage>
#include <memory>

namespace Orvi {
class CGdiPlusBitmapResource;
}

class CPresetScrollHandle : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr QRgb kFill = 0xFFE5E5E5;

    explicit CPresetScrollHandle(QWidget* parent = nullptr);
    ~CPresetScrollHandle() override;

    // Places the handle (right and bottom exclusive) under parent with its control id and shows
    // it; value is not used. False for a null parent.
    bool CreateButton(const QString& caption, unsigned style, const QRect& rect, QWidget* parent,
                      int id, int value);
    // The top, middle and bottom pieces.
    void LoadPieces(unsigned top, unsigned middle, unsigned bottom);
    int GetCtrlId() const { return m_nCtrlId; }
    // The handle's picture: composed at the first paint and kept.
    QImage Picture();

signals:
    // The pointer's y in the handle, at a press, a move with the left button held, a release.
    void pressedAt(int y);
    void draggedTo(int y);
    void releasedAt(int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_nCtrlId = 0;
    QImage m_cachedPicture;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_pieces[3];
};
