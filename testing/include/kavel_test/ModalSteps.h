#pragma once

// Answers modal windows in a window test: the step runs once on each modal window that opens
// while the object lives (a 0 ms timer looks at the active modal window between events).

#include <QApplication>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace kavel_test {

class ModalSteps {
public:
    explicit ModalSteps(std::function<void(QWidget*)> step) : m_step(std::move(step)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || m_seen.contains(modal)) return;
            m_seen.push_back(modal);
            m_step(modal);
        });
        m_timer.start(0);
    }

private:
    std::function<void(QWidget*)> m_step;
    QList<QWidget*> m_seen;
    QTimer m_timer;
};

}  // namespace kavel_test
