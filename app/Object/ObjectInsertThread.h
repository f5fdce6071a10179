#pragma once

// The thread a multi-picture insertion's worker runs on: a QThread named
// "CObjectInsertThread" that runs the bulk insertion's body once. Made, joined and destroyed
// on the UI thread; the body decodes (or takes) each picture and hands it to the UI thread,
// which appends it.

#include <QThread>
#include <functional>
#include <memory>
#include <mutex>

#include "MultiImageInsertion/MultiImageInsertion.h"

class CObjectInsertThread : public QThread, public ControlCore::MultiImageInsertion::Worker {
    Q_OBJECT

public:
    static constexpr const char* kThreadName = "CObjectInsertThread";

    explicit CObjectInsertThread(std::function<void()> body);
    // Waits for the body to return.
    ~CObjectInsertThread() override;

    // A started thread over the body (normal priority, default stack); null when none started.
    static std::unique_ptr<ControlCore::MultiImageInsertion::Worker> Start(
        std::function<void()> body);
    // Makes this the worker thread of every editor view's multi-picture insertion.
    static void Install();
    // The threads of this class that exist (UI thread).
    static int Alive();

    void join() override;

protected:
    void run() override;

private:
    std::function<void()> m_body;
    // Taken by the thread after its body and by join after the wait, so what the body wrote is
    // ordered before what the joiner reads in a way the race checker sees too.
    std::mutex m_doneLock;
};
