#pragma once

// The object dialogs' picture button: up to four state pictures (normal, pressed, hover,
// disabled) over a background colour, and a checked flag under which the pressed picture shows
// whatever the state. A slot never given a picture draws nothing in its state; a slot whose
// picture could not be loaded shows the background only. Return sends the click only while the
// button is hot and not held; the space bar does nothing. The colour palette's swatch derives
// from it.

#include <QAbstractButton>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>
#include <array>

class CObjectBaseButton : public QAbstractButton {
public:
    enum Slot : int { kNormal = 0, kPressed = 1, kHover = 2, kDisabled = 3 };
    enum State : int { kStateNormal = 0, kStateHot = 1, kStatePressed = 2, kStateDisabled = 3 };

    explicit CObjectBaseButton(QWidget* parent = nullptr);

    // Placed under the parent on the rectangle with the control id, shown.
    bool Create(const QString& caption, const QRect& rect, QWidget* parent, int id);
    // The program's pictures of each non-zero id replace that slot's; zero leaves it. True.
    bool SetImages(unsigned normal, unsigned pressed, unsigned hover, unsigned disabled);
    // A slot's picture as given (a null picture: one that could not be loaded).
    void SetStatePicture(Slot slot, const QImage& picture);

    int ControlId() const { return m_nId; }
    // 3 disabled, else 2 while held, else 1 while hot, else 0.
    int DrawState() const;
    // The picture the state draws; null when that slot was never given one.
    const QImage* CurrentPicture() const;

    bool m_bChecked = false;
    QRgb m_background = 0xFFFFFFFF;
    int m_nPressed = 0;
    bool m_bHot = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    struct Picture {
        bool given = false;
        QImage image;
    };
    std::array<Picture, 4> m_pictures{};
    int m_nId = 0;
};
