#pragma once

// A main frame for the file manager's and the drop target's tests: it answers the view type and
// the list's drop folders from tables, keeps the drop folder and dragged paths, passes relay key
// 15 on to a file manager when one is given, and records every message with copies of the texts
// and lists it carried (their senders' objects live only for the send).

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"

namespace filemanager_test {

struct SentMessage {
    int via = 0;  // UM_LIBRARY_SEND, UM_RELAY_SEND or the frame's own message
    int message = 0;
    intptr_t wParam = 0;
    QString text;      // a QString the message pointed to
    QStringList list;  // a QStringList it pointed to
    int summaryKind = 0;
    int countN = 0;
    int countM = 0;

    SentMessage(int via_, int message_, intptr_t wParam_, QString text_ = QString(),
                QStringList list_ = QStringList())
        : via(via_),
          message(message_),
          wParam(wParam_),
          text(std::move(text_)),
          list(std::move(list_)) {}
};

class RecordingFrame : public QObject {
public:
    RecordingFrame() { SetMainFrameWindow(this); }
    ~RecordingFrame() override { SetMainFrameWindow(nullptr); }

    int viewType = 6;
    std::map<int, QString> rowTargets;  // list row -> its drop folder
    QString dropFolder;
    QStringList draggedPaths;
    QPoint droppedAt{-1, -1};
    QPointer<QObject> fileManager;
    std::array<int, 4> searchTargets{1, 1, 1, 1};
    std::vector<SentMessage> sent;

    // The messages of one kind (sent through the library relay, the key-15 relay or to the
    // frame).
    std::vector<SentMessage> Of(int message) const {
        std::vector<SentMessage> found;
        for (const SentMessage& m : sent)
            if (m.message == message) found.push_back(m);
        return found;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return QObject::event(event);
        auto& m = static_cast<CKavelMessageEvent&>(*event);
        m.result = Answer(m);
        return true;
    }

private:
    static const QString* Text(intptr_t word) { return reinterpret_cast<const QString*>(word); }
    static const QStringList* List(intptr_t word) {
        return reinterpret_cast<const QStringList*>(word);
    }

    intptr_t Answer(CKavelMessageEvent& m) {
        switch (m.message) {
            case UM_GET_LIBRARY_VIEW_TYPE:
                return viewType;
            case UM_LIBRARY_SEND: {
                const auto* record = reinterpret_cast<const CLibraryRecord*>(m.wParam);
                SentMessage s{UM_LIBRARY_SEND, record->message, record->wParam};
                if (record->message == 1361 && record->lParam != 0) {
                    // The pane's four search target switches: 1 writes them, 0 reads them.
                    auto* block = reinterpret_cast<int*>(record->lParam);
                    for (size_t i = 0; i < searchTargets.size(); ++i) {
                        if (record->wParam == 1)
                            searchTargets[i] = block[i];
                        else
                            block[i] = searchTargets[i];
                    }
                } else if (record->message == 1364) {
                    const int row = *reinterpret_cast<const int*>(record->wParam);
                    auto* out = reinterpret_cast<QString*>(record->lParam);
                    const auto it = rowTargets.find(row);
                    *out = it != rowTargets.end() ? it->second : QString();
                    s.text = *out;
                } else if ((record->message == 1155 || record->message == 1105 ||
                            record->message == 1358 || record->message == 1371) &&
                           record->lParam != 0) {
                    s.text = *Text(record->lParam);
                }
                sent.push_back(s);
                return 1;
            }
            case UM_RELAY_SEND: {
                const auto* record = reinterpret_cast<const CRelayRecord*>(m.wParam);
                SentMessage s{UM_RELAY_SEND, record->message, record->wParam};
                if (record->message == 1155 || record->message == 1156 || record->message == 1158 ||
                    record->message == 1159)
                    s.list = *List(record->lParam);
                if (record->message == 1157) s.text = *Text(record->lParam);
                sent.push_back(s);
                return SendKavelMessage(fileManager.data(), record->message, record->wParam,
                                        record->lParam, {}, -1);
            }
            case UM_SET_DROP_TARGET_PATH:
                dropFolder = *Text(m.lParam);
                sent.emplace_back(m.message, m.message, 0, dropFolder);
                return 1;
            case UM_GET_DROP_TARGET_PATH:
                *reinterpret_cast<QString*>(m.lParam) = dropFolder;
                return 1;
            case UM_SET_DRAGGED_PATHS:
                draggedPaths = *List(m.lParam);
                sent.emplace_back(m.message, m.message, 0, QString(), draggedPaths);
                return 1;
            case UM_DROP_DRAGGED_PATHS:
                droppedAt = *reinterpret_cast<const QPoint*>(m.wParam);
                sent.emplace_back(m.message, m.message, 0);
                return 1;
            case UM_STATUS_SUMMARY: {
                const auto* record = reinterpret_cast<const CStatusSummaryRecord*>(m.wParam);
                SentMessage s{m.message, m.message, 0, record->text};
                s.summaryKind = record->kind;
                s.countN = record->countN;
                s.countM = record->countM;
                sent.push_back(s);
                return 1;
            }
            default:
                sent.emplace_back(m.message, m.message, m.wParam);
                return 0;
        }
    }
};

}  // namespace filemanager_test
