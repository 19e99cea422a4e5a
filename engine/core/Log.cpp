#include "engine/core/Log.h"

#include <cstdio>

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
void Write(std::string_view prefix, std::string_view line) {
    std::string text(prefix);
    text.append(line);
    if (auto& sink = CurrentSink()) {
        sink(text);
        return;
    }
    if (Quiet()) return;
    std::fprintf(stderr, "%s\n", text.c_str());
}
}  // namespace

void Log::Info(std::string_view line) { Write("", line); }
void Log::Warn(std::string_view line) { Write("warning: ", line); }
void Log::Error(std::string_view line) { Write("error: ", line); }
Log::Sink Log::SetSink(Sink sink) {
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}
void Log::SetQuiet(bool quiet) { Quiet() = quiet; }

LogCapture::LogCapture() {
    previous = Log::SetSink([this](std::string_view line) { lines.emplace_back(line); });
}
LogCapture::~LogCapture() { Log::SetSink(std::move(previous)); }
bool LogCapture::Contains(std::string_view text) const {
    for (const auto& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace vantor
