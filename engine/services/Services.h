#pragma once
// The process's service clients behind their interfaces: ads, remote configuration,
// analytics, the attribution report and external links. Start installs them from the
// settings; the services system pumps them on the main thread every frame so their
// completions and callbacks arrive there.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/services/AdMediation.h"
#include "engine/services/AnalyticsClient.h"
#include "engine/services/HouseAdProvider.h"
#include "engine/services/PurchaseStore.h"
#include "engine/services/RemoteConfigClient.h"
#include "engine/services/ServiceSettings.h"
#include "engine/time/Engine.h"

namespace vantor {

class Services {
public:
    // storeDatabase: the key-value store's file, which also holds the analytics table (empty:
    // analytics cannot record). Replaces any clients already installed.
    static void Start(const ServiceSettings& settings, const std::filesystem::path& storeDatabase);
    static void Stop();
    static bool Started();

    static const ServiceSettings& Settings();
    static AdMediation* Ads();
    // The desktop backend when it is the one in use (its view draws it), else null.
    static HouseAdProvider* HouseAds();
    static RemoteConfigClient* RemoteConfig();
    static AnalyticsClient* Analytics();
    static AttributionReporter* Attribution();
    static PurchaseStore* Store();
    // The desktop test store when it is the one in use, else null.
    static TestStore* DesktopStore();

    // Runs due completions and callbacks; now is real time in seconds.
    static void Pump(double now);

    // The device reports some network reachability (an interface other than loopback is up).
    static bool NetworkReachable();
    // Opens an http(s) address in the user's browser through the platform, never a shell.
    // False (with one log line) for any other scheme or when the platform cannot.
    static bool OpenUrl(const std::string& url);
    // Tests catch the links instead of opening a browser (empty: the platform again).
    static void SetUrlOpenerForTests(std::function<bool(const std::string&)> opener);
};

// Pumps the services each frame, ahead of the per-frame callbacks.
class ServicesSystem : public EngineSystem {
public:
    explicit ServicesSystem(Engine& engine) : engine(engine) {}
    void OnBeforeFrame(float) override { Services::Pump(engine.GetTime().unscaledTime); }

private:
    Engine& engine;
};

}  // namespace vantor
