#pragma once
// Time since the process was started by the system (exec, loading and static set-up
// included), for the start-up figure.

namespace vantor {

// Seconds since the process started; negative when the system does not say.
double SecondsSinceProcessStart();

}  // namespace vantor
