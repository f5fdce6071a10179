#pragma once

// Answers the modal dialogs a test's command opens, as a user would: each dialog once, with the
// script's next step, boxes closed and other dialogs cancelled when the script has none left.

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "Common/ImportProgress.h"
#include "Common/KavelDialog.h"

namespace grid_test {

// Answers each modal dialog once with the script's step for it.
class ModalDriver {
public:
    using Step = std::function<void(QWidget* modal)>;
    ModalDriver() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(0);
    }
    void Then(Step step) { m_steps.push_back(std::move(step)); }
    QStringList seen;   // class names of the dialogs answered
    QStringList boxes;  // the texts of the one-button boxes
    QStringList progresses;
    std::function<void(CImportProgress&)> onProgress;

private:
    // Each answer runs from a queued call of its own: an answer that opens a further modal
    // dialog must not hold the driver's timer, which is not run again inside its own slot.
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        // A dialog is answered once, also when it is active again after a box over it closed.
        for (const QPointer<QWidget>& answered : m_answered)
            if (answered.data() == modal) return;
        m_answered.append(modal);
        QPointer<QWidget> target = modal;
        // Progress dialogs close themselves; their title and first line are recorded.
        if (auto* progress = qobject_cast<CImportProgress*>(modal)) {
            progresses << progress->m_strTitle + QStringLiteral(": ") + progress->GetText();
            if (onProgress)
                QTimer::singleShot(0, [this, target] {
                    if (auto* p = qobject_cast<CImportProgress*>(target.data())) onProgress(*p);
                });
            return;
        }
        seen << QString::fromLatin1(modal->metaObject()->className());
        if (auto* box = qobject_cast<COneButtonDialog*>(modal)) boxes << box->m_strMessage;
        Step step;
        if (!m_steps.empty()) {
            step = std::move(m_steps.front());
            m_steps.erase(m_steps.begin());
        } else {
            // Unscripted: boxes are closed, everything else cancelled.
            step = [](QWidget* m) {
                if (auto* box = qobject_cast<COneButtonDialog*>(m))
                    box->GetButton()->click();
                else if (auto* dialog = qobject_cast<QDialog*>(m))
                    dialog->reject();
            };
        }
        QTimer::singleShot(0, [step, target] {
            if (target) step(target.data());
        });
    }
    QTimer m_timer;
    std::vector<Step> m_steps;
    QList<QPointer<QWidget>> m_answered;
};

}  // namespace grid_test
