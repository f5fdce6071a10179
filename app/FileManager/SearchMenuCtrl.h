#pragma once

// The search scope list: four rows, "Folder name", "Note name", "Tag" and "Text", each ticked
// while its target is on. The switches belong to the library pane (read and written with its
// message 1361); a click inverts one, never the last one on. When the pop-up closes the library
// search takes the switches, and after a change a set keyword is searched again.

#include <QListWidget>
#include <array>

namespace ControlCore {
class FileSearch;
}

class CSearchMenuCtrl : public QListWidget {
    Q_OBJECT

public:
    static constexpr int kTargetsMessage = 1361;
    static constexpr int kTickPicture = 881;

    CSearchMenuCtrl(ControlCore::FileSearch* search, QWidget* parent);
    ~CSearchMenuCtrl() override;

    const std::array<int, 4>& Targets() const { return m_targets; }
    bool Changed() const { return m_bChanged; }
    // Inverts target i unless it is the only one on (what a click on row i does).
    void Toggle(int i);
    // The write-back when the pop-up closes: the search's targets, then the same keyword again
    // when a switch changed and a keyword is set.
    void WriteBack();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ReadTargets();
    void ShowTicks();

    std::array<int, 4> m_targets{1, 1, 1, 1};
    bool m_bChanged = false;
    ControlCore::FileSearch* m_search;
};
