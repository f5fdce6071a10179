#pragma once

// What the library shows in place of a view that has nothing to show: a picture, a one-line
// title and (all but the search's) a short text, centred in the view on its own background.
// Positions follow the centre (cx, cy) of the client rectangle.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

class CEmptyStateView : public QWidget {
    Q_OBJECT

public:
    // One view's look: offsets from (cx, cy) of the picture's top left corner and of the two
    // text bands (top and bottom); a text id of 0 draws no text.
    struct Look {
        QColor background;
        int pictureId;
        QPoint pictureOffset;
        int titleId;
        int titleTop, titleBottom;
        int textId;
        int textTop, textBottom;
    };
    // Where the parts go in a client rectangle of the size.
    struct Layout {
        QRect picture;
        QRect title;
        QRect text;
    };

    static constexpr int kFontPixels = 16;
    static constexpr QRgb kTextColour = 0xFF333333;

    CEmptyStateView(const Look& look, const char* className, QWidget* parent);
    ~CEmptyStateView() override;

    Layout LayoutFor(const QSize& size) const;
    virtual QString TitleText() const;
    virtual QString BodyText() const;
    QColor Background() const { return m_look.background; }
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A keyboard request (negative client coordinates) opens at the cursor; a point outside
    // the view at its top left corner. In global coordinates.
    QPoint MenuPoint(const QContextMenuEvent* event) const;

    Look m_look;
    QImage m_picture;
    const char* m_className;
};
