/*
 * Builds each log line in Write as prefix plus text, then hands it to the installed sink or,
 * without one, prints it to stderr. A sink gets debug lines too, and lines logged while quiet,
 * since both switches are checked only after it. The sink and the quiet flag are shared by the
 * whole process.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vantor {
namespace {
Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}
bool& Quiet() {
    static bool quiet = false;
    return quiet;
}
bool DebugToStderr() {
    // The environment is read once, on the first call, so setting the variable later changes
    // nothing.
    static const bool on = [] {
        const char* v = std::getenv("VANTOR_LOG");
        return v && std::string_view(v) == "debug";
    }();
    return on;
}
void Write(std::string_view prefix, std::string_view line, bool debug = false) {
    std::string text(prefix);
    text.append(line);
    if (auto& sink = CurrentSink()) {
        sink(text);
        return;
    }
    if (Quiet() || (debug && !DebugToStderr())) return;
    auto lock = Log::LockStderr();
    std::fprintf(stderr, "%s\n", text.c_str());
}
}  // namespace

void Log::Info(std::string_view line) { Write("", line); }
void Log::Debug(std::string_view line) { Write("", line, true); }
void Log::Warn(std::string_view line) { Write("warning: ", line); }
void Log::Error(std::string_view line) { Write("error: ", line); }
Log::Sink Log::SetSink(Sink sink) {
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}
void Log::SetQuiet(bool quiet) { Quiet() = quiet; }
std::unique_lock<std::mutex> Log::LockStderr() {
    static std::mutex mutex;
    return std::unique_lock<std::mutex>(mutex);
}

LogCapture::LogCapture() {
    previous = Log::SetSink([this](std::string_view line) { lines.emplace_back(line); });
}
// Putting back the sink found at construction lets captures nest, provided they end in reverse
// order.
LogCapture::~LogCapture() { Log::SetSink(std::move(previous)); }
bool LogCapture::Contains(std::string_view text) const {
    for (const auto& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace vantor
