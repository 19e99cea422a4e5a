#include "game/services/AppEventTracker.h"

namespace vantor {
namespace {
std::deque<AppEvent>& Log() {
    static std::deque<AppEvent> log;
    return log;
}
std::function<void(const AppEvent&)>& Sink() {
    static std::function<void(const AppEvent&)> s;
    return s;
}
}  // namespace

void AppEventTracker::LogEntryClick(const std::string& entry) {
    AppEvent e{"entry_click", entry};
    Log().push_back(e);
    if (Log().size() > 64) Log().pop_front();
    if (Sink()) Sink()(e);
}

void AppEventTracker::SetSink(std::function<void(const AppEvent&)> sink) { Sink() = std::move(sink); }
const std::deque<AppEvent>& AppEventTracker::Recent() { return Log(); }
void AppEventTracker::ClearRecent() { Log().clear(); }

}  // namespace vantor
