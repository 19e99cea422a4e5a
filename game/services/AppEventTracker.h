#pragma once
// The one way game code logs analytics. Until the analytics client is wired the events are
// kept in a short in-memory log (newest last) that a sink can also receive.
#include <deque>
#include <functional>
#include <string>

namespace vantor {

struct AppEvent {
    std::string name;
    std::string parameter;  // e.g. the entry name of an entry click
};

struct AppEventTracker {
    // A press of a named button on a result screen or a control ("reset", "jump_out", ...).
    static void LogEntryClick(const std::string& entry);
    static void SetSink(std::function<void(const AppEvent&)> sink);
    static const std::deque<AppEvent>& Recent();
    static void ClearRecent();
};

}  // namespace vantor
