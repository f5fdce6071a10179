#pragma once

// The capture overlay over the map: it paints only the capture rectangle's outline and handles,
// the search box's frame and its controls (search box, search button, Capture and Cancel), and
// passes every other press, drag and wheel turn on to the map view beneath. Dragging a handle
// resizes the rectangle inside the capture area.

#include <QImage>
#include <QString>
#include <QWidget>

#include "Object/MapPage/MapCaptureFrame.h"

class CMyMenuButton;
class CObjectGoogleMapsView;
class QLineEdit;

class CObjectGoogleCaptureDlg : public QWidget {
    Q_OBJECT
public:
    enum Control : int {
        IDC_MAP_SEARCH_BUTTON = 3579,
        IDC_MAP_SEARCH_EDIT = 3580,
        IDC_MAP_CAPTURE = 3581,
        IDC_MAP_CANCEL = 3582,
    };

    CObjectGoogleCaptureDlg(CObjectGoogleMapsView* view, QWidget* parent);
    ~CObjectGoogleCaptureDlg() override;

    MapCaptureFrame& Frame() { return m_frame; }
    MapRect GetCaptureRect() const { return m_frame.Rect(); }
    void SetCaptureRect(const MapRect& rect);

    QLineEdit* GetSearchEdit() const { return m_search; }
    CMyMenuButton* GetSearchButton() const { return m_searchButton; }
    CMyMenuButton* GetCaptureButton() const { return m_capture; }
    CMyMenuButton* GetCancelButton() const { return m_cancel; }

signals:
    void searchRequested(const QString& text);
    void captureRequested();
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceControls();
    void SetCursorFor(QPoint at);

    CObjectGoogleMapsView* m_view;
    MapCaptureFrame m_frame;
    bool m_initialised = false;
    bool m_passing = false;  // a press the map view is handling
    QLineEdit* m_search = nullptr;
    CMyMenuButton* m_searchButton = nullptr;
    CMyMenuButton* m_capture = nullptr;
    CMyMenuButton* m_cancel = nullptr;
    QImage m_faces[9];  // capture, cancel, search: normal, pressed, focused
};
