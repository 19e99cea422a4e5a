#pragma once
// A headless engine with the services installed on a private store: house ads that load at
// once, analytics on (recorded, no upload), the game's service components reset around each
// test. Frames advance game and real time by the fixed frame time.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/time/Engine.h"
#include "game/core/UserData.h"
#include "game/services/AdManager.h"
#include "game/services/RemoteConfigControl.h"
#include "game/services/Tracker.h"
#include "tests/engine/services/ServiceTestUtil.h"

namespace vantor {

class ServicesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::FreshDir("services");
        previous = KeyValueStore::SetCurrent(KeyValueStore::Open(dir));
        UserData::Unload();
        TrackerController::ResetForTests();
        RemoteConfigControl::ResetToDefaults();
        AdManager::ClearCallbacks();
        settings.houseAds.loadDelaySeconds = 0.0;
        settings.houseAds.interstitialCloseAfter = 5.0;
        settings.houseAds.rewardedSeconds = 3.0;
        settings.analytics.enabled = true;
        settings.interstitialAdUnitId = "0123456789abcdef";
        settings.rewardedAdUnitId = "fedcba9876543210";
        settings.bannerAdUnitId = "00112233445566ff";
    }
    void TearDown() override {
        engine.reset();
        Services::Stop();
        TrackerController::ResetForTests();
        RemoteConfigControl::ResetToDefaults();
        AdManager::ClearCallbacks();
        UserData::Unload();
        KeyValueStore::SetCurrent(std::move(previous));
        std::filesystem::remove_all(dir);
    }
    // Installs the clients from `settings` and starts the engine with the analytics layer
    // (ready after its first frame) and, when asked, the ad manager.
    void Start(bool withAds = true) {
        Services::Start(settings, KeyValueStore::Current()->Path());
        engine = std::make_unique<Engine>();
        engine->AddSystem<ServicesSystem>(*engine);
        Keep<TrackerController>();
        if (withAds) ads = Keep<AdManager>();
        Frames(2);
        ASSERT_TRUE(Tracker::IsReady());
    }
    template <class T>
    T* Keep() {
        SceneObject* o = engine->CreateObject(T::TypeName());
        o->SetActive(false);
        o->AddComponent<T>();
        o->SetActive(true);
        return T::Instance();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(1.0f / 60.0f);
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
    HouseAdProvider& House() { return *Services::HouseAds(); }

    std::vector<nlohmann::json> Events(const std::string& name = "") const {
        std::vector<nlohmann::json> out;
        for (const auto& line : Services::Analytics()->DumpJsonLines()) {
            auto j = nlohmann::json::parse(line);
            if (name.empty() || j["name"] == name) out.push_back(j);
        }
        return out;
    }

    std::filesystem::path dir;
    std::unique_ptr<KeyValueStore> previous;
    ServiceSettings settings;
    std::unique_ptr<Engine> engine;
    AdManager* ads = nullptr;
};

}  // namespace vantor
