#include "game/frontend/FrontEndServices.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"
#include "game/services/RemoteConfigControl.h"

namespace vantor {

void FrontEndServices::LoadRemoteFlags() {
    // What the remote configuration holds now (its defaults, the cache, or a fetch).
    tutorialEnabled = RemoteConfigControl::tutorialEnabled;
    forcePlayFirstSession = RemoteConfigControl::forcePlayFirstSession;
    forceBackHomeFromFirstSession = RemoteConfigControl::forceBackHomeFromFirstSession;
    // The values the product serves. Only booleans are taken; anything else keeps the value.
    std::ifstream in(ContentDir::Path("settings/remote_config.json"));
    if (!in) return;
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) {
        Log::Warn("settings/remote_config.json: not a JSON object; the remote flags keep their values");
        return;
    }
    auto take = [&](const char* key, bool& value) {
        auto it = j.find(key);
        if (it != j.end() && it->is_boolean()) value = it->get<bool>();
    };
    take("tutorialEnabled", tutorialEnabled);
    take("forcePlayFirstSession", forcePlayFirstSession);
    take("forceBackHomeFromFirstSession", forceBackHomeFromFirstSession);
    RemoteConfigControl::tutorialEnabled = tutorialEnabled;
    RemoteConfigControl::forcePlayFirstSession = forcePlayFirstSession;
    RemoteConfigControl::forceBackHomeFromFirstSession = forceBackHomeFromFirstSession;
}

void FrontEndServices::ResetRemoteFlags() {
    tutorialEnabled = false;
    forcePlayFirstSession = false;
    forceBackHomeFromFirstSession = false;
}

}  // namespace vantor
