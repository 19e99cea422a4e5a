#include <cstdio>
#include <cstring>
#include <string>

#include "app/vantor/AnalyticsDump.h"
#include "app/vantor/Boot.h"
#include "app/vantor/CharactersMode.h"
#include "app/vantor/Drive.h"
#include "app/vantor/FrontEnd.h"
#include "app/vantor/LevelMode.h"
#include "app/vantor/Lineup.h"
#include "app/vantor/Options.h"
#include "app/vantor/Sandbox.h"
#include "app/vantor/SessionMode.h"
#include "app/vantor/UIGallery.h"
#include "engine/core/StartupClock.h"
#include "engine/platform/DriverPreload.h"
#include "engine/platform/StartupHeap.h"
#include "engine/platform/Window.h"
#include "engine/time/Engine.h"
#include "engine/store/DataDirectory.h"
#include "engine/ui/UISprites.h"
#include "game/audio/SoundBank.h"

int main(int argc, char** argv) {
    using namespace vantor;
    MarkStartupStep("main reached");
    if (argc >= 2 && std::strcmp(argv[1], "drive") == 0) return RunDriveCommand(argc - 1, argv + 1);
    AppOptions options;
    if (int rc = ParseAppOptions(argc, argv, options); rc >= 0) return rc;
    if (int rc = UseContentDir(options.contentDir, "vantor"); rc >= 0) return rc;

    if (options.analyticsDump) return RunAnalyticsDump(options);
    // The sounds are synthesised and the interface's sprites are painted while the game
    // starts. A level session builds its level before it opens the window, so the GL driver
    // is loaded meanwhile; the other modes open the window first thing, and a loading thread
    // would only share the processor with the painting while they wait for it. Threads
    // first: a thread started while the loader maps the driver waits for it.
    if (!options.headless) {
        PrepareStartupHeap();
        Window::PrepareDriverEnvironment();
        SoundBank::Instance().StartBackgroundSynthesis();
        // The painting is kept in the data directory: a later start reads it back.
        UISprites::PaintInBackground(DataDirectory::Resolve(options.dataDir) / "interface_sprites.cache");
        if (UsesSession(options)) StartDriverPreload();
    }
    if (options.uiGallery) return RunUIGallery(options);
    if (options.characters) return RunCharactersShow(options);
    if (options.onFoot) return RunOnFoot(options);
    if (options.lineup) return RunLineup(options);
    if (UsesSession(options)) return RunSessionMode(options);
    if (options.level > 0 || !options.replay.empty()) return RunLevelMode(options);
    if (options.sandbox) return RunSandbox(options);
    // Plain `vantor` (with or without a window): the home scene and the road to the tracks.
    return RunFrontEnd(options);
}
