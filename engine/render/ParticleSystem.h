#pragma once
#include <random>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace vantor {

// Simple CPU particles in world space drawn as camera-facing quads: a cone emitter with
// lifetime, speed, size and colour over life, gravity and drag.
class ParticleSystem : public Component {
public:
    int maxParticles = 256;
    float startLifetime = 1.0f;
    float startLifetimeRandom = 0.0f;  // added 0..this
    float startSpeed = 2.0f;
    float startSpeedRandom = 0.0f;
    float startSize = 0.3f;
    float endSize = 0.6f;
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    Vec3 gravity{0.0f};
    float drag = 0.0f;
    float coneAngle = 15.0f;  // degrees around the object's forward
    float emitterRadius = 0.0f;
    // Line emitter: particles start anywhere from the object's position to this far along
    // its forward axis (a spark trail filling the path since its last point).
    float emitterLength = 0.0f;
    float emissionRate = 10.0f;  // particles per second while playing with emission on
    bool emissionEnabled = true;
    bool playOnEnable = false;
    bool loop = true;
    float duration = 1.0f;  // seconds of emission when not looping
    // Stretch along velocity (wind streaks): quad length += speed * this.
    float velocityStretch = 0.0f;
    MaterialPtr material;

    void Play();
    // Stops emitting; with clear the live particles vanish too.
    void Stop(bool clear = false);
    bool IsPlaying() const { return playing; }
    // Emits n particles at once, whether playing or not.
    void Emit(int n);
    void Clear() { particles.clear(); }
    int ParticleCount() const { return int(particles.size()); }
    // Advances by dt seconds (called per frame; tests call it directly).
    void Simulate(float dt);

    void OnEnable() override;
    void OnFrame() override;

    // Fills mesh with one quad per particle facing a camera with the given axes.
    void BuildMesh(const Vec3& cameraRight, const Vec3& cameraUp, Mesh& mesh) const;
    Bounds WorldBounds() const;

private:
    struct Particle {
        Vec3 position, velocity;
        float age, lifetime;
    };
    std::vector<Particle> particles;
    bool playing = false;
    float emitAccumulator = 0.0f;
    float playTime = 0.0f;
    // Its own scatter, not the game's shared generator: particles are drawn only where there
    // is a window (the chase camera's wind), and must not shift what a headless run draws.
    std::minstd_rand scatter{NextScatterSeed()};
    static uint32_t NextScatterSeed();
    float Scatter(float lo, float hi);
};

// Tyre marks: strips of quads laid segment by segment, each with its own intensity, fading
// out after they have been left long enough.
class SkidMarks : public Component {
public:
    int maxSegments = 1024;
    float width = 0.25f;
    float groundOffset = 0.02f;
    float fadeDelay = 8.0f;     // seconds at full strength
    float fadeDuration = 4.0f;  // then fading to nothing
    float minSegmentDistance = 0.1f;
    Color color{0.08f, 0.08f, 0.08f, 0.8f};
    MaterialPtr material;

    // Adds a mark at pos on a surface with this normal, continuing the strip of lastIndex
    // (-1 starts a new one). Returns the index to pass next time, or lastIndex when pos is
    // too close to the previous point to add a segment.
    int AddSkidMark(const Vec3& pos, const Vec3& normal, float intensity, int lastIndex);
    int SegmentCount() const;
    // Strength 0..1 of the segment ending at index (intensity times fade), 0 when gone.
    float SegmentAlpha(int index) const;
    void Clear();

    void OnFrame() override;
    // Built when it is asked for (to be drawn): a run without a window never builds it.
    Mesh& GetMesh() {
        if (dirty) Rebuild();
        return mesh;
    }
    void Advance(float dt);  // for tests; per frame the frame time is used

private:
    struct Mark {
        Vec3 pos, normal, left, right;
        float intensity = 0;
        double time = 0;
        int previous = -1;  // index of the point this segment continues from
        bool live = false;
    };
    void Rebuild();
    std::vector<Mark> marks;
    int next = 0;
    double clock = 0.0;
    double oldestLive = 1e300;  // time of the oldest live mark: nothing fades before fadeDelay after it
    bool dirty = true;
    Mesh mesh;
};

}  // namespace vantor
