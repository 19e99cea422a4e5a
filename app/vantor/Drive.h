#pragma once

namespace vantor {
// Runs `vantor drive ...`; argv[0] is "drive". Returns the process exit code.
int RunDriveCommand(int argc, char** argv);
}  // namespace vantor
