/*
 * Runs a multi-picture insertion's body on a QThread of its own and plugs that thread into the
 * editor view. Start makes and launches the thread, run calls the body once, and join, which the
 * destructor calls too, blocks until run has returned.
 */
#include "Object/ObjectInsertThread.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "MultiImageInsertion/MultiImageInsertion.h"
#include "Note/NoteEditView.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

std::atomic<int>& AliveCount() {
    static std::atomic<int> count{0};
    return count;
}

}  // namespace

CObjectInsertThread::CObjectInsertThread(std::function<void()> body) : m_body(std::move(body)) {
    // The name is the thread's own too: QThread gives it to the system thread it starts.
    setObjectName(QString::fromLatin1(kThreadName));
    AliveCount().fetch_add(1);
}

CObjectInsertThread::~CObjectInsertThread() {
    // The wait has to finish here: destroying a QThread that is still running aborts the program.
    CObjectInsertThread::join();
    AliveCount().fetch_sub(1);
}

std::unique_ptr<ControlCore::MultiImageInsertion::Worker> CObjectInsertThread::Start(
    std::function<void()> body) {
    auto thread = std::make_unique<CObjectInsertThread>(std::move(body));
    thread->start(QThread::NormalPriority);
    // A short body may already have ended by now, so only a thread that is neither running nor
    // finished counts as not started.
    if (!thread->isRunning() && !thread->isFinished()) {
        ORVI_LOG(0, kLogPrefix, "CObjectInsertThread: the thread did not start");
        return nullptr;
    }
    return thread;
}

void CObjectInsertThread::Install() {
    CNoteEditView::SetInsertWorkerStarter(&CObjectInsertThread::Start);
}

int CObjectInsertThread::Alive() {
    return AliveCount().load();
}

void CObjectInsertThread::join() {
    wait();
    std::lock_guard<std::mutex> lock(m_doneLock);
}

void CObjectInsertThread::run() {
    if (m_body) m_body();
    std::lock_guard<std::mutex> lock(m_doneLock);
}
