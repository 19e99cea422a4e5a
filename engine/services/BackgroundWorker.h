#pragma once
// One worker thread for a service's slow jobs (network exchanges). A job runs on the worker;
// its completion is queued and runs on the main thread when the owner calls Pump() (the
// services system does that each frame). Destroying the worker asks running jobs to stop
// (abort flag) and joins the thread; pending completions are dropped.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vantor {

class BackgroundWorker {
public:
    BackgroundWorker();
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // work runs on the worker thread and returns the completion to run on the main thread.
    void Run(std::function<std::function<void()>()> work);
    // Runs the completions that are ready; returns how many ran.
    int Pump();
    // Jobs queued or running, plus completions not yet pumped.
    bool Busy() const;
    const std::atomic<bool>& AbortFlag() const { return stopping; }

private:
    void Loop();

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<std::function<void()>()>> jobs;
    std::deque<std::function<void()>> done;
    int running = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

}  // namespace vantor
