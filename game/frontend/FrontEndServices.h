#pragma once
// The remote flags' product values, and the level the track scene is to build.
namespace vantor {

struct FrontEndServices {
    // The product's values of the remote flags (content/settings/remote_config.json) stand
    // in for the compiled-in defaults of the remote configuration: the values cached by the
    // last fetch, and a fetch, take over from them. The front end reads the flags from the
    // remote configuration when it decides, so a late fetch counts for the next decision.
    // Once per process (the first home scene).
    static void LoadRemoteFlags();
    // The flags back to the compiled-in values (tests).
    static void ResetRemoteFlags();
};

// The level the track scene builds (0-based), picked on the map or by the first session.
struct LevelSelection {
    static inline int selectedLevelIndex = -1;
};

}  // namespace vantor
