#pragma once

// The pen form's picture buttons: the eight pen buttons and the preview of the current pen. A
// face is the state's picture stretched over the grey background; the preview adds the current
// pen's stroke (drawn once into a cached image until InvalidatePreview), its size-level badge and
// the mark that adds the pen as a preset. Press and release both on that mark are recorded for
// the form, which reads and clears it when the click's command arrives.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include "Common/SelectButton.h"

class CNotePenButton : public CSelectButton {
    Q_OBJECT

public:
    static constexpr int kFirstPenId = 32912;
    static constexpr int kPenCount = 8;
    static constexpr int kPreviewId = 32930;
    static constexpr QRgb kFaceBackground = 0xFFE7E7E7;
    // The pictures of the preview besides its faces.
    static constexpr unsigned kBadgePicture = 1973;
    static constexpr unsigned kAddMarkPicture = 1745;
    static constexpr unsigned kMagicPenPicture = 1815;

    // What the button asks of the pen form about the current pen.
    class INotePenButtonListener {
    public:
        virtual int Query() { return 0; }
        virtual QString GetCurrentPenName() = 0;
        virtual float GetCurrentPenSize() = 0;
        virtual int GetCurrentPenColor() = 0;
        virtual int GetCurrentPenAlpha() = 0;
        virtual int GetCurrentPenSizeLevel() = 0;
        virtual void DrawPenPreview(QPainter* painter, int left, int top, int right,
                                    int bottom) = 0;
        virtual ~INotePenButtonListener() = default;
    };

    explicit CNotePenButton(QWidget* parent = nullptr);
    ~CNotePenButton() override;

    // Loads the normal, hover and pressed pictures of the button's control id; false for an id
    // without pictures.
    bool LoadImagesForId();
    // Drops the cached preview and repaints.
    void InvalidatePreview();
    void SetListener(INotePenButtonListener* listener);
    INotePenButtonListener* GetListener() const { return m_listener; }
    void SetPenName(const QString& name) { m_penName = name; }
    QString GetPenName() const { return m_penName; }

    // The add mark in client coordinates.
    QRect AddMarkRect() const;
    // Whether the last click both started and ended on the add mark; cleared by the read.
    int TakeAddMarkClicked();
    int AddMarkClicked() const { return m_addMarkClicked; }
    bool HasCachedPreview() const { return !m_cachedPreview.isNull(); }

protected:
    QImage Compose(int state) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const QImage* PictureOf(int which) const;
    void DrawPreviewOverlay(QPainter& painter);
    void DrawMagicPenPreview(QPainter& painter);

    // Normal, hover, pressed, disabled; the disabled one stays empty for the pen form.
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_faces[4];
    QImage m_cachedPreview;
    INotePenButtonListener* m_listener = nullptr;
    int m_addMarkPressed = 0;
    int m_addMarkClicked = 0;
    QString m_penName;
};
