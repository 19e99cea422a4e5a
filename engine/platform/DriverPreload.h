#pragma once
// Loading the system's GL driver in the background while the game builds its first scene.
//
// Making the first window and GL context spends most of its time in the dynamic loader: the
// driver (with Mesa, one shared object holding every gallium driver, linked to LLVM) and its
// libraries are mapped and relocated, some 50 ms on a phone-class core. Nothing about that
// needs the window, so a thread started at launch loads the same files while the main thread
// reads the save and builds the level; when the window is made, the loader finds them loaded.
// Purely a head start: if a file is not where it is looked for, the window loads what it
// needs as it always did.

#include <functional>

namespace vantor {

// Starts the loading thread (once; a no-op where there is nothing to preload).
void StartDriverPreload();
// Waits for the driver's files to be loaded; called by Window::Create, safe to call any
// number of times.
void FinishDriverPreload();
// Gives the loading thread a job to run once the driver's files are loaded (jobs run in the
// order given, after it and before the process ends). A thread started while the loader maps
// the driver would wait for it, so work that needs a thread of its own early in the start
// goes here. False, and the job is not taken, when no loading thread was started or it has
// run out of work.
bool RunAfterDriverPreload(std::function<void()> job);

}  // namespace vantor
