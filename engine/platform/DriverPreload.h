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

namespace vantor {

// Starts the loading thread (once; a no-op where there is nothing to preload).
void StartDriverPreload();
// Waits for the loading thread; called by Window::Create, safe to call any number of times.
void FinishDriverPreload();

}  // namespace vantor
