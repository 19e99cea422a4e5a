/*
 * Simulates particles and tyre marks on the CPU and turns both into quad meshes. Particles are
 * moved, dropped and emitted by Simulate each frame, and BuildMesh rewrites the caller's mesh for
 * the given camera axes. Tyre marks sit in a fixed-size ring of points linked backwards through
 * their previous index. Adding, fading or clearing marks sets a dirty flag, and the mesh is
 * rebuilt when it is next requested.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>

#include "engine/time/Time.h"

namespace vantor {

// Each system gets its own seed in order of creation, so two systems with equal settings do not
// scatter identically.
uint32_t ParticleSystem::NextScatterSeed() {
    static uint32_t next = 1;
    return next++;
}

float ParticleSystem::Scatter(float lo, float hi) {
    // The distribution requires lo <= hi; returning early also leaves the generator untouched when
    // a random range is zero.
    if (hi <= lo) return lo;
    return std::uniform_real_distribution<float>(lo, hi)(scatter);
}

void ParticleSystem::OnEnable() {
    if (playOnEnable) Play();
}

void ParticleSystem::Play() {
    // A system that is already playing keeps its play time and its fractional emission, so
    // repeated calls do not restart it.
    if (!playing) {
        playing = true;
        playTime = 0.0f;
        emitAccumulator = 0.0f;
    }
}

void ParticleSystem::Stop(bool clear) {
    playing = false;
    if (clear) particles.clear();
}

void ParticleSystem::Emit(int n) {
    const Transform& t = GetTransform();
    Vec3 origin = t.Position();
    Quat rot = t.Rotation();
    // Particles over the cap are dropped, not queued: with 250 alive and a cap of 256, Emit(10)
    // adds 6.
    for (int i = 0; i < n && int(particles.size()) < maxParticles; ++i) {
        float yaw = Scatter(0.0f, 360.0f);
        float tilt = Scatter(0.0f, coneAngle);
        // Tilt must be applied before yaw, since turning the forward axis about itself would do
        // nothing. coneAngle is therefore the half angle of the cone.
        Vec3 dir = rot * (Math::AngleAxis(yaw, Vector3::forward) * (Math::AngleAxis(tilt, Vector3::right) * Vector3::forward));
        Vec3 offset(0.0f);
        if (emitterRadius > 0.0f) offset = rot * Vec3(Scatter(-1.f, 1.f), Scatter(-1.f, 1.f), 0.0f) * emitterRadius;
        if (emitterLength > 0.0f) offset += rot * Vec3(0.0f, 0.0f, Scatter(0.0f, emitterLength));
        float speed = startSpeed + Scatter(0.0f, startSpeedRandom);
        // The floor keeps the lifetime positive, because BuildMesh divides by it.
        float life = std::max(0.01f, startLifetime + Scatter(0.0f, startLifetimeRandom));
        particles.push_back({origin + offset, dir * speed, 0.0f, life});
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0.0f) return;
    for (auto& p : particles) {
        p.age += dt;
        p.velocity += gravity * dt;
        // The clamp stops drag from reversing the motion on a long step: drag 5 with dt 0.3 gives
        // -0.5, which becomes 0.
        if (drag > 0.0f) p.velocity *= std::max(0.0f, 1.0f - drag * dt);
        p.position += p.velocity * dt;
    }
    // Expired particles go before emission, so the places they free under the cap can be filled in
    // the same step.
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });
    if (playing) {
        playTime += dt;
        if (emissionEnabled && emissionRate > 0.0f) {
            // Carries the fraction of a particle between steps. At rate 10 and dt 0.016 each step
            // adds 0.16, so the seventh reaches 1.12, emits one and keeps 0.12.
            emitAccumulator += emissionRate * dt;
            int n = int(emitAccumulator);
            emitAccumulator -= float(n);
            Emit(n);
        }
        // Only emission ends here; particles already alive go on ageing in later steps.
        if (!loop && playTime >= duration) playing = false;
    }
}

void ParticleSystem::OnFrame() { Simulate(Time::DeltaTime()); }

void ParticleSystem::BuildMesh(const Vec3& right, const Vec3& up, Mesh& mesh) const {
    MeshData& d = mesh.Edit();
    d.Clear();
    d.submeshes.resize(1);
    d.uv[0].reserve(particles.size() * 4);
    Vec3 fwd = glm::cross(right, up);
    for (auto& p : particles) {
        float f = Math::Clamp01(p.age / p.lifetime);
        float size = Math::LerpUnclamped(startSize, endSize, f) * 0.5f;
        Color c = Color::Lerp(startColor, endColor, f);
        Vec3 r = right * size, u = up * size;
        if (velocityStretch > 0.0f && Math::SqrMagnitude(p.velocity) > 1e-6f) {
            // Streak: long axis along the velocity seen on screen.
            Vec3 v = Math::ProjectOnPlane(p.velocity, fwd);
            // A particle moving straight along the view axis has no direction on screen, so it
            // keeps the plain square quad.
            if (Math::SqrMagnitude(v) > 1e-8f) {
                Vec3 dir = Math::Normalize(v);
                r = dir * (size + Math::Magnitude(p.velocity) * velocityStretch);
                // When dir equals right this cross product points along up, so a streak keeps the
                // same winding as an unstretched quad.
                u = Math::Normalize(glm::cross(fwd, dir)) * size;
            }
        }
        uint32_t b = uint32_t(d.positions.size());
        d.positions.insert(d.positions.end(), {p.position - r - u, p.position - r + u, p.position + r + u, p.position + r - u});
        d.uv[0].insert(d.uv[0].end(), {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)});
        for (int k = 0; k < 4; ++k) {
            d.colors.push_back(c);
            d.normals.push_back(-fwd);
        }
        d.submeshes[0].insert(d.submeshes[0].end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    mesh.dynamic = true;
    mesh.MarkChanged();
}

Bounds ParticleSystem::WorldBounds() const {
    if (particles.empty()) return {GetTransform().Position(), Vec3(0.0f)};
    Bounds b(particles[0].position, Vec3(0.0f));
    for (auto& p : particles) b.Encapsulate(p.position);
    b.extents += Vec3(std::max(startSize, endSize));
    return b;
}

// ---- skid marks ----

int SkidMarks::AddSkidMark(const Vec3& pos, const Vec3& normal, float intensity, int lastIndex) {
    if (maxSegments <= 0) return -1;
    // A changed maxSegments drops all marks. Indices held by callers then refer to entries that
    // are not live, so their next point starts a new strip.
    if (int(marks.size()) != maxSegments) {
        marks.assign(size_t(maxSegments), Mark{});
        next = 0;
    }
    intensity = Math::Clamp01(intensity);
    const Mark* prev = (lastIndex >= 0 && lastIndex < int(marks.size()) && marks[lastIndex].live) ? &marks[lastIndex] : nullptr;
    if (prev && Math::Distance(prev->pos, pos) < minSegmentDistance) return lastIndex;
    Mark m;
    m.pos = pos + normal * groundOffset;
    m.normal = Math::Normalize(normal);
    m.intensity = intensity;
    m.time = clock;
    m.live = true;
    oldestLive = std::min(oldestLive, clock);
    if (prev) {
        m.previous = lastIndex;
        Vec3 dir = Math::Normalize(pos - prev->pos);
        Vec3 side = Math::Normalize(glm::cross(dir, m.normal)) * (width * 0.5f);
        m.left = m.pos + side;
        m.right = m.pos - side;
        // A strip's first point has no direction of its own until the second arrives.
        if (prev->previous < 0) {
            Mark& p = marks[lastIndex];
            p.left = p.pos + side;
            p.right = p.pos - side;
        }
    } else {
        m.left = m.right = m.pos;
    }
    int index = next;
    // The point overwritten may be the start of a live strip: cut that strip there.
    for (auto& other : marks)
        if (other.previous == index) other.previous = -1;
    marks[index] = m;
    // The ring wraps here, so once it is full each new point replaces the oldest one.
    next = (next + 1) % maxSegments;
    dirty = true;
    return index;
}

// Counts links, not points: a fully visible strip of five points has four segments.
int SkidMarks::SegmentCount() const {
    int n = 0;
    for (auto& m : marks)
        if (m.live && m.previous >= 0 && SegmentAlpha(int(&m - marks.data())) > 0.0f) ++n;
    return n;
}

float SkidMarks::SegmentAlpha(int index) const {
    if (index < 0 || index >= int(marks.size()) || !marks[index].live) return 0.0f;
    const Mark& m = marks[index];
    float age = float(clock - m.time);
    // With the default delay of 8 and duration of 4, age 10 gives 1 - 2/4 = 0.5. The lower bound
    // avoids dividing by zero when fadeDuration is 0.
    float fade = age <= fadeDelay ? 1.0f : 1.0f - (age - fadeDelay) / std::max(1e-3f, fadeDuration);
    return Math::Clamp01(fade) * m.intensity;
}

void SkidMarks::Clear() {
    marks.clear();
    next = 0;
    // This huge value means that no mark is live; it makes the early return in Advance hold.
    oldestLive = 1e300;
    dirty = true;
}

void SkidMarks::Advance(float dt) {
    clock += dt;
    // Skips the scan while even the oldest live mark is still at full strength.
    if (clock - oldestLive <= fadeDelay) return;
    // Fading changes colours every frame once a segment is old enough.
    double oldest = 1e300;
    for (auto& m : marks) {
        if (m.live && clock - m.time > fadeDelay) {
            // Set before the mark can die below, so the mesh is also rebuilt without it on the
            // step in which it expires.
            dirty = true;
            if (clock - m.time > fadeDelay + fadeDuration) m.live = false;
        }
        if (m.live) oldest = std::min(oldest, m.time);
    }
    oldestLive = oldest;
}

void SkidMarks::OnFrame() { Advance(Time::DeltaTime()); }

void SkidMarks::Rebuild() {
    dirty = false;
    MeshData& d = mesh.Edit();
    d.Clear();
    d.submeshes.resize(1);
    for (size_t i = 0; i < marks.size(); ++i) {
        const Mark& m = marks[i];
        // Both ends must be live. The start point is the older one and expires first, so a strip
        // disappears from its oldest end.
        if (!m.live || m.previous < 0 || !marks[size_t(m.previous)].live) continue;
        const Mark& p = marks[size_t(m.previous)];
        float a0 = SegmentAlpha(m.previous) , a1 = SegmentAlpha(int(i));
        uint32_t b = uint32_t(d.positions.size());
        d.positions.insert(d.positions.end(), {p.left, m.left, m.right, p.right});
        Color c0 = color, c1 = color;
        c0.a *= a0;
        c1.a *= a1;
        // Each end carries its own alpha, so the fade blends along the segment and neighbouring
        // segments match where they meet.
        d.colors.insert(d.colors.end(), {c0, c1, c1, c0});
        for (int k = 0; k < 4; ++k) d.normals.push_back(m.normal);
        d.uv[0].insert(d.uv[0].end(), {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)});
        d.submeshes[0].insert(d.submeshes[0].end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    mesh.dynamic = true;
    mesh.MarkChanged();
}

}  // namespace vantor
