/*
 * Brings the game's services up in a fixed order and reports level runs to analytics. Start
 * creates the kept components, loads cached remote values and subscribes OnAnalyticsReady, which
 * later starts the remote fetch. The two level methods share a stored start time, so LevelStarted
 * has to run before LevelFinished.
 */
#include "game/services/GameServices.h"

#include <chrono>

#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/services/Services.h"
#include "engine/time/Engine.h"
#include "game/core/UserData.h"
#include "game/services/AdManager.h"
#include "game/services/AdsUtility.h"
#include "game/services/AppEventTracker.h"
#include "game/services/RemoteConfigControl.h"
#include "game/services/Tracker.h"

namespace vantor {
namespace {

double RealNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

template <class T>
T* AddKept(Engine& engine) {
    // The object stays inactive until the component is added and marked as kept, so activation
    // happens with the flag already set.
    SceneObject* o = engine.CreateObject(T::TypeName());
    o->SetActive(false);
    T* t = o->AddComponent<T>();
    t->dontDestroyOnLoad = true;
    o->SetActive(true);
    return T::Instance();
}

}  // namespace

ServiceSettings GameServices::LoadSettings(const std::filesystem::path& dataDir) {
    std::vector<std::filesystem::path> files;
    if (ContentDir::Found()) files.push_back(ContentDir::Path(std::string("settings/") + ServiceSettings::fileName));
    if (!dataDir.empty()) files.push_back(dataDir / ServiceSettings::fileName);
    std::vector<std::string> problems;
    ServiceSettings s = ServiceSettings::Load(files, &problems);
    for (const auto& p : problems) Log::Warn("Settings: " + p);
    return s;
}

void GameServices::Start(Engine& engine) {
    AddKept<TrackerController>(engine);
    AddKept<AdManager>(engine);
    AddKept<RemoteConfigControl>(engine);
    RemoteConfigControl::LoadCachedData();
    // Cleared before subscribing, because OnAnalyticsReady returns at once while the flag is set.
    analyticsReadyHandled = false;
    Tracker::SubscribeReady([] { OnAnalyticsReady(); });
    AdsUtility::SetBannerVisible(true);
}

void GameServices::OnAnalyticsReady() {
    // A call made before the tracker is ready leaves the flag clear, so a later one can still do
    // the work.
    if (analyticsReadyHandled || !Tracker::IsReady()) return;
    analyticsReadyHandled = true;
    UserData::Load(false);
    if (UserData::current && UserData::current->session <= 1) AppEventTracker::PushEventProperty_Level(1);
    if (RemoteConfigControl::IsInstanceExisting())
        if (RemoteConfigControl* r = RemoteConfigControl::Instance()) r->Initialize();
}

void GameServices::LevelStarted(int level) {
    levelStartedAt = RealNow();
    // A run started straight from the command line builds its track before the analytics
    // layer has confirmed itself (a frame later); its start counts once it has.
    Tracker::SubscribeReady([level] { AppEventTracker::PushEvent_Level(level, 0.0f, true, false); });
}

void GameServices::LevelFinished(int level, bool won) {
    // RealNow reads a steady clock, so changing the system time during a run does not distort the
    // duration.
    AppEventTracker::PushEvent_Level(level, static_cast<float>(RealNow() - levelStartedAt), false, won);
}

}  // namespace vantor
