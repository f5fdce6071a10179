#pragma once

// The map dialog's map view: shows the map page's composed picture, pans on a left drag, zooms
// on the wheel, and on a right click opens the context menu of start, destination, route and
// clear. It keeps the position ("lat, lng") and address of the last place the page reported.

#include <QPoint>
#include <QString>
#include <QWidget>

class MapPage;
class QMenu;

class CObjectGoogleMapsView : public QWidget {
    Q_OBJECT
public:
    enum Command : int {
        ID_MAP_START_POINT = 3426,
        ID_MAP_DESTINATION = 3427,
        ID_MAP_DIRECTIONS = 3428,
        ID_MAP_CLEAR = 3429,
    };
    static constexpr int kControlId = 3565;

    CObjectGoogleMapsView(MapPage* page, QWidget* parent);
    ~CObjectGoogleMapsView() override;

    MapPage* GetPage() const { return m_page; }
    QString GetPosition() const { return m_position; }
    QString GetAddress() const { return m_address; }
    bool IsErrorShowing() const { return m_errorShowing; }

    // Pointer input, also what the overlay passes on where it draws nothing.
    void PressAt(QPoint at);
    void MoveTo(QPoint at);
    void Release();
    void WheelAt(QPoint at, int delta);
    void RightClickAt(QPoint at);

    // The context menu as it would open now (items 3428 and 3429 enabled by the page).
    QMenu* BuildContextMenu();
    // Runs a context command's page function.
    void RunCommand(int id);

signals:
    // Sent around an error box: true disables the dialog's windows, false enables them.
    void enableWindows(bool enable);
    // EXITGOOGLEMAP: the capture's place is known.
    void placeCaptured(const QString& position, const QString& address);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void KeepPlace(const QString& lat, const QString& lng, const QString& address);
    void ShowError(const QString& text);
    void OpenMenu(int x, int y);

    MapPage* m_page;
    QString m_position;
    QString m_address;
    bool m_errorShowing = false;
    bool m_dragging = false;
    QPoint m_last;
    QMenu* m_menu = nullptr;
};
