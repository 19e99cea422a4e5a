/*
 * Builds a playable level session for the front end. The selected level index becomes the scene
 * options, the level's look goes onto the renderer, the track scene is built, and then the session
 * gets its way home, its look on level changes and the tutorial. The result is filled in after the
 * build succeeds, so a failed call hands back null pointers with the error text.
 */
#include "content/builders/frontend/FrontEndTrack.h"

#include "content/builders/LevelBuilder.h"
#include "content/builders/frontend/SessionTutorial.h"
#include "engine/render/Renderer.h"
#include "engine/time/Engine.h"
#include "game/core/SceneIndex.h"
#include "game/frontend/FrontEndServices.h"
#include "game/services/RemoteConfigControl.h"
#include "game/frontend/LoadingUIController.h"
#include "game/session/TrackDataManager.h"
#include "game/session/TrackScene.h"
#include "game/session/Vantor.h"

namespace vantor {

void GoHomeBehindLoading() {
    if (LoadingUIController* l = LoadingUIController::Instance())
        l->PlayLoadingSceneTransition(SceneIndex::garageSceneIndex, "load_garage");
}

bool BuildFrontEndTrack(Engine& engine, std::shared_ptr<const TrackDataManager> tracks, const FrontEndTrackOptions& options,
                        FrontEndTrack& out, std::string& error) {
    out = FrontEndTrack{};
    if (!tracks) {
        error = "no level list";
        return false;
    }
    TrackSceneOptions so;
    so.levelIndex = LevelSelection::selectedLevelIndex < 0 ? 0 : LevelSelection::selectedLevelIndex;
    so.sound = options.sound;
    so.autoplay = options.autoplay;
    so.frontEnd = true;
    Renderer* renderer = engine.GetSystem<Renderer>();
    // A missing level record or renderer just skips the look; whether the level can be played is
    // left to BuildTrackScene.
    if (const LevelData* d = tracks->ForLevelIndex(so.levelIndex))
        if (renderer) ApplyLevelLook(*renderer, *d);
    TrackScene ts;
    if (!BuildTrackScene(engine, tracks, so, ts, error)) return false;
    Vantor* session = ts.session;
    session->onBackHome = GoHomeBehindLoading;
    // Replays and the next level are rebuilt in this scene: each brings its own sky.
    session->onLevelLoaded = [renderer, tracks](int index) {
        // The lambda shares ownership of the level list, which keeps it alive as long as the
        // callback, but it holds the renderer as a plain pointer that must outlive the session.
        if (const LevelData* d = tracks->ForLevelIndex(index))
            if (renderer) ApplyLevelLook(*renderer, *d);
    };
    if (options.onSession) options.onSession(*session);
    out.session = session;
    out.bot = ts.bot;
    out.tutorial = AttachSessionTutorial(engine, session, RemoteConfigControl::tutorialEnabled);
    out.levelIndex = so.levelIndex;
    return true;
}

}  // namespace vantor
