#pragma once

namespace vantor {

// `vantor --level N ...`: a level built from its file, driven by keyboard or autopilot.
bool WantsLevel(int argc, char** argv);
int RunLevelMode(int argc, char** argv);

}  // namespace vantor
