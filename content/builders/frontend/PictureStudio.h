#pragma once
// Renders the map's track pictures (each level from its first intro shot) and the garage's
// car frames (each car on a small turntable) inside the running home scene, one picture at a
// time and only when a screen asks for it, and keeps them in the picture cache so later runs
// only read them. Each picture is set up far from the showroom, drawn by its own camera into
// an off-screen image on the next frame, read back and taken down; without a GPU (the null
// renderer) nothing is rendered and the screens keep their placeholders.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "game/frontend/PictureCache.h"

namespace vantor {

class Camera;
class DirectionalLight;
class GarageController;
class TrackDataManager;
struct LevelData;

class PictureStudio : public Component {
public:
    static constexpr int trackWidth = 384, trackHeight = 216;
    static constexpr int carWidth = 208, carHeight = 128;
    // Bump when the way pictures are framed or lit changes: every cached picture is made again.
    static constexpr const char* version = "studio-1";

    using Ready = std::function<void(TexturePtr)>;

    // Null: nothing is read or made.
    std::shared_ptr<PictureCache> cache;

    // The picture of track levelIndex (0-based) of the list; ready runs with it (from the
    // cache or rendered) in a later frame, never when it cannot be had.
    void RequestTrack(std::shared_ptr<const TrackDataManager> tracks, int levelIndex, Ready ready);
    // The frame picture of catalogue car index, in the car's current record.
    void RequestCar(int catalogueIndex, Ready ready);

    // The key a picture is stored under (what it is made from).
    static std::string TrackKey(const LevelData& data, const std::string& renderer);
    static std::string CarKey(int catalogueIndex, const std::string& renderer);

    bool Idle() const { return jobs.empty() && !staged; }
    int Rendered() const { return rendered; }
    int Reused() const { return reused; }

    void OnFrame() override;
    void OnDestroy() override;

private:
    struct Job {
        bool car = false;
        int index = 0;
        std::shared_ptr<const TrackDataManager> tracks;
        std::string name, key;
        int width = 0, height = 0;
        Ready ready;
    };
    bool Start(Job& job);
    void Stage(const Job& job);
    void Unstage();
    void Deliver(const Job& job, const CachedPicture& picture);
    bool CanRender() const;
    std::string RendererName() const;

    std::deque<Job> jobs;
    bool staged = false;
    Job current;
    int stagedFrames = 0;
    SceneObject* set = nullptr;  // what the picture is made of
    GarageController* carStand = nullptr;
    Camera* camera = nullptr;
    RenderTargetPtr target;
    bool captured = false;
    CachedPicture shot;
    std::vector<Ref<DirectionalLight>> dimmed;
    int rendered = 0, reused = 0;
};

// A texture of its own holding the picture (the interface atlas has no room for them).
TexturePtr PictureTexture(const CachedPicture& picture);

}  // namespace vantor
