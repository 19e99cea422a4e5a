#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

// One-line log. The game writes a few plain lines (never errors thrown at the player);
// tests install a sink to read them.
class Log {
public:
    using Sink = std::function<void(std::string_view line)>;
    static void Info(std::string_view line);
    static void Warn(std::string_view line);
    static void Error(std::string_view line);
    // Routine progress (service start-up, fetches, uploads): always to a sink, to stderr only
    // when VANTOR_LOG=debug is set, so a normal run stays quiet.
    static void Debug(std::string_view line);
    // Replaces the sink; returns the previous one. An empty sink restores stderr.
    static Sink SetSink(Sink sink);
    static void SetQuiet(bool quiet);
    // Held while a line is written to stderr; whoever points stderr elsewhere for a moment
    // (from any thread) holds it too, so no log line is lost meanwhile.
    static std::unique_lock<std::mutex> LockStderr();
};

// Captures log lines for the lifetime of the object (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& Lines() const { return lines; }
    bool Contains(std::string_view text) const;
private:
    std::vector<std::string> lines;
    Log::Sink previous;
};

}  // namespace vantor
