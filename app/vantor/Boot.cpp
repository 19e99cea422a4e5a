#include "app/vantor/Boot.h"

#include <csignal>
#include <cstdio>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/core/StartupClock.h"
#include "engine/input/Input.h"
#include "engine/platform/DriverPreload.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/render/ImGuiOverlay.h"
#include "engine/services/HouseAdInput.h"
#include "engine/services/HouseAdView.h"
#include "engine/ui/UISystem.h"
#include "engine/services/Services.h"
#include "engine/store/DataDirectory.h"
#include "engine/store/KeyValueStore.h"
#include "engine/time/Engine.h"
#include "game/audio/AudioMaster.h"
#include "game/audio/SoundBank.h"
#include "game/cameras/ShadowSettings.h"
#include "game/core/SceneIndex.h"
#include "game/core/SerializeEventHandler.h"
#include "game/core/UserData.h"
#include "game/services/GameServices.h"

namespace vantor {
namespace {
volatile std::sig_atomic_t g_stop = 0;
// Held from start to shut-down: one game per data directory.
std::unique_ptr<DataDirectoryLock> g_lock;
void OnStopSignal(int) { g_stop = 1; }

void InstallSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// Until the home scene is built, scene 0 holds only what every run needs: the save handler.
void BuildStartScene(Engine& engine) {
    SceneObject* save = engine.CreateObject("SerializeEventHandler");
    save->SetActive(false);  // so the flag is set before the handler is created
    save->AddComponent<SerializeEventHandler>()->dontDestroyOnLoad = true;
    save->SetActive(true);
}
}  // namespace

bool Boot::Start(Engine& engine, const AppOptions& options, std::string* error) {
    InstallSignals();
    std::filesystem::path dir = DataDirectory::Resolve(options.dataDir);
    std::string why;
    if (!DataDirectory::Ensure(dir, &why)) {
        if (error) *error = why;
        return false;
    }
    // Before the store is even opened: a second game on the same directory touches nothing.
    g_lock = DataDirectoryLock::Acquire(dir, &why);
    if (!g_lock) {
        if (error) *error = why;
        return false;
    }
    auto store = KeyValueStore::Open(dir, &why);
    if (!store) {
        if (error) *error = why;
        return false;
    }
    const std::filesystem::path storeFile = store->Path();
    KeyValueStore::SetCurrent(std::move(store));
    Services::Start(GameServices::LoadSettings(dir), storeFile);

    engine.AddSystem<InputSystem>();
    engine.AddSystem<ServicesSystem>(engine);
    // The house ads' close button and card take the player's touches (and the mouse).
    Engine* e = &engine;
    engine.AddSystem<HouseAdInputSystem>([] { return Services::HouseAds(); },
                                         [e] {
                                             if (auto* ui = e->GetSystem<UISystem>())
                                                 return Vec2(float(ui->ScreenWidth()), float(ui->ScreenHeight()));
                                             return Vec2(1280.0f, 720.0f);
                                         });
    // A headless run has no sound at all: mixing a silent device and synthesising the
    // clips it would play was a third of a headless drive's time.
    if (!options.headless) {
        AudioSystemConfig audio;
        audio.allowHardwareDevice = true;
        // Opened by the first sound or the first frame: by then a windowed start has
        // finished loading the GL driver, which the sound libraries' loading would wait on.
        audio.openWhenFirstNeeded = true;
        // A level session loads the driver in the background while it builds the level: the
        // device is opened on that thread next (some 10 ms of the sound libraries' loading
        // and the sound server's reply), out of the way of the level and the first frame.
        engine.AddSystem<AudioSystem>(audio)->OpenDeviceElsewhere(
            [](std::function<void()> job) { return RunAfterDriverPreload(std::move(job)); });
    }

    engine.RegisterScene(SceneIndex::garageSceneIndex, BuildStartScene);
    engine.LoadSceneNow(SceneIndex::garageSceneIndex);
    GameServices::Start(engine);
    // The sounds and the next music track (the save is loaded now) are made while the
    // level is built and its first frames are drawn; a sound asked for before its turn is
    // made on the spot.
    if (!options.headless)
        SoundBank::Instance().StartBackgroundSynthesis(UserData::current ? UserData::current->tempData.musicTrackIndex : 0);
    MarkStartupStep("save and services");
    return true;
}

namespace {
WindowConfig DisplayConfig(const AppOptions& options, const std::string& title) {
    WindowConfig cfg;
    cfg.title = title;
    if (options.windowWidth > 0 && options.windowHeight > 0) {
        cfg.width = options.windowWidth;
        cfg.height = options.windowHeight;
    }
    cfg.vsync = options.screenshot.empty() && options.benchFrames == 0;
    return cfg;
}
}  // namespace

bool Boot::OpenDisplay(const AppOptions& options, const std::string& title, Display& display,
                       std::string* error) {
    if (options.headless) return true;
    const WindowConfig cfg = DisplayConfig(options, title);
    std::string why;
    display.window = Window::Create(cfg, &why);
    if (!display.window) {
        if (error) *error = "cannot open a window (" + why + "); use --headless";
        return false;
    }
    MarkStartupStep("window and GL context");
    std::vector<std::string> shaderErrors;
    ShaderLibrary::LoadFolder(ContentDir::Path("shaders"), &shaderErrors);
    ShaderLibrary::LoadFolder(ContentDir::Path("shaders/fx"), &shaderErrors);  // image passes
    for (const auto& e : shaderErrors) Log::Warn(e);
    display.backend = CreateGLRenderBackend(display.window->IsGles());
    MarkStartupStep("GL programs");
    if (!display.backend) {
        if (error) *error = "the GL renderer could not start (see the log above)";
        return false;
    }
    return true;
}

Display::Display() = default;
Display::~Display() {
    adView.reset();
    overlay.reset();
}
Display::Display(Display&&) noexcept = default;

namespace {

void ApplyQualityOption(const AppOptions& options) {
    const RenderQuality q = ParseRenderQuality(options.quality).value_or(RenderQuality::Default);
    ApplyRenderQuality(q);
    char line[96];
    std::snprintf(line, sizeof line, "render quality %s: drawn at %.2f of the window across", RenderQualityName(q),
                  double(QualitySettings::renderScale));
    Log::Debug(line);
}

}  // namespace

Renderer* Boot::AddRenderer(Engine& engine, Display& display, const AppOptions& options) {
    ApplyQualityOption(options);
    // A headless run draws nothing, so it has no renderer at all: culling and batching a
    // scene nobody sees is most of a headless frame. Timing and screenshot runs keep the
    // null renderer for their figures and their error.
    if (options.headless && options.benchFrames == 0 && options.screenshot.empty()) return nullptr;
    Renderer* renderer = engine.AddSystem<Renderer>(engine);
    AttachDisplay(*renderer, display);
    return renderer;
}

Renderer* Boot::AddRendererBeforeDisplay(Engine& engine, const AppOptions& options) {
    // The session in a window makes its renderer before the window: the quality asked for
    // must hold here too.
    ApplyQualityOption(options);
    Renderer* renderer = engine.AddSystem<Renderer>(engine);
    const WindowConfig cfg = DisplayConfig(options, {});
    renderer->SetScreenSize(cfg.width, cfg.height);
    return renderer;
}

void Boot::AttachDisplay(Renderer& renderer, Display& display) {
    if (display.backend) renderer.SetBackend(std::move(display.backend));
    if (display.window) {
        renderer.SetScreenSize(display.window->Width(), display.window->Height());
        display.overlay = std::make_unique<ImGuiOverlay>(display.window.get(), &renderer);
        if (display.overlay->Active() && Services::HouseAds())
            display.adView = std::make_unique<HouseAdView>(*Services::HouseAds(), *display.overlay);
    }
}

bool Boot::StopRequested() { return g_stop != 0; }

long Boot::RunFrames(Engine& engine, Window* window, long maxFrames, bool fixedSteps,
                     const std::function<void(long)>& before, const std::function<void(long)>& after) {
    if (window) {
        MainLoopOptions lo;
        lo.maxFrames = maxFrames;
        lo.beforeFrame = before;
        lo.afterFrame = after;
        lo.shouldStop = Boot::StopRequested;
        if (fixedSteps) lo.fixedFrameTime = 1.0f / 60.0f;
        return RunMainLoop(engine, *window, lo);
    }
    long ran = 0;
    while (!engine.QuitRequested() && !StopRequested() && (maxFrames < 0 || ran < maxFrames)) {
        if (before) before(ran);
        engine.Frame(engine.Config().fixedFrameTime);
        if (after) after(ran);
        ++ran;
    }
    return ran;
}

void Boot::AfterFrame(Engine& engine, const AppOptions& options) {
    if (!options.saveEveryFrame) return;
    // A change per frame, so that every save writes a different document; the music
    // variant counter is the one field whose value does not matter to the player.
    if (UserData::current) UserData::current->tempData.musicTrackIndex += 1;
    engine.NotifyPause(true);
    engine.NotifyPause(false);
}

namespace {
// Starts the track's music once the background synthesis has made it: the level does not
// wait for it, the music comes in a moment after the first frame.
class PendingMusic : public Component {
public:
    int index = 0;
    void OnFrame() override {
        auto clip = SoundBank::Instance().TryMusicTrack(index);
        if (!clip) return;
        if (auto* source = GetComponent<AudioSource>()) {
            source->clip = clip;
            source->Play();
        }
        SetEnabled(false);
    }
};
}  // namespace

AudioSource* Boot::CreateMusicSource(Engine& engine) {
    SceneObject* music = engine.CreateObject("Music");
    auto* source = music->AddComponent<AudioSource>();
    source->loop = true;
    source->minDistance = 0.0f;  // both distances 0: a 2D source
    source->maxDistance = 0.0f;
    AudioUtility::SetAudioGroup(source, AudioGroup::Music);
    return source;
}

void Boot::StartTrackMusic(Engine& engine) {
    if (!UserData::current) return;
    int& index = UserData::current->tempData.musicTrackIndex;
    const int track = index;
    index += 1;
    AudioSource* source = CreateMusicSource(engine);
    SceneObject* music = &source->Owner();
    if (auto clip = SoundBank::Instance().TryMusicTrack(track)) {
        source->clip = clip;
        source->Play();
        return;
    }
    music->AddComponent<PendingMusic>()->index = track;
}

bool Boot::Shutdown(Engine& engine) {
    engine.NotifyQuit();
    Services::Stop();
    KeyValueStore* store = KeyValueStore::Current();
    const bool saved = !store || !store->LastFlushFailed();
    if (!saved)
        std::fprintf(stderr, "vantor: the last save did not reach %s (%s); progress since the last good save is lost\n",
                     store->Path().c_str(), store->LastError().c_str());
    KeyValueStore::SetCurrent(nullptr);
    g_lock.reset();
    return saved;
}

}  // namespace vantor
