/*
 * Turns level JSON into LevelData, or refuses it with a message naming the file, the field and the
 * problem. LoadFolder lists the files and gives each to LoadFile, which reads the text for Parse;
 * Parse builds the JSON tree and ReadLevel walks it section by section. A bad value throws
 * LevelError from Ctx::Fail and Parse turns that into a false return, so a file reports its first
 * problem only. The order in ReadLevel matters: pieces come before the totals, the name check and
 * the devices, which all use them.
 */
#include "game/session/LevelLoader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/BoundedFile.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "game/session/LevelDevicesReader.h"
#include "game/session/LevelJsonRead.h"

namespace vantor {

using nlohmann::json;

namespace {

using namespace levelread;

constexpr float kExtent = LevelLimits::worldExtent;

// Controller fields each piece kind accepts, with their types.
enum class CType { Bool, Number, Int, Color, Vec2, Vec4, Word, Colors };

// ReadPiece looks up each controller key in the table for its kind, so a key known only to another
// kind is refused: "height" passes on a walled road and fails on a road. The tables are built on
// the first call and live until the program ends, so the returned reference stays valid.
const std::map<std::string, CType>& ControllerSchema(PieceKind kind) {
    static const std::map<std::string, CType> road = {
        {"sideColorA", CType::Color}, {"sideColorB", CType::Color}, {"kerbColorA", CType::Color}, {"kerbColorB", CType::Color},
        {"surfNormalTiling", CType::Vec2}, {"sideNormalTiling", CType::Vec2}, {"surfTiling", CType::Number},
        {"edgeTiling", CType::Number}, {"edge2Tiling", CType::Number}, {"asphaltColor", CType::Color}};
    static const std::map<std::string, CType> walled = {
        {"wallColorA", CType::Color}, {"wallColorB", CType::Color}, {"fillFirstColor", CType::Color},
        {"fillLastColor", CType::Color}, {"barrierColorA", CType::Color}, {"barrierColorB", CType::Color},
        {"surfTiling", CType::Number}, {"edgeTiling", CType::Number}, {"wallTiling", CType::Number},
        {"height", CType::Number}, {"modifyWallMeshVertex", CType::Bool}, {"asphaltColor", CType::Color}};
    static const std::map<std::string, CType> tube = {
        {"colorA", CType::Color}, {"colorB", CType::Color}, {"pad", CType::Int}, {"startUvDirection", CType::Word},
        {"endUvDirection", CType::Word}, {"maskTiling", CType::Number}, {"ringCount", CType::Int},
        {"shellColor", CType::Color}, {"surfaceNormalTiling", CType::Vec2}};
    static const std::map<std::string, CType> metal = {
        {"colorA", CType::Color}, {"colorB", CType::Color}, {"maskTiling", CType::Number}, {"normalTilingX", CType::Number},
        {"normalTilingY", CType::Number}, {"shininess", CType::Number}, {"albedoStrength", CType::Number},
        {"normalStrength", CType::Number}};
    static const std::map<std::string, CType> rainbow = {
        {"colors", CType::Colors}, {"startColorIndex", CType::Int}, {"shininess", CType::Number},
        {"albedoStrength", CType::Number}, {"normalStrength", CType::Number}, {"bumpTiling", CType::Vec2}};
    // Loops and spirals take the rainbow and the metal settings together, plus the rainbow flag.
    // The lambda copies both tables, so they must be declared above it. insert keeps a key that is
    // already present; the shared ones (shininess, albedoStrength, normalStrength) are Number in
    // both, so nothing is lost.
    static const std::map<std::string, CType> curve = [] {
        auto m = rainbow;
        m.insert(metal.begin(), metal.end());
        m["rainbow"] = CType::Bool;
        return m;
    }();
    static const std::map<std::string, CType> gutter = {
        {"colorA", CType::Color}, {"colorB", CType::Color}, {"maskTiling", CType::Number}, {"bumpTiling", CType::Vec2},
        {"shininess", CType::Number}, {"albedoStrength", CType::Number}, {"normalStrength", CType::Number}};
    static const std::map<std::string, CType> dot = {
        {"wallColorA", CType::Color}, {"wallColorB", CType::Color}, {"surfaceMaskTiling", CType::Vec2},
        {"bumpTiling", CType::Vec2}, {"barMaskTiling", CType::Vec2}, {"railColorA", CType::Color}, {"railColorB", CType::Color}};
    switch (kind) {
        case PieceKind::Road: return road;
        case PieceKind::WalledRoad: return walled;
        case PieceKind::Tube: return tube;
        case PieceKind::Metal: return metal;
        case PieceKind::Rainbow: return rainbow;
        case PieceKind::Loop:
        case PieceKind::Spiral: return curve;
        case PieceKind::Gutter: return gutter;
        case PieceKind::DotTrack: return dot;
    }
    return road;
}

// The schema's type picks both the check and what the ControlValue holds. Whole numbers are
// checked as int but stored as float, so code using an Int setting must ask for a float; values
// within 1000 of 0 convert exactly.
ControlValue ReadControl(const json& v, CType type, const std::string& path, const Ctx& ctx) {
    switch (type) {
        case CType::Bool: return ReadBool(v, path, ctx);
        case CType::Number: return ReadNumber(v, path, ctx);
        case CType::Int: return static_cast<float>(ReadInt(v, path, ctx, -1000, 1000));
        case CType::Color: return ReadColor(v, path, ctx);
        case CType::Vec2: return ReadVec<2>(v, path, ctx);
        case CType::Vec4: return ReadVec<4>(v, path, ctx);
        case CType::Word: {
            std::string w = ReadString(v, path, ctx);
            if (w != "AB" && w != "A" && w != "B" && w != "BA") ctx.Fail(path, "expected one of AB, A, B, BA, got \"" + w + "\"");
            return w;
        }
        // An empty list is refused, so whoever picks from it by index has at least one colour. A
        // bad entry is reported by its place, for example pieces[0].controller.colors[2].
        case CType::Colors: {
            if (!v.is_array() || v.empty()) ctx.Fail(path, "expected a non-empty list of colours");
            CheckListSize(v, path, ctx);
            std::vector<Color> out;
            for (size_t i = 0; i < v.size(); ++i) out.push_back(ReadColor(v[i], Index(path, i), ctx));
            return out;
        }
    }
    return false;
}

// Reads the box fields out of an object that may hold others, and leaves Finish() to the caller.
// Calling it here would refuse fields the caller has yet to read, such as a slowdown volume's
// maxSpeed.
BoxVolume ReadBoxFields(Obj& o, const Ctx& ctx) {
    BoxVolume b;
    b.position = o.Vec3Req("position");
    o.Number("yaw", b.yaw, -720, 720);
    b.size = ReadVec<3>(o.Req("size"), o.P("size"), ctx);
    if (b.size.x <= 0 || b.size.y <= 0 || b.size.z <= 0) ctx.Fail(o.P("size"), "every size must be above 0");
    return b;
}

// For an object that is a box and nothing more, so it can be closed at once.
BoxVolume ReadBox(const json& j, const std::string& path, const Ctx& ctx) {
    Obj o(j, path, ctx);
    BoxVolume b = ReadBoxFields(o, ctx);
    o.Finish();
    return b;
}

// The kind is read first because it decides which other fields are asked for. Both the text and
// the enum value are kept, in kind and type.
CameraVolumeData ReadCameraVolume(const json& j, const std::string& path, const Ctx& ctx) {
    Obj o(j, path, ctx);
    CameraVolumeData v;
    v.kind = ReadString(o.Req("kind"), o.P("kind"), ctx);
    static const std::map<std::string, CameraVolumeKind> kinds = {{"groundedNormal", CameraVolumeKind::GroundedNormal},
                                                                  {"pitch", CameraVolumeKind::Pitch},
                                                                  {"lookPitch", CameraVolumeKind::LookPitch},
                                                                  {"placement", CameraVolumeKind::Placement},
                                                                  {"spiral", CameraVolumeKind::Spiral}};
    auto it = kinds.find(v.kind);
    if (it == kinds.end())
        ctx.Fail(o.P("kind"), "unknown camera volume kind \"" + v.kind + "\" (groundedNormal, pitch, lookPitch, placement, spiral)");
    v.type = it->second;
    // Each kind reads only its own fields: another kind's field is refused as unknown.
    switch (v.type) {
        case CameraVolumeKind::GroundedNormal:
            v.box = ReadBoxFields(o, ctx);
            o.Bool("active", v.active);
            o.Bool("restoreOnExit", v.restoreOnExit);
            break;
        case CameraVolumeKind::Pitch:
        case CameraVolumeKind::LookPitch:
            v.box = ReadBoxFields(o, ctx);
            v.addedValue = o.NumberReq("addedValue", -60, 60);
            break;
        case CameraVolumeKind::Placement:
            v.box = ReadBoxFields(o, ctx);
            v.distance = o.NumberReq("distance", 1, 40);
            o.Number("side", v.side, -20, 20);
            v.height = o.NumberReq("height", -10, 30);
            o.Bool("collisionEnabled", v.collisionEnabled);
            break;
        // This kind is a centre and a radius: only the position of the box is filled, and its yaw
        // and size keep their defaults. Code that uses the box should look at the type first.
        case CameraVolumeKind::Spiral:
            v.box.position = o.Vec3Req("position");
            v.radius = o.NumberReq("radius", 1, 500);
            o.Number("blendingPower", v.blendingPower, 0.1f, 10);
            break;
    }
    o.Finish();
    return v;
}

SlowdownVolumeData ReadSlowdownVolume(const json& j, const std::string& path, const Ctx& ctx) {
    Obj o(j, path, ctx);
    SlowdownVolumeData v;
    v.box = ReadBoxFields(o, ctx);
    v.maxSpeed = o.NumberReq("maxSpeed", 5, 400);
    o.Finish();
    return v;
}

LevelPoint ReadPoint(const json& j, const std::string& path, const Ctx& ctx) {
    // A bare [x, y, z] is a point with an up normal.
    if (j.is_array()) return {ReadVec<3>(j, path, ctx), Vec3(0, 1, 0), 1.0f};
    Obj o(j, path, ctx);
    LevelPoint p;
    p.position = o.Vec3Req("position");
    if (const json* n = o.Opt("normal")) {
        p.normal = ReadVec<3>(*n, o.P("normal"), ctx);
        // The length is tested before normalizing, which would otherwise divide by nearly zero. A
        // normal need not have length 1 in the file: [0, 5, 0] becomes [0, 1, 0].
        if (glm::length(p.normal) < 1e-4f) ctx.Fail(o.P("normal"), "a normal must not be zero");
        p.normal = glm::normalize(p.normal);
    }
    o.Number("size", p.size, 0.05f, 20.0f);
    o.Finish();
    return p;
}

// Formats a number for messages with four significant digits: 0.123456 gives 0.1235. From 10000 up
// it would switch to the exponent form, 12345.6 giving 1.235e+04, which is why the messages on
// lengths round to a whole number instead.
std::string Num(double d) {
    std::ostringstream s;
    s << std::setprecision(4) << d;
    return s.str();
}

// The points a spiral's helix generator will lay (the builder's generator uses the same
// formula), in level space.
std::vector<Vec3> SpiralPoints(const SpiralShape& s) {
    const Quat q = Math::Euler(s.euler);
    std::vector<Vec3> out;
    for (int k = 0; k < s.pointCount; ++k) {
        const float a = (s.startAngle + s.deltaAngle * static_cast<float>(k)) * Math::Deg2Rad;
        // The circle lies in the local xy plane and the points advance along z; q then turns the
        // whole helix. With radius 10, startAngle 0, deltaAngle 30 and heightFallOff 2, point k =
        // 3 is at 90 degrees and lands at (0, 10, 6) before the turn.
        const Vec3 local = Vec3(0.0f, 0.0f, static_cast<float>(k) * s.heightFallOff) + Vec3(std::cos(a), std::sin(a), 0.0f) * s.radius;
        out.push_back(s.origin + q * local);
    }
    return out;
}

// Takes the loop as an ellipse with half axes radius and radius * stretch, and uses Ramanujan's
// approximation for its perimeter. The two lead-ins and the size of the side shift are added. With
// radius 10, stretch 1, leadIn 5 and sideShift -6 that is 62.8 + 10 + 6 = 78.8.
float LoopLength(const LoopShape& l) {
    const float b = l.radius, a = l.radius * l.stretch;
    return Math::PI * (3.0f * (a + b) - std::sqrt((3.0f * a + b) * (a + 3.0f * b))) + 2.0f * l.leadIn + std::fabs(l.sideShift);
}

// Gives the line that the length and shape checks measure. A spiral's is computed and the other
// kinds' is taken from the file. A loop has no points in either sense and gives an empty list, so
// callers must handle it apart.
std::vector<Vec3> AuthoredLine(const PieceData& p) {
    std::vector<Vec3> out;
    if (p.kind == PieceKind::Spiral) return SpiralPoints(p.spiral);
    for (const LevelPoint& lp : p.points) out.push_back(lp.position);
    return out;
}

// Length along the points; the spline through them is about as long.
float PieceLength(const PieceData& p) {
    if (p.kind == PieceKind::Loop) return LoopLength(p.loop);
    const std::vector<Vec3> pts = AuthoredLine(p);
    float length = 0.0f;
    for (size_t i = 1; i < pts.size(); ++i) length += glm::distance(pts[i], pts[i - 1]);
    // The closing leg counts only from three points up; with two it would be the same leg a second
    // time.
    if (p.closed && pts.size() > 2) length += glm::distance(pts.back(), pts.front());
    return length;
}

// As the builder counts them: given, or one per ~8 m.
long EffectiveSegments(const PieceData& p, float length) {
    if (p.segments > 0) return p.segments;
    // A length of 100 m gives 12.5, rounded to 13 segments. A piece of 3 m would round to 0, so
    // the count is held at 1 or more.
    return std::max(1L, std::lround(length / 8.0f));
}

// Declared ahead because CheckPieceShape hands over to it at both of its exits.
void CheckPieceSize(const PieceData& p, const std::string& path, const std::string& where, const Ctx& ctx);

// Refuses the shapes a car cannot drive: points on top of each other, a closed spline of two
// points, legs that turn back on themselves, and pieces too long or too finely cut to build.
void CheckPieceShape(const PieceData& p, const std::string& path, const Ctx& ctx) {
    // The points of a loop or a spiral are not in the file, so an error there names the shape
    // object, as in pieces[3].spiral, rather than a point the author could not find.
    const bool authored = p.kind != PieceKind::Loop && p.kind != PieceKind::Spiral;
    const std::string where = authored ? Join(path, "points") : Join(path, p.kind == PieceKind::Loop ? "loop" : "spiral");
    const std::vector<Vec3> pts = AuthoredLine(p);
    if (p.closed && pts.size() < 3 && p.kind != PieceKind::Loop)
        ctx.Fail(Join(path, "closed"), "a closed spline needs at least 3 points, got " + std::to_string(pts.size()));
    for (const Vec3& q : pts)
        if (std::fabs(q.x) > kExtent || std::fabs(q.y) > kExtent || std::fabs(q.z) > kExtent)
            ctx.Fail(where, "reaches beyond the world (" + Num(kExtent) + " m from the centre)");
    const size_t n = pts.size();
    if (n < 2) return CheckPieceSize(p, path, where, ctx);  // a loop: its shape's ranges keep it sound
    // A closed line has one leg more, from the last point back to the first. With 4 points the
    // legs are 0-1, 1-2, 2-3 and 3-0, and the modulo below brings index 4 back to 0.
    const size_t legs = p.closed ? n : n - 1;
    auto at = [&](size_t i) { return authored ? Index(where, i % n) : where; };
    for (size_t i = 0; i < legs; ++i) {
        const float d = glm::distance(pts[(i + 1) % n], pts[i]);
        if (d < LevelLimits::minPointSpacing)
            ctx.Fail(at(i + 1), "lies " + Num(d) + " m from the point before it (points must be at least " +
                                    Num(LevelLimits::minPointSpacing) + " m apart)");
    }
    // Cosines are compared instead of angles. The cosine falls as the turn grows, from 1 for
    // straight on through 0 for a right angle to -1 for a full reversal, so a value below cosMax
    // is too sharp a turn.
    const float cosMax = std::cos(LevelLimits::maxTurnDegrees * Math::Deg2Rad);
    // The ends of an open line are not corners: 5 points have 3, at 1, 2 and 3. A closed line has
    // one at each point, and the last, i = n, wraps round to point 0.
    const size_t corners = p.closed ? n : n - 2;
    for (size_t k = 0; k < corners; ++k) {
        const size_t i = k + 1;
        const Vec3 a = pts[i % n] - pts[(i - 1) % n];
        const Vec3 b = pts[(i + 1) % n] - pts[i % n];
        // Divides by both leg lengths, so this pass has to come after the spacing check above,
        // which refuses points lying on each other.
        const float c = glm::dot(a, b) / (glm::length(a) * glm::length(b));
        // Rounding can push c slightly below -1, where acos gives NaN, so it is clamped for the
        // message. No upper clamp is needed, as c is below cosMax here.
        if (c < cosMax)
            ctx.Fail(at(i), "the spline turns back on itself here (" + Num(std::acos(std::max(-1.0f, c)) * Math::Rad2Deg) +
                                " degrees, at most " + Num(LevelLimits::maxTurnDegrees) + ")");
    }
    CheckPieceSize(p, path, where, ctx);
}

// Bounds the cost of building one piece. Length is tested first because the segment count is
// derived from it when the file gives none. A road 100 m long counts 13 segments of 208 triangles,
// 2704 in all.
void CheckPieceSize(const PieceData& p, const std::string& path, const std::string& where, const Ctx& ctx) {
    const float length = PieceLength(p);
    if (length > LevelLimits::maxPieceLength)
        ctx.Fail(where, "the piece is too long (" + std::to_string(std::lround(length)) + " m, at most " +
                            std::to_string(std::lround(LevelLimits::maxPieceLength)) + " m)");
    const long segments = EffectiveSegments(p, length);
    const size_t triangles = static_cast<size_t>(segments) * LevelLimits::TrianglesPerSegment(p.kind);
    if (triangles > LevelLimits::maxTrianglesPerPiece)
        ctx.Fail(Join(path, "segments"), "the piece would have " + std::to_string(triangles) + " triangles (" +
                                             std::to_string(segments) + " segments, at most " +
                                             std::to_string(LevelLimits::maxTrianglesPerPiece) + " triangles)");
    // A count from the file was already held to this limit when it was read, so this catches
    // counts derived from the length.
    if (segments > LevelLimits::maxSegmentsPerPiece)
        ctx.Fail(Join(path, "segments"), "too many mesh segments (" + std::to_string(segments) + ", at most " +
                                             std::to_string(LevelLimits::maxSegmentsPerPiece) + ")");
    // Applies only to a count given in the file: 0 means the count is derived, at about 8 m a
    // segment, and must not reach the division.
    if (p.segments > 0 && length / static_cast<float>(p.segments) < LevelLimits::minSegmentLength)
        ctx.Fail(Join(path, "segments"), std::to_string(p.segments) + " segments over " + Num(length) +
                                             " m are shorter than " + Num(LevelLimits::minSegmentLength) + " m each");
}

// Reads the kind first, since it decides which shape the piece must have and which controller
// settings it may carry. The fields are checked one by one, and the shape as a whole comes last,
// when everything it depends on is known.
PieceData ReadPiece(const json& j, const std::string& path, const Ctx& ctx) {
    Obj o(j, path, ctx);
    PieceData p;
    p.name = ReadString(o.Req("name"), o.P("name"), ctx);
    std::string kind = ReadString(o.Req("kind"), o.P("kind"), ctx);
    if (!PieceKindFromName(kind, p.kind))
        ctx.Fail(o.P("kind"), "unknown piece kind \"" + kind + "\" (road, walled_road, tube, loop, spiral, metal, rainbow, gutter, dot_track)");
    const bool generated = p.kind == PieceKind::Loop || p.kind == PieceKind::Spiral;
    if (generated) {
        // Has() does not mark a field as read, so Finish() would refuse it anyway as unknown.
        // Testing here gives a message that says what to write instead; the tests for loop and
        // spiral below work the same way.
        if (o.Has("points")) ctx.Fail(o.P("points"), "a " + kind + " makes its own points; give its shape instead");
    } else {
        const json& pts = o.Req("points");
        if (!pts.is_array()) ctx.Fail(o.P("points"), "expected a list of points, got " + TypeName(pts));
        // Checked before the loop, so an oversized list is refused without reading its points.
        if (pts.size() > LevelLimits::maxListEntries)
            ctx.Fail(o.P("points"), "too many points (" + std::to_string(pts.size()) + ", at most " + std::to_string(LevelLimits::maxListEntries) + ")");
        for (size_t i = 0; i < pts.size(); ++i) p.points.push_back(ReadPoint(pts[i], Index(o.P("points"), i), ctx));
        if (p.points.size() < 2)
            ctx.Fail(o.P("points"), "a spline needs at least 2 points, got " + std::to_string(p.points.size()));
    }
    if (p.kind == PieceKind::Loop) {
        Obj s(o.Req("loop"), o.P("loop"), ctx);
        p.loop.entry = s.Vec3Req("entry");
        s.Number("yaw", p.loop.yaw, -720, 720);
        s.Number("radius", p.loop.radius, 4, 60);
        s.Number("sideShift", p.loop.sideShift, -60, 60);
        s.Number("leadIn", p.loop.leadIn, 2, 100);
        s.Number("stretch", p.loop.stretch, 1, 3);
        s.Finish();
    } else if (o.Has("loop")) {
        ctx.Fail(o.P("loop"), "only a loop piece takes a loop shape");
    }
    if (p.kind == PieceKind::Spiral) {
        Obj s(o.Req("spiral"), o.P("spiral"), ctx);
        p.spiral.origin = s.Vec3Req("origin");
        s.Vec3Opt("euler", p.spiral.euler);
        s.Number("radius", p.spiral.radius, 3, 60);
        s.Number("heightFallOff", p.spiral.heightFallOff, 0.5f, 60);
        s.Number("startAngle", p.spiral.startAngle, -720, 720);
        s.Number("deltaAngle", p.spiral.deltaAngle, -90, 90);
        s.Int("pointCount", p.spiral.pointCount, 2, 200);
        s.Finish();
    } else if (o.Has("spiral")) {
        ctx.Fail(o.P("spiral"), "only a spiral piece takes a spiral shape");
    }
    o.Bool("closed", p.closed);
    o.Number("width", p.width, 1.5f, 40);
    o.Int("segments", p.segments, 0, LevelLimits::maxSegmentsPerPiece);
    o.Bool("pillars", p.pillars);
    // The default depends on the kind, so it is set just before the optional field that may
    // override it. Swapping these two lines would throw the file's choice away.
    p.followPath = generated || p.kind == PieceKind::Tube;
    o.Bool("followPath", p.followPath);
    // The controller object is walked directly rather than through an Obj: the schema already
    // refuses unknown keys, and does so with the kind's name in the message.
    if (const json* c = o.Opt("controller")) {
        const std::string cpath = o.P("controller");
        if (!c->is_object()) ctx.Fail(cpath, "expected an object, got " + TypeName(*c));
        const auto& schema = ControllerSchema(p.kind);
        for (auto it = c->begin(); it != c->end(); ++it) {
            auto s = schema.find(it.key());
            if (s == schema.end()) ctx.Fail(Join(cpath, it.key()), "not a setting of a " + kind + " piece");
            p.controller[it.key()] = ReadControl(it.value(), s->second, Join(cpath, it.key()), ctx);
        }
    }
    o.Finish();
    // Comes after Finish(), so a misspelt field is reported as such and not as an odd shape caused
    // by the default that took its place.
    CheckPieceShape(p, path, ctx);
    return p;
}

// Reads a list into a vector, calling read with each entry and its indexed path. The upper limit
// is tested before any entry is read. An optional list that is missing returns empty before
// minCount is looked at, so the minimum binds only a list that is present.
template <class T, class F>
std::vector<T> ReadList(Obj& o, const char* key, bool required, size_t minCount, F read,
                        size_t maxCount = LevelLimits::maxListEntries) {
    std::vector<T> out;
    const json* v = required ? &o.Req(key) : o.Opt(key);
    if (!v) return out;
    if (!v->is_array()) o.ctx.Fail(o.P(key), "expected a list, got " + TypeName(*v));
    CheckListSize(*v, o.P(key), o.ctx, maxCount);
    for (size_t i = 0; i < v->size(); ++i) out.push_back(read((*v)[i], Index(o.P(key), i)));
    if (out.size() < minCount) o.ctx.Fail(o.P(key), "needs at least " + std::to_string(minCount) + " entries, got " + std::to_string(out.size()));
    return out;
}

// Fills L in place and throws at the first problem, leaving it half filled, so Parse passes it a
// scratch level. Each block closes its own object with Finish(), which reports a misspelt field
// under the section it stands in.
void ReadLevel(const json& root, LevelData& L, const Ctx& ctx) {
    Obj o(root, "", ctx);
    L.name = ReadString(o.Req("name"), "name", ctx);
    L.parTime = o.NumberReq("parTime", 10, 600);
    L.resetCount = ReadInt(o.Req("resetCount"), "resetCount", ctx, 0, 99);
    L.rewardDiamond = ReadInt(o.Req("rewardDiamond"), "rewardDiamond", ctx, 0, 100000);

    {
        Obj e(o.Req("environment"), "environment", ctx);
        std::string type = ReadString(e.Req("type"), e.P("type"), ctx);
        if (type != "sea" && type != "sky") ctx.Fail(e.P("type"), "expected \"sea\" or \"sky\", got \"" + type + "\"");
        L.environment.sky = type == "sky";
        e.Number("seaLevel", L.environment.seaLevel);
        e.ColorOpt("seaColor", L.environment.seaColor);
        e.ColorOpt("skyTop", L.environment.skyTop);
        e.ColorOpt("skyHorizon", L.environment.skyHorizon);
        e.Number("fogDensity", L.environment.fogDensity, 0, 1);
        e.Finish();
    }
    {
        Obj s(o.Req("sun"), "sun", ctx);
        L.sun.euler = s.Vec3Req("euler");
        s.ColorOpt("color", L.sun.color);
        s.Number("intensity", L.sun.intensity, 0, 10);
        s.Finish();
    }
    {
        Obj s(o.Req("start"), "start", ctx);
        L.start.position = s.Vec3Req("position");
        s.Number("yaw", L.start.yaw, -720, 720);
        if (const json* v = s.Opt("size")) L.start.size = ReadVec<2>(*v, s.P("size"), ctx);
        if (L.start.size.x < 10 || L.start.size.y < 10) ctx.Fail(s.P("size"), "a start platform must be at least 10 by 10");
        s.ColorOpt("colorA", L.start.colorA);
        s.ColorOpt("colorB", L.start.colorB);
        s.ColorOpt("arrowColorA", L.start.arrowColorA);
        s.ColorOpt("arrowColorB", L.start.arrowColorB);
        Obj sp(s.Req("spawn"), s.P("spawn"), ctx);
        SpawnData& d = L.start.spawn;
        d.position = sp.Vec3Req("position");
        sp.Number("yaw", d.yaw, -720, 720);
        sp.Number("characterSpacing", d.characterSpacing, 0.5f, 10);
        d.carBackOffset = sp.NumberReq("carBackOffset", -50, 50);
        d.carPlaceRadius = sp.NumberReq("carPlaceRadius", 1, 100);
        d.carSpacingAngle = sp.NumberReq("carSpacingAngle", 0, 60);
        sp.Finish();
        s.Finish();
    }
    {
        Obj f(o.Req("finish"), "finish", ctx);
        L.finish.position = f.Vec3Req("position");
        f.Number("radius", L.finish.radius, 6, 60);
        f.ColorOpt("colorA", L.finish.colorA);
        f.ColorOpt("colorB", L.finish.colorB);
        L.finish.volume = ReadBox(f.Req("volume"), f.P("volume"), ctx);
        f.Finish();
    }
    L.pieces = ReadList<PieceData>(
        o, "pieces", true, 1, [&](const json& j, const std::string& p) { return ReadPiece(j, p, ctx); }, LevelLimits::maxPieces);
    {
        // Pieces that each keep within their own limits can still add up to too much, so the sums
        // have limits too. They use the same length and segment rules as the check of a single
        // piece: one with no segment count adds its derived count, not 0.
        float length = 0.0f;
        long segments = 0;
        size_t triangles = 0;
        for (const PieceData& p : L.pieces) {
            const float l = PieceLength(p);
            length += l;
            segments += EffectiveSegments(p, l);
            triangles += static_cast<size_t>(EffectiveSegments(p, l)) * LevelLimits::TrianglesPerSegment(p.kind);
        }
        if (triangles > LevelLimits::maxTrianglesTotal)
            ctx.Fail("pieces", "the track would have " + std::to_string(triangles) + " triangles (at most " +
                                   std::to_string(LevelLimits::maxTrianglesTotal) + ")");
        if (length > LevelLimits::maxTotalLength) {
            std::ostringstream m;
            m << "the track is too long (" << std::lround(length) << " m, at most " << LevelLimits::maxTotalLength << " m)";
            ctx.Fail("pieces", m.str());
        }
        if (segments > LevelLimits::maxSegmentsTotal)
            ctx.Fail("pieces", "too many mesh segments in all (" + std::to_string(segments) + ", at most " +
                                   std::to_string(LevelLimits::maxSegmentsTotal) + ")");
    }
    {
        std::set<std::string> names;
        // insert reports false for a name already in the set, so the error points at the later of
        // the two pieces. Devices refer to pieces by name, which works only if a name means one
        // piece.
        for (size_t i = 0; i < L.pieces.size(); ++i)
            if (!names.insert(L.pieces[i].name).second) ctx.Fail(Index("pieces", i) + ".name", "repeats the name \"" + L.pieces[i].name + "\"");
    }
    // The list itself must be there but may be empty, so a level without checkpoints has to say so
    // with [].
    L.checkpoints = ReadList<BoxVolume>(o, "checkpoints", true, 0, [&](const json& j, const std::string& p) { return ReadBox(j, p, ctx); });
    L.falloutPlanes = ReadList<BoxVolume>(o, "falloutPlanes", false, 0, [&](const json& j, const std::string& p) { return ReadBox(j, p, ctx); });
    L.cameraVolumes = ReadList<CameraVolumeData>(o, "cameraVolumes", false, 0,
                                                 [&](const json& j, const std::string& p) { return ReadCameraVolume(j, p, ctx); });
    L.slowdownVolumes = ReadList<SlowdownVolumeData>(o, "slowdownVolumes", false, 0,
                                                     [&](const json& j, const std::string& p) { return ReadSlowdownVolume(j, p, ctx); });
    // Needs both the environment and the fall-out planes, so it stands after the later of the two.
    // A sea level may leave the planes out.
    if (L.environment.sky && L.falloutPlanes.empty()) ctx.Fail("falloutPlanes", "a sky level needs at least one fall-out plane");
    L.introShots = ReadList<IntroShot>(o, "introShots", true, 1, [&](const json& j, const std::string& p) {
        Obj s(j, p, ctx);
        IntroShot shot;
        shot.position = s.Vec3Req("position");
        shot.lookAt = s.Vec3Req("lookAt");
        s.Number("duration", shot.duration, 0.1f, 30);
        s.Finish();
        return shot;
    });
    // At least two points are needed to make one leg. The spacing is checked afterwards, when each
    // point's neighbour is known.
    L.drivingLine = ReadList<DrivingPoint>(o, "drivingLine", true, 2, [&](const json& j, const std::string& p) {
        Obj s(j, p, ctx);
        DrivingPoint d;
        d.position = s.Vec3Req("position");
        d.speed = s.NumberReq("speed", 5, 400);
        s.Finish();
        return d;
    });
    // The autopilot steers along each leg of the line: a leg of no length has no direction.
    for (size_t i = 1; i < L.drivingLine.size(); ++i)
        if (glm::distance(L.drivingLine[i].position, L.drivingLine[i - 1].position) < LevelLimits::minDrivingPointSpacing)
            ctx.Fail(Index("drivingLine", i) + ".position", "lies on the point before it (points must be at least " +
                                                                Num(LevelLimits::minDrivingPointSpacing) + " m apart)");
    // The names are gathered from the finished pieces so that a launcher's againstPiece can be
    // checked against them. That is why devices are read after the pieces, wherever they stand in
    // the file.
    if (const json* devices = o.Opt("devices")) {
        std::set<std::string> names;
        for (const PieceData& p : L.pieces) names.insert(p.name);
        ReadLevelDevices(*devices, "devices", ctx, names, L.devices);
    }
    // Must stay behind the last read of a top-level field: a field asked for after it would
    // already have been refused as unknown.
    o.Finish();
}

}  // namespace

// Gives the weight of one segment for the triangle limits, for a single piece and for the whole
// track: a tube of 100 segments counts 73600. A kind not listed gets 832, more than the listed
// ones, so it is counted high rather than low. These figures need to follow the meshes the builder
// makes.
size_t LevelLimits::TrianglesPerSegment(PieceKind kind) {
    switch (kind) {
        case PieceKind::Road: return 208;
        case PieceKind::WalledRoad: return 192;
        case PieceKind::Tube: return 736;
        case PieceKind::Loop:
        case PieceKind::Spiral:
        case PieceKind::Metal:
        case PieceKind::Rainbow: return 240;
        case PieceKind::Gutter: return 512;
        case PieceKind::DotTrack: return 432;
    }
    return 832;
}

// On success out is replaced and error is left alone; on failure error is set and out keeps what
// it had. Only LevelError is caught, so other exceptions, such as running out of memory, pass to
// the caller. The level's number is not set here, as the text does not hold it.
bool LevelLoader::Parse(const std::string& text, const std::string& file, LevelData& out, std::string& error) {
    Ctx ctx{file};
    try {
        // Parse can be called with text that did not come through LoadFile, so the size is tested
        // here too, before any parsing. The empty path shows as "(top level)" in the message.
        if (text.size() > maxFileBytes) ctx.Fail("", "file too large (" + std::to_string(text.size()) + " bytes)");
        json root;
        JsonTextError bad;
        JsonTextOptions limits;
        limits.maxBytes = maxFileBytes;
        limits.maxDepth = maxDepth;
        if (!ParseJsonText(text, root, bad, limits)) ctx.Fail(bad.path, bad.problem);
        LevelData level;
        level.file = file;
        ReadLevel(root, level, ctx);
        // The level is moved out only once everything has passed, so a caller never sees a
        // half-read one.
        out = std::move(level);
        return true;
    } catch (const LevelError& e) {
        error = e.message;
        return false;
    }
}

// The limit is handed to the read itself, so an oversized file is turned down there. The two
// messages are built by hand in the form Ctx::Fail uses, so that all errors of a level read alike.
bool LevelLoader::LoadFile(const std::string& path, LevelData& out, std::string& error) {
    std::string text;
    std::uintmax_t size = 0;
    switch (ReadBoundedFile(path, maxFileBytes, text, &size)) {
    case BoundedFileRead::ok:
        return Parse(text, path, out, error);
    case BoundedFileRead::tooLarge:
        error = path + ": (top level): file too large (" + std::to_string(size) + " bytes)";
        return false;
    default:
        error = path + ": (top level): cannot read the file";
        return false;
    }
}

// Lists the files named with two digits and .json, together with their number. If the folder
// cannot be opened the loop has nothing to walk and the result is empty; error, which may be null,
// is written only in that kind of case, so the caller should clear it first.
std::vector<std::pair<int, std::string>> LevelLoader::ListFolder(const std::string& folder, std::string* error) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        // Two digits and the five characters of .json make 7, so "03.json" passes while "3.json"
        // and "03b.json" are passed over. The casts are needed because isdigit is undefined for
        // negative char values. This test is also what lets stoi below run without a failure.
        if (name.size() == 7 && std::isdigit(static_cast<unsigned char>(name[0])) &&
            std::isdigit(static_cast<unsigned char>(name[1])) && name.substr(2) == ".json")
            files.push_back(e.path());
    }
    if (ec && error) *error = folder + ": cannot list the level folder";
    // Directory order is unspecified. The names are equally long with leading zeros, so sorting
    // them as text also sorts them by number.
    std::sort(files.begin(), files.end());
    std::vector<std::pair<int, std::string>> out;
    // The file's number is the track's number, whatever happens to the files around it.
    for (const auto& f : files) out.emplace_back(std::stoi(f.filename().string().substr(0, 2)), f.string());
    return out;
}

// One bad file does not stop the others. With 01, 02 and 03 present and 02 refused, levels holds
// numbers 1 and 3 and rejected holds 2, so a track should be found by its number and not by its
// place in levels.
LevelLoader::FolderResult LevelLoader::LoadFolder(const std::string& folder) {
    FolderResult r;
    std::string listError;
    for (const auto& [number, path] : ListFolder(folder, &listError)) {
        LevelData level;
        std::string error;
        // A rejected file is the caller's to report (once), with the others it collects.
        if (LoadFile(path, level, error)) {
            // Set after loading, because Parse replaces the whole level and would wipe a number
            // given before.
            level.number = number;
            r.levels.push_back(std::move(level));
        } else {
            r.errors.push_back(error);
            r.rejected[number] = error;
        }
    }
    // A failure to list the folder goes in front of the errors of single files, since it may
    // explain why levels are absent.
    if (!listError.empty()) r.errors.insert(r.errors.begin(), listError);
    return r;
}

}  // namespace vantor
