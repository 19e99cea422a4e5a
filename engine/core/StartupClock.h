#pragma once
// Time since the process was started by the system (exec, loading and static set-up
// included), for the start-up figure, and the moments the start-up's steps were done, so a
// slow start says where its time went.
#include <string>

namespace vantor {

// Seconds since the process started; negative when the system does not say. The system
// gives the start in clock ticks (usually 10 ms), so the figure is that coarse.
double SecondsSinceProcessStart();

// Notes that a step of the start-up is done (any thread; the first 32 notes are kept).
void MarkStartupStep(const char* what);
// The steps noted so far, in order, as "what 123" (milliseconds after launch) joined by ", ".
std::string StartupSteps();

}  // namespace vantor
