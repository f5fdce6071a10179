#pragma once

// The search scope pop-up: a frameless pop-up under the search box holding the four-row target
// list. It lives as a window until its list loses the focus.

#include <QWidget>

class CSearchMenuCtrl;

namespace ControlCore {
class FileSearch;
}

class CSearchMenu : public QWidget {
    Q_OBJECT

public:
    // search: the library search that takes the targets when the pop-up closes.
    CSearchMenu(ControlCore::FileSearch* search, QWidget* parent);
    ~CSearchMenu() override;

    CSearchMenuCtrl* List() const { return m_pList; }
    // 4 rows of the list's first row height (23 while it has none) and a frame of 2.
    int MenuHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FitList();

    CSearchMenuCtrl* m_pList = nullptr;
    bool m_bClosed = false;
};
