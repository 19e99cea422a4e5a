/*
 * Runs queued jobs one at a time on a single thread and hands their results back as completions
 * that run on whichever thread calls Pump. The mutex guards both queues, and jobs and completions
 * run with it released.
 */
#include "engine/services/BackgroundWorker.h"

namespace vantor {

BackgroundWorker::BackgroundWorker() : thread([this] { Loop(); }) {}

BackgroundWorker::~BackgroundWorker() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        jobs.clear();
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
}

void BackgroundWorker::Run(std::function<std::function<void()>()> work) {
    {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(work));
    }
    wake.notify_one();
}

int BackgroundWorker::Pump() {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex);
        // Taking the whole queue lets completions run unlocked, so one may call Run without
        // deadlocking.
        ready.swap(done);
    }
    int n = 0;
    for (auto& f : ready) {
        if (f) f();
        ++n;
    }
    return n;
}

bool BackgroundWorker::Busy() const {
    std::lock_guard lock(mutex);
    return !jobs.empty() || running > 0 || !done.empty();
}

void BackgroundWorker::Loop() {
    for (;;) {
        std::function<std::function<void()>()> job;
        {
            std::unique_lock lock(mutex);
            // stopping is set under the same mutex, so the wake-up can't slip between this test
            // and the wait.
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping) return;
            job = std::move(jobs.front());
            jobs.pop_front();
            ++running;
        }
        std::function<void()> completion = job ? job() : nullptr;
        std::lock_guard lock(mutex);
        --running;
        if (!stopping && completion) done.push_back(std::move(completion));
    }
}

}  // namespace vantor
