#pragma once

// Two small notices of the note editor that hide again by their own timer: the message toast (a
// one-line text near the bottom of its owner's window, 2000 ms; when it hides the library bar
// selects the library's current folder again) and the zoom toast (the canvas zoom in percent in
// a rounded dark box in the middle of the editor, 1000 ms).

#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

class CToastPopup : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 47;
    static constexpr int kShowMilliseconds = 2000;
    // The text's width plus this is the popup's.
    static constexpr int kTextMargin = 30;

    explicit CToastPopup(QWidget* owner);

    // The owner's window rectangle (screen coordinates) and the text; while shown, only the
    // timer starts again (the popup keeps its place and size, the text changes at its next
    // paint).
    void ShowToast(const QRect& anchor, const QString& text);
    const QString& GetText() const { return m_text; }
    int GetPopupWidth() const { return m_width; }
    QTimer& GetTimer() { return m_timer; }
    // The timer's end: hides and has the library bar select its current folder again.
    void OnTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QRect m_anchor;
    int m_width = kTextMargin;
    QTimer m_timer;
};

class CZoomToast : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 50;
    static constexpr int kShowMilliseconds = 1000;

    explicit CZoomToast(QWidget* parent);

    // Shows the zoom (1.0 is 100 %), centred in the parent; a toast already shown hides and
    // shows again, so that it is placed again and its time starts over.
    void ShowZoom(float zoom);
    float GetZoom() const { return m_zoom; }
    // The percentage rounded half up followed by "%": 1.0 "100%", 0.125 "13%"; "" for a zoom
    // that is not finite or out of range.
    static QString ZoomText(float zoom);
    QTimer& GetTimer() { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    float m_zoom = 1.0f;
    QTimer m_timer;
};
