#pragma once
// The debug panel as a track authors it: the sea, the standing scenery (the pillars under the
// track) and the track pieces; a track has no depth-capture camera yet.
namespace vantor {

class Engine;
class DebugUIController;
struct BuiltLevel;
class Vantor;

DebugUIController* AddTrackDebugPanel(Engine& engine, const BuiltLevel& level);
// Points the switches at another built level (a session builds a new one at every load).
void PointDebugPanelAt(DebugUIController& debug, const BuiltLevel& level);
// The panel of a level session's track: its switches follow each level the session builds
// (replays and next levels included); open at the start when DebugUIController::openAtStart.
DebugUIController* AddSessionDebugPanel(Engine& engine, Vantor& session);

}  // namespace vantor
