#pragma once

namespace vantor {
// True when the command line asks for the sandbox.
bool WantsSandbox(int argc, char** argv);
// Runs `vantor --sandbox ...` and returns the process exit code.
int RunSandbox(int argc, char** argv);
}  // namespace vantor
