#pragma once
// The interface's sprites, painted in code from signed distances and packed into the atlas:
// rounded panels and buttons (nine-slice), circles, rings, gradients and the icon set.
namespace vantor {

class UISprites {
public:
    // Paints every built-in sprite into the atlas once.
    static void EnsureBuiltIn();
    // Starts painting them on threads of their own (for a process about to open a window);
    // EnsureBuiltIn then paints what is left alongside them and packs it all, in the same
    // places as a painting on one thread.
    static void PaintInBackground();
    // The icon names, for galleries and checks.
    static const char* const* IconNames(int& count);
};

}  // namespace vantor
