/*
 * Keeps one process-wide set of service clients and hands out pointers to them. Start builds a
 * complete set before installing it, Stop destroys it, and the client accessors return null while
 * none is installed. Pump drives the clients in a fixed order on its caller's thread. Pointers and
 * the Settings reference are good only until the next Start or Stop. Link opening and the network
 * test work without a started set.
 */
#include "engine/services/Services.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <SDL.h>

#include "engine/core/Log.h"

namespace vantor {
namespace {

// Only writes ad revenue to the debug log; amounts of zero or less are dropped.
class LogAttribution : public AttributionReporter {
public:
    void ReportAdRevenue(const std::string& source, double amount, const std::string& currency, const std::string& network,
                         const std::string& unit, const std::string& placement) override {
        if (amount <= 0.0) return;
        Log::Debug("Attribution: " + source + " " + std::to_string(amount) + " " + currency + " network " + network +
                  " unit " + unit + (placement.empty() ? "" : " placement " + placement));
    }
};

struct State {
    ServiceSettings settings;
    std::unique_ptr<AdMediation> ads;
    // Not owned: points into ads, as testStore points into store, to reach the concrete type
    // behind the interface.
    HouseAdProvider* house = nullptr;
    std::unique_ptr<RemoteConfigClient> remote;
    std::unique_ptr<AnalyticsClient> analytics;
    std::unique_ptr<AttributionReporter> attribution;
    std::unique_ptr<PurchaseStore> store;
    TestStore* testStore = nullptr;
};

// Built on first use; it lies outside State, so a test's opener survives Stop and Start.
std::function<bool(const std::string&)>& UrlOpener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

std::unique_ptr<State>& Current() {
    static std::unique_ptr<State> s;
    return s;
}

}  // namespace

void Services::Start(const ServiceSettings& settings, const std::filesystem::path& storeDatabase) {
    // The old analytics client is destroyed before the new one opens the database. The settings
    // passed in must not be the reference from Settings(), which is freed here.
    Stop();
    auto s = std::make_unique<State>();
    s->settings = settings;
    auto house = std::make_unique<HouseAdProvider>(settings.houseAds);
    // Taken before the move below, which leaves house null.
    s->house = house.get();
    house->creatives = settings.houseCreatives;
    s->ads = std::move(house);
    s->remote = std::make_unique<RemoteConfigClient>(settings.remoteConfig);
    s->analytics = std::make_unique<AnalyticsClient>(settings.analytics);
    if (!storeDatabase.empty()) {
        std::string why;
        // A failure does not stop the start: the client stays installed and the reason is logged.
        if (!s->analytics->Open(storeDatabase, &why)) Log::Warn("Analytics: cannot open its table: " + why);
    }
    s->attribution = std::make_unique<LogAttribution>();
    auto store = std::make_unique<TestStore>();
    s->testStore = store.get();
    s->store = std::move(store);
    Current() = std::move(s);
}

void Services::Stop() { Current().reset(); }
bool Services::Started() { return Current() != nullptr; }

const ServiceSettings& Services::Settings() {
    static const ServiceSettings none;
    return Current() ? Current()->settings : none;
}
AdMediation* Services::Ads() { return Current() ? Current()->ads.get() : nullptr; }
HouseAdProvider* Services::HouseAds() { return Current() ? Current()->house : nullptr; }
RemoteConfigClient* Services::RemoteConfig() { return Current() ? Current()->remote.get() : nullptr; }
AnalyticsClient* Services::Analytics() { return Current() ? Current()->analytics.get() : nullptr; }
AttributionReporter* Services::Attribution() { return Current() ? Current()->attribution.get() : nullptr; }
PurchaseStore* Services::Store() { return Current() ? Current()->store.get() : nullptr; }
TestStore* Services::DesktopStore() { return Current() ? Current()->testStore : nullptr; }

void Services::Pump(double now) {
    // Read once, so a callback run from here must not call Start or Stop.
    State* s = Current().get();
    if (!s) return;
    if (s->remote) s->remote->Pump();
    if (s->analytics) s->analytics->Pump(now);
    if (s->ads) s->ads->Update(now);
    if (s->store) s->store->Update();
}

void Services::SetUrlOpenerForTests(std::function<bool(const std::string&)> opener) { UrlOpener() = std::move(opener); }

bool Services::NetworkReachable() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    // The first interface that is up, running and not loopback settles it. ifa_addr can be null
    // for an interface without an address.
    for (ifaddrs* a = list; a && !up; a = a->ifa_next)
        up = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return up;
}

bool Services::OpenUrl(const std::string& url) {
    const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    bool clean = url.size() < 2048;
    // Refuses spaces, control characters and non-ASCII bytes, so an address must arrive
    // percent-encoded.
    for (unsigned char c : url) clean = clean && c > 0x20 && c < 0x7f;
    if (!web || !clean) {
        Log::Warn("Links: not opened (only plain http and https addresses are)");
        return false;
    }
    // Comes after the checks, so a test opener sees only addresses the platform would get.
    if (UrlOpener()) return UrlOpener()(url);
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Warn(std::string("Links: the platform could not open the address: ") + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace vantor
