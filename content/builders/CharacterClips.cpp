/*
 * Builds the character animation clips in code, from formulas evaluated at a time in seconds. A
 * pose function fills a Pose with torso angles and limb directions, Sample calls it at evenly
 * spaced times, and LocalRotations turns each result into parent-relative bone rotations for the
 * keys. The car clips add IK weight curves and door events whose times have to agree with the
 * phases of their pose functions. Build gathers everything into one map keyed by clip name, made
 * on the first call of CharacterClips and shared by later callers, with FindCharacterClip as the
 * lookup by name.
 */
#include "content/builders/CharacterClips.h"

#include <cmath>
#include <functional>
#include <memory>

namespace vantor {
namespace {

constexpr float kTau = 6.2831853f;

// A pose as the clips think of it: hips and spine angles, and where each limb points.
// Arms point in the chest's frame, legs in the hips' frame.
struct Pose {
    // A displacement around zero, not a height: Chicken squats with y = -0.13, and Victory's hop
    // peaks at +0.04.
    Vec3 hipsOffset{0.0f};
    Vec3 hips{0.0f}, spine{0.0f}, chest{0.0f}, neck{0.0f}, head{0.0f};  // Euler degrees
    // Directions, not angles, and not unit length. The defaults hang the arms slightly away from
    // the body, with the forearms a little forward, for poses that leave an arm unset.
    Vec3 lUpperArm{-0.2f, -1, 0}, lLowerArm{-0.15f, -1, 0.15f};
    Vec3 rUpperArm{0.2f, -1, 0}, rLowerArm{0.15f, -1, 0.15f};
    Vec3 lHand{0.0f}, rHand{0.0f};  // Euler degrees, local
    Vec3 lThigh{0, -1, 0}, lShin{0, -1, 0}, rThigh{0, -1, 0}, rShin{0, -1, 0};
    Vec3 lFoot{0.0f}, rFoot{0.0f};
};

// Arm direction: side -1 left / +1 right, elevation above the horizontal and swing forward
// from straight out, both in degrees.
Vec3 Arm(float side, float elevation, float forward) {
    float e = elevation * Math::Deg2Rad, f = forward * Math::Deg2Rad;
    return {side * std::cos(e) * std::cos(f), std::sin(e), std::cos(e) * std::sin(f)};
}
// Leg direction: swing forward and out to the side (side sign included), degrees.
Vec3 Leg(float forward, float outward = 0.0f) {
    float a = forward * Math::Deg2Rad, o = outward * Math::Deg2Rad;
    return Math::Normalize(Vec3(std::sin(o), -std::cos(a) * std::cos(o), std::sin(a) * std::cos(o)));
}
// A sine wave from -1 to 1. The phase is in radians, so kTau / 2 puts two limbs half a cycle apart
// and kTau / 4 turns the sine into a cosine.
float S(float t, float period, float phase = 0.0f) { return std::sin(kTau * t / period + phase); }
// Eases in and out with zero slope at both ends. The clamp lets callers pass times before or after
// a phase and get its start or end pose held; 0.25 gives about 0.16 and 0.5 gives 0.5.
float Smooth(float x) {
    x = Math::Clamp01(x);
    return x * x * (3.0f - 2.0f * x);
}
Vec3 Mix(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
// Blends field by field in a straight line, so blended directions are not renormalised. The feet
// stay at their zero default, which matches the poses blended here; a new Pose field needs its own
// line to take part.
Pose MixPose(const Pose& a, const Pose& b, float t) {
    Pose p;
    p.hipsOffset = Mix(a.hipsOffset, b.hipsOffset, t);
    p.hips = Mix(a.hips, b.hips, t);
    p.spine = Mix(a.spine, b.spine, t);
    p.chest = Mix(a.chest, b.chest, t);
    p.neck = Mix(a.neck, b.neck, t);
    p.head = Mix(a.head, b.head, t);
    p.lUpperArm = Mix(a.lUpperArm, b.lUpperArm, t);
    p.lLowerArm = Mix(a.lLowerArm, b.lLowerArm, t);
    p.rUpperArm = Mix(a.rUpperArm, b.rUpperArm, t);
    p.rLowerArm = Mix(a.rLowerArm, b.rLowerArm, t);
    p.lHand = Mix(a.lHand, b.lHand, t);
    p.rHand = Mix(a.rHand, b.rHand, t);
    p.lThigh = Mix(a.lThigh, b.lThigh, t);
    p.lShin = Mix(a.lShin, b.lShin, t);
    p.rThigh = Mix(a.rThigh, b.rThigh, t);
    p.rShin = Mix(a.rShin, b.rShin, t);
    return p;
}

// Knees bend backwards by bend degrees from the thigh's swing.
void Knee(Vec3& thigh, Vec3& shin, float forward, float bend, float outward = 0.0f) {
    thigh = Leg(forward, outward);
    shin = Leg(forward - bend, outward);
}

// Works in two passes. The first gives each listed bone its rotation in the character's frame,
// parents before the children that build on them; the second divides out the parent's rotation,
// because the clip's keys are local.
std::array<Quat, kHumanBoneCount> LocalRotations(const Pose& p) {
    std::array<Quat, kHumanBoneCount> w{};
    auto E = [](const Vec3& e) { return Math::Euler(e); };
    auto B = [](HumanBone b) { return size_t(b); };
    w[B(HumanBone::Hips)] = E(p.hips);
    w[B(HumanBone::Spine)] = w[B(HumanBone::Hips)] * E(p.spine);
    w[B(HumanBone::Chest)] = w[B(HumanBone::Spine)] * E(p.chest);
    w[B(HumanBone::Neck)] = w[B(HumanBone::Chest)] * E(p.neck);
    w[B(HumanBone::Head)] = w[B(HumanBone::Neck)] * E(p.head);
    const Quat chest = w[B(HumanBone::Chest)], hips = w[B(HumanBone::Hips)];
    w[B(HumanBone::LeftShoulder)] = chest;
    w[B(HumanBone::RightShoulder)] = chest;
    // The rest pose has the arms straight out to the sides and the legs straight down, so a limb's
    // rotation is the turn from that axis to the wanted direction. Forearms are aimed from the
    // chest too, so changing an upper arm does not re-aim its forearm.
    w[B(HumanBone::LeftUpperArm)] = chest * Math::FromToRotation(Vector3::left, p.lUpperArm);
    w[B(HumanBone::LeftLowerArm)] = chest * Math::FromToRotation(Vector3::left, p.lLowerArm);
    w[B(HumanBone::LeftHand)] = w[B(HumanBone::LeftLowerArm)] * E(p.lHand);
    w[B(HumanBone::RightUpperArm)] = chest * Math::FromToRotation(Vector3::right, p.rUpperArm);
    w[B(HumanBone::RightLowerArm)] = chest * Math::FromToRotation(Vector3::right, p.rLowerArm);
    w[B(HumanBone::RightHand)] = w[B(HumanBone::RightLowerArm)] * E(p.rHand);
    w[B(HumanBone::LeftUpperLeg)] = hips * Math::FromToRotation(Vector3::down, p.lThigh);
    w[B(HumanBone::LeftLowerLeg)] = hips * Math::FromToRotation(Vector3::down, p.lShin);
    // Feet build on the hips, not on the shin, so a foot keeps its angle however far the knee
    // bends.
    w[B(HumanBone::LeftFoot)] = hips * E(p.lFoot);
    w[B(HumanBone::RightUpperLeg)] = hips * Math::FromToRotation(Vector3::down, p.rThigh);
    w[B(HumanBone::RightLowerLeg)] = hips * Math::FromToRotation(Vector3::down, p.rShin);
    w[B(HumanBone::RightFoot)] = hips * E(p.rFoot);
    std::array<Quat, kHumanBoneCount> local{};
    for (int b = 0; b < kHumanBoneCount; ++b) {
        int parent = HumanBones::Parent(HumanBone(b));
        // A bone without a parent keeps its full rotation. Normalizing removes the rounding drift
        // of the chained products.
        local[size_t(b)] = parent < 0 ? w[size_t(b)] : Math::Normalize(Math::Inverse(w[size_t(parent)]) * w[size_t(b)]);
    }
    return local;
}

// Samples fn into one rotation track per human bone. For a looping clip, fn should come back to
// its t = 0 pose at length, so the periods of its waves should divide the length: the 4.8 second
// snake dance holds four waves of 1.2 seconds.
AnimationClipPtr Sample(const std::string& name, float length, bool loop, const std::function<Pose(float)>& fn, float fps = 30.0f) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = length;
    clip->loop = loop;
    clip->tracks.resize(kHumanBoneCount);
    for (int b = 0; b < kHumanBoneCount; ++b) clip->tracks[size_t(b)].bone = HumanBone(b);
    // One more key than intervals, so that keys land on both 0 and length, and at least two so the
    // division by n - 1 holds. Run has 0.66 * 45 = 29.7, rounded up to 30 intervals and 31 keys.
    const int n = std::max(2, int(std::ceil(length * fps)) + 1);
    for (int i = 0; i < n; ++i) {
        float t = length * float(i) / float(n - 1);
        // A looping clip's last key repeats its first so the seam cannot show.
        Pose p = fn(loop && i == n - 1 ? 0.0f : t);
        auto local = LocalRotations(p);
        for (int b = 0; b < kHumanBoneCount; ++b) clip->tracks[size_t(b)].rotations.push_back({t, local[size_t(b)]});
        // Only the first track gets positions, and they are the hips' offset, so the hips have to
        // stay the first HumanBone.
        clip->tracks[0].positions.push_back({t, p.hipsOffset});
    }
    return clip;
}

// The standing pose that other poses start from. Changing it also moves the start of EnterCar and
// the end of ExitCar.
Pose Relaxed() {
    Pose p;
    p.lUpperArm = Arm(-1, -78, 4);
    p.rUpperArm = Arm(1, -78, 4);
    p.lLowerArm = Arm(-1, -70, 18);
    p.rLowerArm = Arm(1, -70, 18);
    return p;
}

Pose Idle(float t) {
    Pose p = Relaxed();
    p.chest.x = -2.0f * S(t, 4.0f);
    p.spine.x = 1.5f * S(t, 4.0f, 0.5f);
    // The 8 second waves run just half a cycle in the 4 second clip: the head turns from 0 to 12
    // degrees at t = 2 and back to 0, which meets the loop's first key.
    p.head.y = 12.0f * S(t, 8.0f);
    p.head.x = 3.0f * S(t, 4.0f, 1.0f);
    p.lUpperArm = Arm(-1, -78 + 2 * S(t, 4.0f), 4);
    p.rUpperArm = Arm(1, -78 + 2 * S(t, 4.0f), 4);
    // Ranges from -0.01 to 0, so breathing only lowers the hips from standing height.
    p.hipsOffset.y = -0.005f * (1 + S(t, 4.0f));
    p.hips.z = 1.5f * S(t, 8.0f);
    return p;
}

// One formula for walking and running. The period has to equal the clip length given to Sample, so
// that one full stride fills the loop.
Pose Locomotion(float t, float period, float legSwing, float kneeBend, float armSwing, float lean, float bounce, float elbow) {
    Pose p = Relaxed();
    // s is the left leg's swing, with the right leg at -s. c is a quarter cycle ahead and is
    // positive while the left leg moves forward.
    const float s = S(t, period);
    const float c = S(t, period, kTau / 4);
    // Knee bends most while the leg swings forward under the body.
    const float lBend = kneeBend * (0.25f + 0.75f * std::max(0.0f, c));
    const float rBend = kneeBend * (0.25f + 0.75f * std::max(0.0f, -c));
    Knee(p.lThigh, p.lShin, legSwing * s, lBend);
    Knee(p.rThigh, p.rShin, -legSwing * s, rBend);
    p.lFoot.x = -8.0f * s;
    p.rFoot.x = 8.0f * s;
    // Each arm swings against the leg on its own side.
    p.lUpperArm = Arm(-1, -78, -armSwing * s);
    p.rUpperArm = Arm(1, -78, armSwing * s);
    // The elbow value both raises the forearm and turns it forward. Run's 80 lifts it from -78 to
    // 2 degrees, nearly level, while Walk's 12 leaves it hanging at -66.
    p.lLowerArm = Arm(-1, -78 + elbow, -armSwing * s + elbow);
    p.rLowerArm = Arm(1, -78 + elbow, armSwing * s + elbow);
    // The absolute value gives two dips per stride, one for each leg passing under the body.
    p.hipsOffset.y = -bounce * std::fabs(c);
    p.hips.y = 6.0f * s;
    // The chest inherits the hips' turn, so -10 on top of 6 leaves it about 4 degrees the other
    // way, countering the hips.
    p.chest.y = -10.0f * s;
    p.spine.x = lean;
    // Takes back part of the lean to keep the gaze up: Run leans 12 and the head returns 7.2,
    // leaving 4.8 degrees forward.
    p.head.x = -lean * 0.6f;
    return p;
}

Pose Fall(float t) {
    Pose p;
    // The two arms use different phases so that they flail out of step, and each forearm runs 0.7
    // radians off its upper arm.
    p.lUpperArm = Arm(-1, 45 + 25 * S(t, 0.6f), 15 * S(t, 0.9f));
    p.rUpperArm = Arm(1, 45 + 25 * S(t, 0.6f, 2.0f), 15 * S(t, 0.9f, 1.0f));
    p.lLowerArm = Arm(-1, 70 + 20 * S(t, 0.6f, 0.7f), 30);
    p.rLowerArm = Arm(1, 70 + 20 * S(t, 0.6f, 2.7f), 30);
    Knee(p.lThigh, p.lShin, 25 * S(t, 0.6f), 50 + 20 * S(t, 0.6f, 1.0f), -10);
    Knee(p.rThigh, p.rShin, -25 * S(t, 0.6f), 50 + 20 * S(t, 0.6f, 4.0f), 10);
    // Negative x bends backwards, the opposite of the lean in Locomotion, so spine, chest and head
    // together arch the body.
    p.spine.x = -15.0f;
    p.chest.x = -8.0f;
    p.head.x = -20.0f + 5 * S(t, 0.3f);
    return p;
}

Pose Writhe(float t) {
    Pose p;
    p.lUpperArm = Arm(-1, -20, 70 + 10 * S(t, 2.0f));
    p.rUpperArm = Arm(1, -20, 70 + 10 * S(t, 2.0f, 1.0f));
    // The sides are swapped on purpose: side +1 on the left forearm, and -1 on the right, folds
    // the arms across the body.
    p.lLowerArm = Arm(1, 10, 60);
    p.rLowerArm = Arm(-1, 10, 60);
    Knee(p.lThigh, p.lShin, 70 + 15 * S(t, 2.0f), 100);
    Knee(p.rThigh, p.rShin, 60 + 15 * S(t, 2.0f, 2.0f), 100);
    p.spine.x = 25.0f;
    p.spine.z = 15.0f * S(t, 2.0f);
    p.chest.x = 15.0f;
    p.head.x = 25.0f;
    p.head.z = -10.0f * S(t, 2.0f);
    return p;
}

// ---- dances -----------------------------------------------------------------------------

Pose Ymca(float t) {
    Pose letters[4];
    // Y: arms up in a wide V.
    letters[0].lUpperArm = letters[0].lLowerArm = Arm(-1, 58, 5);
    letters[0].rUpperArm = letters[0].rLowerArm = Arm(1, 58, 5);
    letters[0].head.x = -10;
    // M: fingertips on the top of the head.
    letters[1].lUpperArm = Arm(-1, 40, 10);
    letters[1].rUpperArm = Arm(1, 40, 10);
    // For a left forearm a positive x points inwards across the body; the right one mirrors it
    // with a negative x. The later dances use the same convention.
    letters[1].lLowerArm = Math::Normalize(Vec3(0.75f, 0.6f, 0.1f));
    letters[1].rLowerArm = Math::Normalize(Vec3(-0.75f, 0.6f, 0.1f));
    // C: both arms curved to the right, the body leaning with them.
    letters[2].lUpperArm = Math::Normalize(Vec3(0.2f, 0.95f, 0.2f));
    letters[2].lLowerArm = Math::Normalize(Vec3(0.9f, 0.2f, 0.3f));
    letters[2].rUpperArm = Arm(1, -25, 20);
    letters[2].rLowerArm = Math::Normalize(Vec3(-0.2f, -0.6f, 0.7f));
    letters[2].chest.z = -14;
    letters[2].spine.z = -6;
    // A: hands meet above the head.
    letters[3].lUpperArm = Arm(-1, 62, 5);
    letters[3].rUpperArm = Arm(1, 62, 5);
    letters[3].lLowerArm = Math::Normalize(Vec3(0.55f, 0.83f, 0.05f));
    letters[3].rLowerArm = Math::Normalize(Vec3(-0.55f, 0.83f, 0.05f));
    const float beat = std::fmod(t, 4.0f);
    int i = int(beat) % 4;
    // The change of letter takes the first 0.3 seconds of each one-second beat, then the letter is
    // held. At t = 1.15, i is 1 and f is 0.5, halfway from Y to M.
    float f = Smooth((beat - float(i)) / 0.3f);
    // i + 3 modulo 4 is the previous letter without a negative index. At t = 0 this is the A, so
    // the clip starts and ends on the same letter.
    Pose p = MixPose(letters[(i + 3) % 4], letters[i], f);
    // Knees bounce on every half beat; the hips sway to the beat.
    float bounce = 0.5f + 0.5f * std::cos(kTau * 2.0f * t);
    p.hipsOffset.y = -0.05f * bounce;
    // Legs and hips are set after the blend, because MixPose would otherwise leave them in the
    // letters' default stance.
    Knee(p.lThigh, p.lShin, 12 * bounce, 24 * bounce, -4);
    Knee(p.rThigh, p.rShin, 12 * bounce, 24 * bounce, 4);
    p.hips.z = 5.0f * S(t, 2.0f);
    return p;
}

Pose Victory(float t) {
    Pose p = Relaxed();
    // Right fist pumps the air twice a second; the left hand rests on the hip.
    float pump = 0.5f + 0.5f * S(t, 0.5f);
    p.rUpperArm = Arm(1, 55 + 25 * pump, 10);
    // Reaches 95 degrees at the top of the pump, tipping the forearm just past vertical towards
    // the head, and 45 at the bottom.
    p.rLowerArm = Arm(1, 95 - 50 * (1 - pump), 10);
    p.rHand.z = -30;
    p.lUpperArm = Arm(-1, -45, -25);
    p.lLowerArm = Math::Normalize(Vec3(0.7f, -0.45f, 0.25f));
    // A hop every second.
    float hop = std::max(0.0f, S(t, 1.0f));
    p.hipsOffset.y = 0.07f * hop - 0.03f;
    Knee(p.lThigh, p.lShin, 10 * (1 - hop), 25 * (1 - hop), -5);
    Knee(p.rThigh, p.rShin, 10 * (1 - hop), 25 * (1 - hop), 5);
    p.head.x = -15;
    p.chest.y = 12 * S(t, 2.0f);
    p.spine.x = -5;
    return p;
}

Pose SnakeHipHop(float t) {
    Pose p;
    const float P = 1.2f;
    // A wave up the body: hips, spine, chest and head roll one after the other.
    p.hipsOffset = Vec3(0.07f * S(t, P), -0.07f, 0.0f);
    // Neighbouring joints differ by 0.6 radians, about 0.11 seconds of the 1.2 second wave, and
    // alternate in sign so that the bends oppose each other.
    p.hips.z = 10 * S(t, P);
    p.spine.z = -14 * S(t, P, 0.6f);
    p.chest.z = 12 * S(t, P, 1.2f);
    p.head.z = -10 * S(t, P, 1.8f);
    p.chest.y = 15 * S(t, 2 * P);
    // Arms snake forward at chest height.
    p.lUpperArm = Arm(-1, -10 + 18 * S(t, P), 45);
    p.lLowerArm = Arm(-1, 5 + 30 * S(t, P, 1.0f), 80);
    p.rUpperArm = Arm(1, -10 + 18 * S(t, P, kTau / 2), 45);
    p.rLowerArm = Arm(1, 5 + 30 * S(t, P, kTau / 2 + 1.0f), 80);
    p.lHand.z = 30 * S(t, P, 1.5f);
    p.rHand.z = -30 * S(t, P, 1.5f);
    // Knees bent, pumping in turn.
    Knee(p.lThigh, p.lShin, 18 + 10 * S(t, P), 35 + 15 * S(t, P), -8);
    Knee(p.rThigh, p.rShin, 18 - 10 * S(t, P), 35 - 15 * S(t, P), 8);
    return p;
}

Pose Chicken(float t) {
    Pose p;
    const float phase = std::fmod(t, 4.0f);
    // Wings: hands tucked at the chest, elbows flapping.
    float flap = std::fabs(S(t, 0.5f));
    p.lUpperArm = Arm(-1, -45 + 45 * flap, -10);
    p.rUpperArm = Arm(1, -45 + 45 * flap, -10);
    p.lLowerArm = Math::Normalize(Vec3(0.85f, 0.25f, 0.45f));
    p.rLowerArm = Math::Normalize(Vec3(-0.85f, 0.25f, 0.45f));
    // Squat low, bent forward, the head pecking.
    p.hipsOffset.y = -0.13f;
    Knee(p.lThigh, p.lShin, 40, 75, -12);
    Knee(p.rThigh, p.rShin, 40, 75, 12);
    p.spine.x = 22;
    p.neck.x = -10 + 18 * S(t, 0.5f);
    p.head.x = -15;
    // Second half of the bar: tail-feather wiggle.
    float wiggle = phase > 2.0f ? 1.0f : 0.0f;
    p.hips.y = 22 * wiggle * S(t, 0.35f);
    p.hipsOffset.x = 0.03f * wiggle * S(t, 0.35f);
    return p;
}

Pose Happy(float t) {
    Pose p;
    float bounce = 0.5f + 0.5f * S(t, 0.5f);
    p.hipsOffset.y = -0.06f * bounce;
    Knee(p.lThigh, p.lShin, 12 * bounce, 26 * bounce, -3);
    Knee(p.rThigh, p.rShin, 12 * bounce, 26 * bounce, 3);
    // Arms overhead swaying left and right together, hands waving.
    float sway = S(t, 2.0f);
    p.chest.z = 14 * sway;
    p.spine.z = 6 * sway;
    p.head.z = -10 * sway;
    // The raised arms tilt with the body: at sway = 1 the left upper arm drops to 25 degrees while
    // the right rises to 75. The head tilts the other way to offset part of the lean.
    p.lUpperArm = Arm(-1, 50 - 25 * sway, 15);
    p.rUpperArm = Arm(1, 50 + 25 * sway, 15);
    p.lLowerArm = Arm(-1, 70 - 20 * sway, 20);
    p.rLowerArm = Arm(1, 70 + 20 * sway, 20);
    p.lHand.y = 35 * S(t, 0.25f);
    p.rHand.y = -35 * S(t, 0.25f);
    p.head.x = -8;
    return p;
}

Pose Excited(float t) {
    Pose p;
    // Jumping jacks: out and up on the jump, back together on landing.
    const float P = 0.8f;
    float open = 0.5f - 0.5f * std::cos(kTau * t / P);
    p.lUpperArm = Arm(-1, -75 + 155 * open, 0);
    p.rUpperArm = Arm(1, -75 + 155 * open, 0);
    p.lLowerArm = Arm(-1, -65 + 150 * open, 5);
    p.rLowerArm = Arm(1, -65 + 150 * open, 5);
    Knee(p.lThigh, p.lShin, 3, 6, -22 * open);
    Knee(p.rThigh, p.rShin, 3, 6, 22 * open);
    // Two hops per 0.8 second cycle, one opening and one closing. air is 0 at t = 0 and t = 0.4,
    // exactly when the limbs are fully closed or fully open, so both positions are landings.
    float air = std::sin(Math::PI * std::fmod(t, P * 0.5f) / (P * 0.5f));
    p.hipsOffset.y = 0.09f * air - 0.02f;
    p.head.x = -10 * open;
    return p;
}

Pose Clapping(float t) {
    Pose p;
    // Hands meet in front of the chest twice a second.
    float apart = 0.5f + 0.5f * std::cos(kTau * 2.0f * t);
    p.lUpperArm = Arm(-1, -35, 55);
    p.rUpperArm = Arm(1, -35, 55);
    p.lLowerArm = Math::Normalize(Vec3(0.65f - 0.55f * apart, 0.35f, 0.7f));
    p.rLowerArm = Math::Normalize(Vec3(-0.65f + 0.55f * apart, 0.35f, 0.7f));
    p.lHand.z = 70;
    p.rHand.z = -70;
    p.head.x = 8 * S(t, 0.5f);
    p.hipsOffset = Vec3(0.035f * S(t, 2.0f), -0.02f * (1 - apart), 0);
    p.hips.z = 5 * S(t, 2.0f);
    p.chest.z = -4 * S(t, 2.0f);
    Knee(p.lThigh, p.lShin, 5, 12 * (1 - apart), -4);
    Knee(p.rThigh, p.rShin, 5, 12 * (1 - apart), 4);
    return p;
}

Pose Cheering(float t) {
    Pose p;
    // Arms wave overhead in turn, wrists flicking; the body twists and steps side to side.
    p.lUpperArm = Arm(-1, 72 + 12 * S(t, 0.5f), 15 + 10 * S(t, 1.0f));
    p.rUpperArm = Arm(1, 72 + 12 * S(t, 0.5f, kTau / 2), 15 + 10 * S(t, 1.0f, kTau / 2));
    p.lLowerArm = Arm(-1, 75 + 10 * S(t, 0.5f), 25);
    p.rLowerArm = Arm(1, 75 + 10 * S(t, 0.5f, kTau / 2), 25);
    p.lHand.x = 40 * S(t, 0.25f);
    p.rHand.x = 40 * S(t, 0.25f, kTau / 2);
    p.chest.y = 18 * S(t, 2.0f);
    p.hips.y = -8 * S(t, 2.0f);
    p.head.x = -18;
    p.hipsOffset = Vec3(0.06f * S(t, 2.0f), 0.03f * std::fabs(S(t, 1.0f)) - 0.02f, 0);
    // Clipping the sine and its negative lifts the left leg in the first half of each second and
    // the right in the second half, so one foot is down while the other steps.
    Knee(p.lThigh, p.lShin, 20 * std::max(0.0f, S(t, 1.0f)), 45 * std::max(0.0f, S(t, 1.0f)), -6);
    Knee(p.rThigh, p.rShin, 20 * std::max(0.0f, -S(t, 1.0f)), 45 * std::max(0.0f, -S(t, 1.0f)), 6);
    return p;
}

// Getting into a car. The character stands behind the driver's door facing the car: the
// left hand takes the handle and swings the door out (the door follows the hand), the legs
// fold into the sitting pose while the hips are drawn into the seat by the limb IK, the left
// hand pulls the door shut, and both hands settle on the steering wheel. The IK weights
// come with the clip as curves; the events are the door and the hand-over to the car.
Pose Seated() {
    Pose p;
    // Legs stretched out to the pedals: the low cars put the hips near the floor.
    Knee(p.lThigh, p.lShin, 85, 40, -6);
    Knee(p.rThigh, p.rShin, 85, 40, 6);
    p.spine.x = 12.0f;
    p.chest.x = 6.0f;
    // Counters most of the 12 + 6 degrees of forward bend below it, leaving the head about 6
    // degrees down.
    p.head.x = -12.0f;
    p.lUpperArm = Arm(-1, -35, 70);
    p.rUpperArm = Arm(1, -35, 70);
    p.lLowerArm = Arm(-1, -20, 85);
    p.rLowerArm = Arm(1, -20, 85);
    return p;
}

// Five blends in a row, each starting from the pose the one before ended on, so nothing jumps at
// the boundaries. At t = 1.45 the body is halfway from pull to sit. The boundary times are
// repeated in the events and curves of EnterCarClip, so move them together.
Pose EnterCarPose(float t) {
    const Pose stand = Relaxed();
    Pose reach = Relaxed();
    reach.lUpperArm = Arm(-1, -25, 55);
    reach.lLowerArm = Arm(-1, -20, 75);
    reach.spine.x = 8.0f;
    Pose pull = Relaxed();
    pull.lUpperArm = Arm(-1, -20, -25);
    pull.lLowerArm = Arm(-1, -15, -10);
    // These turns add up through the chain: hips -10, spine -25 and chest -15 make -50 degrees at
    // the chest, and the arm, aimed in the chest's frame, swings round with them.
    pull.spine.y = -25.0f;
    pull.chest.y = -15.0f;
    pull.hips.y = -10.0f;
    Knee(pull.lThigh, pull.lShin, 10, 15, -8);
    const Pose sit = Seated();
    // Starts as a copy of the seated pose, so only the left arm and the chest's turn move while
    // the door is pulled shut and the legs stay put.
    Pose shut = sit;
    shut.lUpperArm = Arm(-1, -10, 20);
    shut.lLowerArm = Arm(-1, -5, 30);
    shut.chest.y = -20.0f;
    if (t < 0.35f) return MixPose(stand, reach, Smooth(t / 0.35f));
    if (t < 1.0f) return MixPose(reach, pull, Smooth((t - 0.35f) / 0.65f));
    if (t < 1.9f) return MixPose(pull, sit, Smooth((t - 1.0f) / 0.9f));
    if (t < 2.2f) return MixPose(sit, shut, Smooth((t - 1.9f) / 0.3f));
    if (t < 2.7f) return MixPose(shut, sit, Smooth((t - 2.2f) / 0.5f));
    return sit;
}

// Stays seated until 0.2, is halfway at 0.75 and stands relaxed from 1.3 to the end at 1.6; the
// clamp in Smooth holds both ends.
Pose ExitCarPose(float t) { return MixPose(Seated(), Relaxed(), Smooth((t - 0.2f) / 1.1f)); }

// Binds a curve to the IK proxy by component and field name. Both are plain strings, so the
// compiler will not catch a field that is renamed or misspelt.
void AddCurve(AnimationClip& clip, const char* field, std::initializer_list<std::pair<float, float>> keys) {
    FloatCurveBinding b;
    b.component = "IKDriverAnimateProxy";
    b.field = field;
    std::vector<Keyframe> k;
    for (auto [time, value] : keys) k.push_back({time, value, 0.0f, 0.0f});
    b.curve = Curve(std::move(k));
    clip.curves.push_back(std::move(b));
}

void AddEvent(AnimationClip& clip, float time, const char* function, int value = 0) {
    AnimationEvent e;
    e.time = time;
    e.function = function;
    e.intParameter = value;
    clip.events.push_back(e);
}

AnimationClipPtr EnterCarClip() {
    auto base = Sample("EnterCar", 3.2f, false, EnterCarPose);
    // Curves and events go onto a copy, leaving the clip that Sample returned as it was.
    auto clip = std::make_shared<AnimationClip>(*base);
    AddCurve(*clip, "weight", {{0.0f, 1.0f}, {3.2f, 1.0f}});
    // Starts pulling the hips to the seat just before the sitting blend begins at 1.0 and reaches
    // full weight as it ends at 1.9.
    AddCurve(*clip, "weightDriveHips", {{0.0f, 0.0f}, {0.95f, 0.0f}, {1.9f, 1.0f}, {3.2f, 1.0f}});
    AddCurve(*clip, "weightDoorSpine", {{0.0f, 0.0f}, {1.9f, 0.0f}, {2.15f, 0.45f}, {2.45f, 0.45f}, {2.7f, 0.0f}, {3.2f, 0.0f}});
    // Same timing as the spine curve above: the hand reaches full weight at 2.15, before the
    // CloseDoor event at 2.2, holds until 2.45 and lets go by 2.7.
    AddCurve(*clip, "weightDoorLeftArm", {{0.0f, 0.0f}, {1.9f, 0.0f}, {2.15f, 1.0f}, {2.45f, 1.0f}, {2.7f, 0.0f}, {3.2f, 0.0f}});
    AddCurve(*clip, "weightDriveRightArm", {{0.0f, 0.0f}, {1.8f, 0.0f}, {2.3f, 1.0f}, {3.2f, 1.0f}});
    // Rises from 2.5 while the door weight is still fading to 0 at 2.7, so the left hand passes
    // from the door to the wheel without a gap.
    AddCurve(*clip, "weightDriveLeftArm", {{0.0f, 0.0f}, {2.5f, 0.0f}, {2.9f, 1.0f}, {3.2f, 1.0f}});
    // The door events fall on pose boundaries: 0 when the hand has reached out at 0.35, 1 when the
    // pull ends at 1.0, and the close when the shut pose is complete at 2.2.
    AddEvent(*clip, 0.35f, "AnimationEvent_OpenDoor", 0);
    AddEvent(*clip, 1.0f, "AnimationEvent_OpenDoor", 1);
    AddEvent(*clip, 2.2f, "AnimationEvent_CloseDoor");
    // Placed before the clip's end at 3.2, after the hips and both wheel hands have reached full
    // weight.
    AddEvent(*clip, 3.05f, "AnimationEvent_OnEnterCarDone");
    clip->SortEvents();
    return clip;
}

AnimationClipPtr ExitCarClip() {
    auto base = Sample("ExitCar", 1.6f, false, ExitCarPose);
    auto clip = std::make_shared<AnimationClip>(*base);
    AddCurve(*clip, "weight", {{0.0f, 1.0f}, {1.6f, 1.0f}});
    // Lets go of the seat from 0.2 to 1.2, alongside the standing-up blend. The hands leave the
    // wheel sooner, by 0.3, so they do not hold the body back.
    AddCurve(*clip, "weightDriveHips", {{0.0f, 1.0f}, {0.2f, 1.0f}, {1.2f, 0.0f}, {1.6f, 0.0f}});
    AddCurve(*clip, "weightDriveLeftArm", {{0.0f, 1.0f}, {0.3f, 0.0f}, {1.6f, 0.0f}});
    AddCurve(*clip, "weightDriveRightArm", {{0.0f, 1.0f}, {0.3f, 0.0f}, {1.6f, 0.0f}});
    AddCurve(*clip, "weightDoorSpine", {{0.0f, 0.0f}, {1.6f, 0.0f}});
    AddCurve(*clip, "weightDoorLeftArm", {{0.0f, 0.0f}, {1.6f, 0.0f}});
    AddEvent(*clip, 1.5f, "AnimationEvent_OnExitCarDone");
    clip->SortEvents();
    return clip;
}

std::map<std::string, AnimationClipPtr, std::less<>> Build() {
    std::map<std::string, AnimationClipPtr, std::less<>> m;
    // The clip's own name is the key, so a second clip with the same name silently replaces the
    // first.
    auto add = [&](AnimationClipPtr c) { m[c->name] = std::move(c); };
    // Arms straight out and legs down match the rest axes in LocalRotations, so every rotation is
    // identity. The pose does not change, so 2 samples a second are plenty.
    add(Sample("T-Pose", 1.0f, true, [](float) {
        Pose p;
        p.lUpperArm = p.lLowerArm = Vector3::left;
        p.rUpperArm = p.rLowerArm = Vector3::right;
        return p;
    }, 2.0f));
    add(Sample("Idle", 4.0f, true, Idle));
    add(Sample("Walk", 1.0f, true, [](float t) { return Locomotion(t, 1.0f, 28, 45, 30, 3, 0.03f, 12); }));
    add(Sample("Run", 0.66f, true, [](float t) { return Locomotion(t, 0.66f, 45, 85, 50, 12, 0.06f, 80); }, 45.0f));
    add(Sample("Fall", 1.2f, true, Fall));
    add(Sample("Writhe", 2.0f, true, Writhe));
    add(Sample("YmcaDance", 4.0f, true, Ymca));
    add(Sample("Victory", 4.0f, true, Victory));
    add(Sample("SnakeHipHopDance", 4.8f, true, SnakeHipHop));
    add(Sample("ChickenDance", 4.0f, true, Chicken));
    add(Sample("Happy", 4.0f, true, Happy));
    add(Sample("Excited", 4.0f, true, Excited));
    add(Sample("Clapping", 4.0f, true, Clapping));
    add(Sample("Cheering", 4.0f, true, Cheering));
    add(EnterCarClip());
    add(ExitCarClip());
    // The parachute's own clip: the canopy unfolds.
    auto open = std::make_shared<AnimationClip>();
    open->name = "Open";
    open->length = 0.8f;
    open->loop = false;
    FloatCurveBinding b;
    b.component = "ParachuteCanopy";
    b.field = "open";
    // Opens from 0.05, overshoots to 1.1 at 0.5 seconds and settles at 1.0. This clip has a float
    // curve but no bone tracks, so code that walks the clips must accept an empty track list.
    b.curve = Curve({{0.0f, 0.05f, 0.0f, 0.0f}, {0.5f, 1.1f, 0.0f, 0.0f}, {0.8f, 1.0f, 0.0f, 0.0f}});
    open->curves.push_back(b);
    m["Open"] = open;
    return m;
}

}  // namespace

const std::map<std::string, AnimationClipPtr, std::less<>>& CharacterClips() {
    // Built once on the first call, with initialization that is thread-safe in C++, and kept until
    // the program exits, so the returned reference stays valid between calls.
    static const auto clips = Build();
    return clips;
}

// Needs the exact, case-sensitive name and returns null for an unknown one. The map's transparent
// comparator allows the search without making a temporary string.
AnimationClipPtr FindCharacterClip(std::string_view name) {
    auto& m = CharacterClips();
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second;
}

const std::vector<std::string>& DanceNames() {
    // Each entry repeats a clip name from Build and nothing checks that they agree, so rename or
    // remove a dance in both places.
    static const std::vector<std::string> names = {"YmcaDance", "Victory",  "SnakeHipHopDance", "ChickenDance",
                                                   "Happy",     "Excited",  "Clapping",         "Cheering"};
    return names;
}

}  // namespace vantor
