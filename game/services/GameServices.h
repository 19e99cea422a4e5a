#pragma once
// Starts the game's service components for a run: the analytics layer, the ad manager and
// remote configuration (all kept across scenes), restores the cached remote values and, once
// analytics is ready, sets the first session's user property and fetches remote values. The
// home scene asks for the banner at its first start; until it exists this does.
#include <filesystem>

namespace vantor {

class Engine;
struct ServiceSettings;

class GameServices {
public:
    // Reads the settings (content/settings/services.json, then dataDir/services.json).
    static ServiceSettings LoadSettings(const std::filesystem::path& dataDir);
    // Installs the clients (Services::Start must have run) and the components into engine.
    static void Start(Engine& engine);
    // Once per run, when the analytics layer reports ready (subscribed by Start; the home
    // scene's own readiness step comes here too): the first session's unlocked level and the
    // remote values fetched.
    static void OnAnalyticsReady();
    // The level-status events of a track run.
    static void LevelStarted(int level);
    static void LevelFinished(int level, bool won);

private:
    static inline double levelStartedAt = 0.0;
    static inline bool analyticsReadyHandled = false;
};

}  // namespace vantor
