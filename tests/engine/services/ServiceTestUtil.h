/*
 * Helpers for tests that wait on real work: a clock in seconds, a polling loop with a deadline,
 * and a scratch directory.
 */
#pragma once
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace vantor::test {

// Steady, so wall clock changes do not disturb it; only differences between two readings mean
// anything.
inline double RealSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Calls pump with the real time until done() or the time is up; true when done.
inline bool PumpUntil(const std::function<void(double)>& pump, const std::function<bool()>& done, double seconds = 10.0) {
    const double end = RealSeconds() + seconds;
    while (RealSeconds() < end) {
        // Pumping comes before the check, so work finished by this very call counts.
        pump(RealSeconds());
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The process id and a random number keep parallel runs apart; removing the directory is left to
// the caller.
inline std::filesystem::path FreshDir(const std::string& tag) {
    auto dir = std::filesystem::temp_directory_path() /
               ("vantor-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace vantor::test
