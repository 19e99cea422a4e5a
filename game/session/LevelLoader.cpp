#include "game/session/LevelLoader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "game/session/LevelDevicesReader.h"
#include "game/session/LevelJsonRead.h"

namespace vantor {

using nlohmann::json;

namespace {

using namespace levelread;

// Controller fields each piece kind accepts, with their types.
enum class CType { Bool, Number, Int, Color, Vec2, Vec4, Word, Colors };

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
        case CType::Colors: {
            if (!v.is_array() || v.empty()) ctx.Fail(path, "expected a non-empty list of colours");
            std::vector<Color> out;
            for (size_t i = 0; i < v.size(); ++i) out.push_back(ReadColor(v[i], Index(path, i), ctx));
            return out;
        }
    }
    return false;
}

BoxVolume ReadBoxFields(Obj& o, const Ctx& ctx) {
    BoxVolume b;
    b.position = o.Vec3Req("position");
    o.Number("yaw", b.yaw, -720, 720);
    b.size = ReadVec<3>(o.Req("size"), o.P("size"), ctx);
    if (b.size.x <= 0 || b.size.y <= 0 || b.size.z <= 0) ctx.Fail(o.P("size"), "every size must be above 0");
    return b;
}

BoxVolume ReadBox(const json& j, const std::string& path, const Ctx& ctx) {
    Obj o(j, path, ctx);
    BoxVolume b = ReadBoxFields(o, ctx);
    o.Finish();
    return b;
}

CameraVolumeData ReadCameraVolume(const json& j, const std::string& path, const Ctx& ctx) {
    Obj o(j, path, ctx);
    CameraVolumeData v;
    v.kind = ReadString(o.Req("kind"), o.P("kind"), ctx);
    if (v.kind != "groundedNormal") ctx.Fail(o.P("kind"), "unknown camera volume kind \"" + v.kind + "\" (groundedNormal)");
    v.box = ReadBoxFields(o, ctx);
    o.Bool("active", v.active);
    o.Bool("restoreOnExit", v.restoreOnExit);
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
        if (glm::length(p.normal) < 1e-4f) ctx.Fail(o.P("normal"), "a normal must not be zero");
        p.normal = glm::normalize(p.normal);
    }
    o.Number("size", p.size, 0.05f, 20.0f);
    o.Finish();
    return p;
}

PieceData ReadPiece(const json& j, const std::string& path, const Ctx& ctx) {
    Obj o(j, path, ctx);
    PieceData p;
    p.name = ReadString(o.Req("name"), o.P("name"), ctx);
    std::string kind = ReadString(o.Req("kind"), o.P("kind"), ctx);
    if (!PieceKindFromName(kind, p.kind))
        ctx.Fail(o.P("kind"), "unknown piece kind \"" + kind + "\" (road, walled_road, tube, loop, spiral, metal, rainbow, gutter, dot_track)");
    const bool generated = p.kind == PieceKind::Loop || p.kind == PieceKind::Spiral;
    if (generated) {
        if (o.Has("points")) ctx.Fail(o.P("points"), "a " + kind + " makes its own points; give its shape instead");
    } else {
        const json& pts = o.Req("points");
        if (!pts.is_array()) ctx.Fail(o.P("points"), "expected a list of points, got " + TypeName(pts));
        for (size_t i = 0; i < pts.size(); ++i) p.points.push_back(ReadPoint(pts[i], Index(o.P("points"), i), ctx));
        if (p.points.size() < 2)
            ctx.Fail(o.P("points"), "a spline needs at least 2 points, got " + std::to_string(p.points.size()));
        for (size_t i = 1; i < p.points.size(); ++i)
            if (glm::distance(p.points[i].position, p.points[i - 1].position) < 0.01f)
                ctx.Fail(Index(o.P("points"), i), "repeats the point before it");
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
    o.Int("segments", p.segments, 0, 2000);
    o.Bool("pillars", p.pillars);
    p.followPath = generated || p.kind == PieceKind::Tube;
    o.Bool("followPath", p.followPath);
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
    return p;
}

template <class T, class F>
std::vector<T> ReadList(Obj& o, const char* key, bool required, size_t minCount, F read) {
    std::vector<T> out;
    const json* v = required ? &o.Req(key) : o.Opt(key);
    if (!v) return out;
    if (!v->is_array()) o.ctx.Fail(o.P(key), "expected a list, got " + TypeName(*v));
    for (size_t i = 0; i < v->size(); ++i) out.push_back(read((*v)[i], Index(o.P(key), i)));
    if (out.size() < minCount) o.ctx.Fail(o.P(key), "needs at least " + std::to_string(minCount) + " entries, got " + std::to_string(out.size()));
    return out;
}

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
    L.pieces = ReadList<PieceData>(o, "pieces", true, 1, [&](const json& j, const std::string& p) { return ReadPiece(j, p, ctx); });
    {
        std::set<std::string> names;
        for (size_t i = 0; i < L.pieces.size(); ++i)
            if (!names.insert(L.pieces[i].name).second) ctx.Fail(Index("pieces", i) + ".name", "repeats the name \"" + L.pieces[i].name + "\"");
    }
    L.checkpoints = ReadList<BoxVolume>(o, "checkpoints", true, 0, [&](const json& j, const std::string& p) { return ReadBox(j, p, ctx); });
    L.falloutPlanes = ReadList<BoxVolume>(o, "falloutPlanes", false, 0, [&](const json& j, const std::string& p) { return ReadBox(j, p, ctx); });
    L.cameraVolumes = ReadList<CameraVolumeData>(o, "cameraVolumes", false, 0,
                                                 [&](const json& j, const std::string& p) { return ReadCameraVolume(j, p, ctx); });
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
    L.drivingLine = ReadList<DrivingPoint>(o, "drivingLine", true, 2, [&](const json& j, const std::string& p) {
        Obj s(j, p, ctx);
        DrivingPoint d;
        d.position = s.Vec3Req("position");
        d.speed = s.NumberReq("speed", 5, 400);
        s.Finish();
        return d;
    });
    if (const json* devices = o.Opt("devices")) {
        std::set<std::string> names;
        for (const PieceData& p : L.pieces) names.insert(p.name);
        ReadLevelDevices(*devices, "devices", ctx, names, L.devices);
    }
    o.Finish();
}

}  // namespace

bool LevelLoader::Parse(const std::string& text, const std::string& file, LevelData& out, std::string& error) {
    Ctx ctx{file};
    try {
        if (text.size() > maxFileBytes) ctx.Fail("", "file too large (" + std::to_string(text.size()) + " bytes)");
        if (JsonNestingDepth(text) > maxDepth) ctx.Fail("", "nested too deeply");
        json root = json::parse(text, nullptr, false);
        if (root.is_discarded()) ctx.Fail("", "not valid JSON");
        LevelData level;
        level.file = file;
        ReadLevel(root, level, ctx);
        out = std::move(level);
        return true;
    } catch (const LevelError& e) {
        error = e.message;
        return false;
    }
}

bool LevelLoader::LoadFile(const std::string& path, LevelData& out, std::string& error) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = path + ": (top level): cannot read the file";
        return false;
    }
    if (size > maxFileBytes) {
        error = path + ": (top level): file too large (" + std::to_string(size) + " bytes)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": (top level): cannot read the file";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), path, out, error);
}

LevelLoader::FolderResult LevelLoader::LoadFolder(const std::string& folder) {
    FolderResult r;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() == 7 && std::isdigit(static_cast<unsigned char>(name[0])) &&
            std::isdigit(static_cast<unsigned char>(name[1])) && name.substr(2) == ".json")
            files.push_back(e.path());
    }
    if (ec) r.errors.push_back(folder + ": cannot list the level folder");
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        LevelData level;
        std::string error;
        // The file's number is the track's number, whatever happens to the files around it.
        const int number = std::stoi(f.filename().string().substr(0, 2));
        if (LoadFile(f.string(), level, error)) {
            level.number = number;
            r.levels.push_back(std::move(level));
        } else {
            Log::Error("Level rejected: " + error);
            r.errors.push_back(error);
            r.rejected[number] = error;
        }
    }
    return r;
}

}  // namespace vantor
