#pragma once

// The preset popup's viewport: a 168 x 122 child with slightly rounded corners that holds the
// preset list and scrolls it by moving it.

#include <QWidget>

class CPresetList;

class CPresetListWnd : public QWidget {
    Q_OBJECT

public:
    explicit CPresetListWnd(QWidget* parent = nullptr);
    ~CPresetListWnd() override;

    CPresetList* GetList() const { return m_list; }
    // Places the list at position (0 top .. 100 bottom) of the distance it can move; false, and
    // nothing moves, when the list is no taller than the viewport.
    bool ScrollListTo(int position);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CPresetList* m_list = nullptr;
};
