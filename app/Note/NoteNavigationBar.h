#pragma once

// The small bar near the bottom of a note window: previous page, the page indicator (page /
// count) and next page, which on the last page adds a page. Its buttons call the editor view.

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "Note/SImageButton.h"

class QPushButton;
class CNoteEditView;

class CNoteNavigationBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 168;
    static constexpr int kHeight = 35;
    // How much higher the bar sits while the editor's horizontal scroll bar shows.
    static constexpr int kScrollBarLift = 25;
    // The page indicator's control id and its bar picture.
    static constexpr int kIndicatorId = 7071;
    static constexpr unsigned kIndicatorPicture = 3535;

    explicit CNoteNavigationBar(QWidget* parent = nullptr);

    // The editor whose note the bar shows and whose pages its buttons turn (not owned); the bar
    // follows the editor's scroll bars.
    void SetView(CNoteEditView* view);
    // The status bar's height the bar keeps above.
    void SetStatusHeight(int height) { m_statusHeight = height; }
    // Enabling, tool tips and the indicator text from the view's note; nothing while the note
    // is not open.
    void UpdateButtons();
    // The bar's place in the client rectangle above the status bar.
    static QRect PlaceIn(const QRect& client, int statusHeight, bool horizontalShown);
    // Moves the bar to its place in its parent and rounds its corners.
    void Reposition(int statusHeight, bool horizontalShown);

    QPushButton* PreviousButton() const { return m_prev; }
    // The page indicator: the page text over its bar, in the bar's grey (lighter while pressed).
    CSImageButton* IndicatorButton() const { return m_indicator; }
    QPushButton* NextButton() const { return m_next; }
    // Whether the next button is "Add page" (on the last page).
    bool IsAddPageShown() const { return m_addPageShown; }

protected:
    // The bar keeps its place when its parent is resized.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<CNoteEditView> m_view;
    QPointer<QWidget> m_watchedParent;
    bool m_horizontalShown = false;
    QPushButton* m_prev;
    CSImageButton* m_indicator;
    QPushButton* m_next;
    bool m_addPageShown = false;
    int m_statusHeight = 0;
};
