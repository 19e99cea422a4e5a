#include "game/session/LevelAutopilot.h"

#include <algorithm>

#include "engine/physics/RigidBody.h"
#include "engine/scene/Transform.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {
namespace {
// Fraction of segment a-b closest to p, clamped.
float Along(const Vec3& a, const Vec3& b, const Vec3& p) {
    Vec3 d = b - a;
    float len2 = Math::Dot(d, d);
    return len2 > 1e-6f ? Math::Clamp01(Math::Dot(p - a, d) / len2) : 0.0f;
}
}  // namespace

int LevelAutopilot::NearestSegment(const Vec3& p) {
    const int n = static_cast<int>(line.size());
    if (n < 2) return 0;
    int best = segment;
    float bestD = Math::Infinity;
    // Forward only (and a little back), so a line that passes over itself (loops) does
    // not jump between its crossings.
    for (int i = std::max(0, segment - 1); i < std::min(n - 1, segment + 6); ++i) {
        const Vec3& a = line[static_cast<size_t>(i)].position;
        const Vec3& b = line[static_cast<size_t>(i + 1)].position;
        Vec3 q = a + (b - a) * Along(a, b, p);
        float d = Math::SqrMagnitude(q - p);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    segment = best;
    return best;
}

Vec3 LevelAutopilot::PointAhead(int seg, const Vec3& p, float lookAhead) const {
    const int n = static_cast<int>(line.size());
    if (n == 0) return p;
    if (n == 1) return line[0].position;
    const Vec3& a = line[static_cast<size_t>(seg)].position;
    const Vec3& b = line[static_cast<size_t>(seg + 1)].position;
    float t = Along(a, b, p);
    Vec3 at = a + (b - a) * t;
    float left = lookAhead;
    int i = seg;
    Vec3 from = at;
    while (i < n - 1) {
        Vec3 to = line[static_cast<size_t>(i + 1)].position;
        float d = Math::Distance(from, to);
        if (d >= left) return from + Math::Normalize(to - from) * left;
        left -= d;
        from = to;
        ++i;
    }
    // Past the end: keep going straight on along the last segment.
    Vec3 dir = Math::Normalize(line[static_cast<size_t>(n - 1)].position - line[static_cast<size_t>(n - 2)].position);
    return from + dir * left;
}

float LevelAutopilot::TargetSpeed(int seg, const Vec3& p) const {
    const int n = static_cast<int>(line.size());
    if (n == 0) return 0.0f;
    float target = line[static_cast<size_t>(seg)].speed;
    float dist = Math::Distance(p, line[static_cast<size_t>(std::min(seg + 1, n - 1))].position);
    for (int i = seg + 1; i < n && dist < brakeLookAhead; ++i) {
        // Allow the speed that can still be braked down to over the distance left.
        float ahead = line[static_cast<size_t>(i)].speed;
        float allowed = ahead + dist * 0.9f;
        target = std::min(target, allowed);
        if (i + 1 < n) dist += Math::Distance(line[static_cast<size_t>(i)].position, line[static_cast<size_t>(i + 1)].position);
    }
    return target;
}

float LevelAutopilot::Progress() const {
    if (line.size() < 2) return 0.0f;
    float total = 0.0f, done = 0.0f;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        float d = Math::Distance(line[i].position, line[i + 1].position);
        if (static_cast<int>(i) < segment) done += d;
        total += d;
    }
    return total > 0.0f ? done / total : 0.0f;
}

void LevelAutopilot::OnFrame() {
    Velk_CarController* c = car.Get();
    if (!c || line.size() < 2) return;
    RigidBody* body = c->rigid.Get();
    const Transform& t = c->GetTransform();
    const Vec3 p = body ? body->Position() : t.Position();
    const Vec3 v = body ? body->Velocity() : Vec3(0.0f);
    const float speed = Math::Magnitude(v) * 3.6f;

    const int seg = NearestSegment(p);
    const float target = TargetSpeed(seg, p);

    Command cmd;
    cmd.followingPath = c->isFollowingPath;
    if (c->isSpinning) {
        // Hands off while a launcher spins the car: it flies the car to its landing.
        Apply(*c, cmd);
        return;
    }
    if (!c->isGrounded && !c->isFollowingPath) {
        // In the air (a jump, a rotator's roll) steering does nothing and the brake pedal
        // would only slow the flight short of the landing: wheels straight, the throttle
        // where it was.
        cmd.gas = command.gas;
        Apply(*c, cmd);
        return;
    }
    if (!c->isFollowingPath) {
        const float look = Math::Clamp(speed / 3.6f * lookAheadTime, minLookAhead, maxLookAhead);
        const Vec3 aim = PointAhead(seg, p, look);
        const Vec3 local = t.InverseTransformDirection(aim - p);
        // Steering angle that points the front wheels at the pursuit point.
        const float angle = std::atan2(local.x, std::max(local.z, 0.5f)) * Math::Rad2Deg;
        const float maxAngle = std::max(1.0f, c->steerAngle);
        cmd.steer = Math::Clamp(angle / maxAngle * 1.6f, -1.0f, 1.0f);
    }

    const float error = target - speed;
    if (error > 0.0f) {
        cmd.gas = Math::Clamp01(error / 8.0f + 0.15f);
    } else if (error < -6.0f) {
        cmd.brake = Math::Clamp01(-error / 20.0f);
    } else {
        cmd.gas = 0.1f;
    }
    Apply(*c, cmd);
}

void LevelAutopilot::Apply(Velk_CarController& c, const Command& cmd) {
    command = cmd;
    if (!drivesCar) return;
    // While the car keeps itself on a track line (loops, tubes) only the speed is held.
    c.inputSteerBlend = cmd.followingPath ? 1.0f : 0.0f;
    c.handSteerInput = cmd.steer;
    c.GasInput(cmd.gas);
    c.BrakeInput(cmd.brake);
}

}  // namespace vantor
