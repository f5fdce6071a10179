/*
 * Plays the main frame window for grid tests: it makes itself the target of frame messages when
 * built and withdraws when destroyed. A CKavelMessageEvent that reaches it goes through one
 * switch, which can answer from the public fields, store a copy of what the message carried, or do
 * both. Tests set the fields before they act and read the vectors afterwards. Messages wrapped for
 * the library pane or for a keyed window are unwrapped, as a rule recorded in one shared list, and
 * passed on when a real receiver is registered.
 */
#pragma once

// The note grid's tests: a frame that records what the library's views ask of it and answers
// with set values (sort key and order, view type, the note list view, the data folder check),
// and the scratch library of the library windows' tests.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "FileManagerTestSupport.h"

namespace grid_test {

class RecordingFrame : public QObject {
public:
    // wParam and lParam are kept as raw numbers. When they were addresses they may be dead once
    // the sender returns, so tests should read the copies in text and list instead.
    struct Relayed {
        int key;  // -1 for the library pane
        int message;
        intptr_t wParam;
        intptr_t lParam;
        QString text;      // the string the message pointed to, when it carries one
        QStringList list;  // the list it pointed to
    };

    int sortKey = 0;
    int sortOrder = 1;
    int viewType = 6;
    int dataFolder = 1;
    QWidget* fileListView = nullptr;
    QString dropFolder;
    // Keyed by message number and consulted only while libraryBar is null; a message without an
    // entry is answered with 0.
    std::map<int, intptr_t> libraryAnswers;
    // When set, the library relay reaches it (and the view type is its answer to this).
    QObject* libraryBar = nullptr;
    std::function<int()> viewTypeOf;
    QString libraryPath;  // 1064 answers it, 1065 sets it
    // Windows the keyed relay reaches (15 the file manager, 16 the import window).
    std::map<int, QObject*> keyed;
    // The library pane's answer to 1364: the drop path of a row (-1 for none).
    std::function<QString(int row)> dropPathOf;
    std::vector<std::pair<int, int>> notices;  // 1111: kind, percentage

    std::vector<QString> selected;     // 1065
    std::vector<QString> previews;     // 1085
    std::vector<QRect> previewRects;   // 1085
    std::vector<QStringList> dragged;  // 1374
    QStringList opened;                // 1054
    std::vector<int> sortKeysSet, sortOrdersSet;
    std::vector<Relayed> relayed;
    std::vector<std::pair<int, int>> summaries;  // notes, folders

    // Keep one frame alive at a time: the destructor sets the main window to null whichever frame
    // was set last.
    RecordingFrame() { SetMainFrameWindow(this); }
    ~RecordingFrame() override { SetMainFrameWindow(nullptr); }

    int Count(int key, int message) const {
        int n = 0;
        for (const Relayed& r : relayed) n += r.key == key && r.message == message ? 1 : 0;
        return n;
    }
    // Searches from the newest entry back. The pointer leads into the relayed vector, so the next
    // recorded message may invalidate it; null means nothing matched.
    const Relayed* Last(int key, int message) const {
        for (auto it = relayed.rbegin(); it != relayed.rend(); ++it)
            if (it->key == key && it->message == message) return &*it;
        return nullptr;
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() != CKavelMessageEvent::EventType()) return QObject::event(e);
        auto& m = static_cast<CKavelMessageEvent&>(*e);
        // The answer travels back inside the event, so the sender can read it once delivery
        // returns.
        m.result = Answer(m);
        return true;
    }

private:
    static QString Text(intptr_t p) {
        // A null pointer reads as an empty string, so a message without text still adds an entry
        // and the counts stay right.
        return p != 0 ? *reinterpret_cast<const QString*>(p) : QString();
    }
    intptr_t Answer(CKavelMessageEvent& m) {
        switch (m.message) {
            case UM_GET_SORT_TYPE:
                return sortKey;
            case UM_GET_SORT_ORDER:
                return sortOrder;
            case UM_SET_SORT_TYPE:
                sortKey = static_cast<int>(m.wParam);
                sortKeysSet.push_back(sortKey);
                return 0;
            case UM_SET_SORT_ORDER:
                sortOrder = static_cast<int>(m.wParam);
                sortOrdersSet.push_back(sortOrder);
                return 0;
            case UM_GET_LIBRARY_VIEW_TYPE:
                return viewTypeOf ? viewTypeOf() : viewType;
            case UM_GET_SELECTED_NOTE_PATH:
                if (m.lParam != 0) *reinterpret_cast<QString*>(m.lParam) = libraryPath;
                return 1;
            case UM_CHECK_DATA_FOLDER:
                return dataFolder;
            case UM_GET_FILE_LIST_VIEW:
                return m.wParam == 6 ? reinterpret_cast<intptr_t>(fileListView) : 0;
            case UM_SET_SELECTED_NOTE_PATH:
                selected.push_back(Text(m.lParam));
                // Feeds the path back, so a later UM_GET_SELECTED_NOTE_PATH answers what was last
                // told here.
                libraryPath = selected.back();
                return 1;
            case UM_SET_DROP_TARGET_PATH:
                dropFolder = Text(m.lParam);
                return 1;
            case UM_GET_DROP_TARGET_PATH:
                if (m.lParam != 0) *reinterpret_cast<QString*>(m.lParam) = dropFolder;
                return 1;
            case UM_SHOW_PAGE_PREVIEW:
                // Both vectors grow together, so previews[i] belongs to previewRects[i]; a null
                // rectangle is stored as an empty one.
                previews.push_back(Text(m.wParam));
                previewRects.push_back(m.lParam != 0 ? *reinterpret_cast<const QRect*>(m.lParam)
                                                     : QRect());
                return 1;
            case UM_SET_DRAGGED_PATHS:
                dragged.push_back(m.lParam != 0 ? *reinterpret_cast<const QStringList*>(m.lParam)
                                                : QStringList());
                return 1;
            case UM_OPEN_NOTE_REQUEST:
                opened.push_back(m.payload.value<COpenNoteRequest>().path);
                return 0;
            case UM_STATUS_SUMMARY: {
                const auto* r = reinterpret_cast<const CStatusSummaryRecord*>(m.wParam);
                if (r != nullptr) summaries.emplace_back(r->countN, r->countM);
                return 1;
            }
            case UM_SYNC_NOTICE:
                notices.emplace_back(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
                return 0;
            case UM_LIBRARY_SEND: {
                const auto* r = reinterpret_cast<const CLibraryRecord*>(m.wParam);
                if (r == nullptr) return -1;
                // Here wParam points to the row number and lParam to the string to fill. This
                // returns before the recording below, so Count(-1, 1364) does not grow for
                // requests that dropPathOf answers.
                if (r->message == 1364 && dropPathOf && r->wParam != 0 && r->lParam != 0) {
                    *reinterpret_cast<QString*>(r->lParam) =
                        dropPathOf(*reinterpret_cast<const int*>(r->wParam));
                    return 1;
                }
                Relayed out{-1, r->message, r->wParam, r->lParam, {}, {}};
                if (r->message == 1359) out.text = Text(r->wParam);
                if (r->message == 1358) out.text = Text(r->lParam);
                // Recorded before it is forwarded, so messages the receiver sends in turn come
                // later in the list.
                relayed.push_back(out);
                if (libraryBar != nullptr)
                    return SendKavelMessage(libraryBar, r->message, r->wParam, r->lParam);
                const auto it = libraryAnswers.find(r->message);
                return it != libraryAnswers.end() ? it->second : 0;
            }
            case UM_RELAY_SEND: {
                const auto* r = reinterpret_cast<const CRelayRecord*>(m.wParam);
                if (r == nullptr) return -1;
                Relayed out{r->key, r->message, r->wParam, r->lParam, {}, {}};
                if (r->message == 1285) {
                    out.text = Text(r->wParam);
                    if (r->lParam != 0) out.list = *reinterpret_cast<const QStringList*>(r->lParam);
                }
                if (r->message == 1157) out.text = Text(r->lParam);
                relayed.push_back(out);
                const auto window = keyed.find(r->key);
                if (window != keyed.end())
                    return SendKavelMessage(window->second, r->message, r->wParam, r->lParam);
                // A key without a window is answered with 1, while an unanswered library message
                // above gives 0.
                return 1;
            }
            default:
                return 0;
        }
    }
};

}  // namespace grid_test
