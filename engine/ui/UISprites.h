#pragma once
#include <filesystem>
// The interface's sprites, painted in code from signed distances and packed into the atlas:
// rounded panels and buttons (nine-slice), circles, rings, gradients and the icon set.
namespace vantor {

class UISprites {
public:
    // Paints every built-in sprite into the atlas once.
    static void EnsureBuiltIn();
    // Starts painting them on a thread of its own (for a process about to open a window);
    // EnsureBuiltIn then paints what is left alongside it and packs it all, in the same
    // places as a painting on one thread.
    // With a cache file, the sprites this build painted before are read from it instead (a
    // painting is written there for the next start).
    static void PaintInBackground(const std::filesystem::path& cacheFile = {});
    // Whether the last EnsureBuiltIn after PaintInBackground took the sprites from the cache.
    static bool LastFromCache();
    // Waits until the cache written by the last EnsureBuiltIn is on disk (tests).
    static void WaitForCacheWrite();
    // The icon names, for galleries and checks.
    static const char* const* IconNames(int& count);
};

}  // namespace vantor
