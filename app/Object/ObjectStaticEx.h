#pragma once

// The object dialogs' label: its text over its own background colour, an optional one-pixel
// border, and a font face, pixel size, style bits and alignment set as one style.

#include <QRect>
#include <QRgb>
#include <QString>
#include <QWidget>

class CObjectStaticEx : public QWidget {
public:
    // Font style bits.
    static constexpr int kBold = 1;
    static constexpr int kItalic = 2;
    static constexpr int kUnderline = 4;
    static constexpr int kStrikeout = 8;
    // Alignments: near, centre, far.
    enum Alignment : int { kNear = 0, kCentre = 1, kFar = 2 };

    struct Style {
        bool border = true;
        QString face = QStringLiteral("Arial");
        int size = 14;  // pixels
        int fontStyle = 0;
        int alignment = kNear;
        int lineAlignment = kNear;
        QRgb textColour = 0xFF000000;
        QRgb background = 0xFFFFFFFF;
        QRgb borderColour = 0xFF000000;
    };

    explicit CObjectStaticEx(QWidget* parent = nullptr);

    // Placed under the parent on the rectangle with the control id, shown.
    bool Create(const QRect& rect, QWidget* parent, int id);
    // Replaces the whole style; the owner repaints.
    void SetStyle(const Style& style) { m_style = style; }
    const Style& GetStyle() const { return m_style; }
    void SetWindowText(const QString& text) { m_text = text; }
    QString GetWindowText() const { return m_text; }
    int ControlId() const { return m_nId; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style{};
    QString m_text;
    int m_nId = 0;
};
