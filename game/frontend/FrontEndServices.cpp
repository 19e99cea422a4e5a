#include "game/frontend/FrontEndServices.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "game/services/RemoteConfigControl.h"

namespace vantor {

void FrontEndServices::LoadRemoteFlags() {
    // A fetch that came in before the home scene is newer than anything here.
    if (RemoteConfigControl::IsInstanceExisting())
        if (const RemoteConfigControl* r = RemoteConfigControl::Instance(); r && r->isDataFetched) return;
    std::ifstream in(ContentDir::Path("settings/remote_config.json"));
    if (!in) return;
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) {
        Log::Warn("settings/remote_config.json: not a JSON object; the remote flags keep their values");
        return;
    }
    // Only booleans are taken; anything else keeps the value.
    auto take = [&](const char* key, bool& value) {
        auto it = j.find(key);
        if (it != j.end() && it->is_boolean()) value = it->get<bool>();
    };
    take("tutorialEnabled", RemoteConfigControl::tutorialEnabled);
    take("forcePlayFirstSession", RemoteConfigControl::forcePlayFirstSession);
    take("forceBackHomeFromFirstSession", RemoteConfigControl::forceBackHomeFromFirstSession);
    // What the last fetch left in the cache overrides the product's values again.
    RemoteConfigControl::LoadCachedFlags();
}

void FrontEndServices::ResetRemoteFlags() {
    RemoteConfigControl::tutorialEnabled = false;
    RemoteConfigControl::forcePlayFirstSession = false;
    RemoteConfigControl::forceBackHomeFromFirstSession = false;
}

}  // namespace vantor
