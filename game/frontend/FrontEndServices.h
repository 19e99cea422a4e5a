#pragma once
// The remote flags the first session reads, as the front end holds them, and the level the
// track scene is to build.
namespace vantor {

struct FrontEndServices {
    // Remote configuration: the compiled-in defaults, then the values cached in the store by
    // the last fetch, then what the product's remote configuration serves (read from
    // content/settings/remote_config.json until the remote-configuration client is wired).
    static inline bool tutorialEnabled = false;
    static inline bool forcePlayFirstSession = false;
    static inline bool forceBackHomeFromFirstSession = false;
    // Once per process (the first home scene): the cache, then the served values.
    static void LoadRemoteFlags();
    static void ResetRemoteFlags();
};

// The level the track scene builds (0-based), picked on the map or by the first session.
struct LevelSelection {
    static inline int selectedLevelIndex = -1;
};

}  // namespace vantor
