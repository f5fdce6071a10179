#pragma once

// A plain picture button: it paints an off-screen canvas holding its picture stretched over the
// button, with a pressed underlay drawn beneath the picture while it is held. In half mode a
// press is not shown; instead the button records whether the last press or release was in its
// left half (x at most half the width), which the rating bar reads after the click. A double
// click sets a flag that the next press clears. A picture that cannot be loaded leaves the
// button white.

#include <QAbstractButton>
#include <QImage>
#include <QRect>
#include <QString>

class CObjectDrawButton : public QAbstractButton {
    Q_OBJECT

public:
    enum Look : int { kLookPressed = 1, kLookImage = 2 };

    // The name is kept for the owner; the button does not use it.
    CObjectDrawButton(const QString& name, const QString& imagePath, const QString& underlayPath,
                      QWidget* parent = nullptr);

    // Placed under the parent on the rectangle with the control id, visible; loads both
    // pictures and draws the canvas at the button's size.
    bool Create(const QRect& rect, QWidget* parent, int id);
    // Shows the picture of another file on a new canvas of width x height.
    void SetImageFile(const QString& path, int width, int height);
    // Redraws the canvas for the current look.
    void RenderImage();

    void SetHalfMode(bool on) { m_halfMode = on; }
    bool IsHalfMode() const { return m_halfMode; }
    bool IsLeftHalf() const { return m_leftHalf; }
    bool IsDoubleClicked() const { return m_doubleClicked; }
    int GetLook() const { return m_look; }
    int ControlId() const { return m_id; }
    const QString& Name() const { return m_name; }
    const QString& ImagePath() const { return m_imagePath; }
    const QImage& Canvas() const { return m_canvas; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void RecordHalf(int x);

    QString m_name;
    QString m_imagePath;
    QString m_underlayPath;
    QImage m_image;
    QImage m_underlay;
    QImage m_canvas;
    int m_look = kLookImage;
    int m_id = 0;
    bool m_halfMode = false;
    bool m_leftHalf = false;
    bool m_doubleClicked = false;
};

// Reads a picture file of the program's assets or the user's within the program's picture
// bounds; null when it cannot be read.
QImage LoadBoundedPicture(const QString& path);
