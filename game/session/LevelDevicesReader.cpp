/*
 * Reads the four device lists of a level into LevelDevices, filling in defaults and refusing bad
 * values. ReadLevelDevices opens the section, and ReadEach walks one list at a time and hands each
 * entry with its path to a lambda that builds one record and appends it. The helpers turn names
 * into the numbers the records store and check curves and sizes. The first bad value throws
 * through ctx.Fail, so nothing after it is read.
 */
#include "game/session/LevelDevicesReader.h"

#include "game/session/LevelJsonRead.h"

namespace vantor {

using namespace levelread;

namespace {

// A curve comes in two forms: a name, kept in shape, or a list of keys, for which shape is emptied
// so that a user of the curve can tell the two apart. Keys such as [[0, 0], [0.5, 0.8], [1, 1]]
// pass, since they rise from time 0 to time 1.
CurveData ReadCurve(const json& v, const std::string& path, const Ctx& ctx) {
    CurveData c;
    if (v.is_string()) {
        c.shape = v.get<std::string>();
        if (c.shape != "linear" && c.shape != "ease_in_out" && c.shape != "ease_in" && c.shape != "ease_out")
            ctx.Fail(path, "expected linear, ease_in_out, ease_in, ease_out or a list of [time, value] keys, got \"" + c.shape + "\"");
        return c;
    }
    // Fail does not return, so past this line there are at least two keys and front() and back()
    // below have something to read.
    if (!v.is_array() || v.size() < 2) ctx.Fail(path, "expected a curve name or a list of at least 2 [time, value] keys");
    CheckListSize(v, path, ctx);
    // CurveData starts out as ease_in_out; left in place, that name would hide the keys.
    c.shape.clear();
    for (size_t i = 0; i < v.size(); ++i) {
        Vec2 k = ReadVec<2>(v[i], Index(path, i), ctx);
        if (k.x < 0.0f || k.x > 1.0f) ctx.Fail(Index(path, i), "a key's time must be in 0..1");
        // Equal times are refused as well as falling ones: times 0, 0.5, 0.5 fail at entry 2. No
        // two neighbouring keys are then 0 apart, which matters to code that divides by the gap.
        if (!c.keys.empty() && k.x <= c.keys.back().x) ctx.Fail(Index(path, i), "key times must rise");
        c.keys.push_back(k);
    }
    // The exact comparison is sound here because 0 and 1 have exact float values; a last key at
    // 0.999 is refused.
    if (c.keys.front().x != 0.0f || c.keys.back().x != 1.0f) ctx.Fail(path, "the keys must run from time 0 to time 1");
    return c;
}

// The fallback doubles as the result: it is overwritten when the field is there and returned as it
// came when it is not. Only a size from the file is checked.
Vec3 ReadSize(Obj& o, const char* key, Vec3 fallback) {
    if (const json* v = o.Opt(key)) {
        fallback = ReadVec<3>(*v, o.P(key), o.ctx);
        if (fallback.x <= 0 || fallback.y <= 0 || fallback.z <= 0) o.ctx.Fail(o.P(key), "every size must be above 0");
    }
    return fallback;
}

// A missing list is no error and leaves its vector empty. The path given to read carries the
// index, so a fault in the third pad is reported under devices.boosters[2].
template <class F>
void ReadEach(Obj& o, const char* key, F read) {
    const json* v = o.Opt(key);
    if (!v) return;
    if (!v->is_array()) o.ctx.Fail(o.P(key), "expected a list, got " + TypeName(*v));
    CheckListSize(*v, o.P(key), o.ctx);
    for (size_t i = 0; i < v->size(); ++i) read((*v)[i], Index(o.P(key), i));
}

// Returns the place of the text in names, and callers store that number as a mode. The order of
// the names is therefore part of the meaning: with none, pitch, yaw, roll the text "yaw" gives 2,
// and moving a name would change what existing files do.
int ReadChoice(const json& v, const std::string& path, const Ctx& ctx, std::initializer_list<const char*> names) {
    const std::string s = ReadString(v, path, ctx);
    int i = 0;
    std::string all;
    for (const char* n : names) {
        if (s == n) return i;
        all += (i ? ", " : "") + std::string(n);
        ++i;
    }
    ctx.Fail(path, "expected one of " + all + ", got \"" + s + "\"");
}

}  // namespace

// Entries are appended to out as they pass, so after a throw it may hold part of the section. The
// caller must drop it then, as LevelLoader::Parse does with its local level.
void ReadLevelDevices(const json& section, const std::string& path, const Ctx& ctx, const std::set<std::string>& pieceNames,
                      LevelDevices& out) {
    Obj o(section, path, ctx);
    ReadEach(o, "boosters", [&](const json& j, const std::string& p) {
        Obj b(j, p, ctx);
        BoosterData d;
        d.position = b.Vec3Req("position");
        b.Number("yaw", d.yaw, -720, 720);
        b.Number("pitch", d.pitch, -45, 45);
        if (const json* v = b.Opt("size")) {
            d.size = ReadVec<2>(*v, b.P("size"), ctx);
            if (d.size.x < 1 || d.size.y < 1) ctx.Fail(b.P("size"), "a booster pad must be at least 1 by 1");
        }
        b.Number("velocityMul", d.velocityMul, 0.5f, 2.0f);
        b.Int("forceCount", d.forceCount, -1, 60);
        b.ColorOpt("color", d.color);
        b.Finish();
        out.boosters.push_back(d);
    });
    ReadEach(o, "rotators", [&](const json& j, const std::string& p) {
        Obj r(j, p, ctx);
        RotatorData d;
        // "roll" is the first name, index 0, so the comparison gives true for it and false for
        // "yaw".
        d.roll = ReadChoice(r.Req("kind"), r.P("kind"), ctx, {"roll", "yaw"}) == 0;
        d.position = r.Vec3Req("position");
        r.Number("yaw", d.yaw, -720, 720);
        d.size = ReadSize(r, "size", d.size);
        r.Number("bonusForceMagnitude", d.bonusForceMagnitude, -10000, 10000);
        if (const json* v = r.Opt("forceMode"))
            d.forceMode = ReadChoice(*v, r.P("forceMode"), ctx, {"force", "acceleration", "impulse", "velocity_change"});
        r.Number("totalAngleRotate", d.totalAngleRotate, -3600, 3600);
        // The range runs through 0 to allow both directions, so 0 needs a check of its own.
        if (d.totalAngleRotate == 0.0f) ctx.Fail(r.P("totalAngleRotate"), "a rotator must turn (not 0)");
        if (const json* v = r.Opt("targetYaw")) {
            d.targetYaw = ReadNumber(*v, r.P("targetYaw"), ctx, -720, 720);
            // The flag tells a given heading of 0 from no heading at all, which targetYaw alone
            // cannot.
            d.targetYawSet = true;
        }
        if (const json* v = r.Opt("rotateCurve")) d.curve = ReadCurve(*v, r.P("rotateCurve"), ctx);
        r.ColorOpt("colorA", d.colorA);
        r.ColorOpt("colorB", d.colorB);
        r.Finish();
        out.rotators.push_back(d);
    });
    ReadEach(o, "launchers", [&](const json& j, const std::string& p) {
        Obj l(j, p, ctx);
        LauncherData d;
        d.position = l.Vec3Req("position");
        l.Number("yaw", d.yaw, -720, 720);
        d.size = ReadSize(l, "size", d.size);
        d.spinType = ReadChoice(l.Req("spinType"), l.P("spinType"), ctx, {"none", "pitch", "yaw", "roll"});
        if (const json* v = l.Opt("spinDirection"))
            d.spinDirection = ReadChoice(*v, l.P("spinDirection"), ctx, {"clockwise", "counter_clockwise"});
        l.Int("rotateTurnCount", d.rotateTurnCount, 0, 10);
        l.Number("spinTimeBias", d.spinTimeBias, -2, 2);
        l.Number("yawSpinBonusPitch", d.yawSpinBonusPitch, -90, 90);
        l.Number("maxPredictTime", d.maxPredictTime, 0.1f, 20);
        l.Number("gravityScale", d.gravityScale, 0.05f, 5);
        l.Bool("applySpringOnGrounded", d.applySpringOnGrounded);
        if (const json* v = l.Opt("rotateCurve")) d.curve = ReadCurve(*v, l.P("rotateCurve"), ctx);
        l.ColorOpt("colorA", d.colorA);
        l.ColorOpt("colorB", d.colorB);
        // The drop plane has its own Obj and so its own list of read fields. It needs its own
        // Finish() too: the launcher's only looks at the launcher's fields.
        Obj dp(l.Req("dropPlane"), l.P("dropPlane"), ctx);
        d.dropPlane.position = dp.Vec3Req("position");
        dp.Number("yaw", d.dropPlane.yaw, -720, 720);
        dp.Number("pitch", d.dropPlane.pitch, -60, 60);
        d.dropPlane.width = dp.NumberReq("width", 1, 200);
        d.dropPlane.height = dp.NumberReq("height", 1, 400);
        if (const json* v = dp.Opt("againstPiece")) {
            d.dropPlane.againstPiece = ReadString(*v, dp.P("againstPiece"), ctx);
            if (!pieceNames.count(d.dropPlane.againstPiece))
                ctx.Fail(dp.P("againstPiece"), "no piece is named \"" + d.dropPlane.againstPiece + "\"");
        }
        dp.Finish();
        l.Finish();
        out.launchers.push_back(d);
    });
    ReadEach(o, "decorations", [&](const json& j, const std::string& p) {
        Obj s(j, p, ctx);
        DecorationData d;
        const int kind = ReadChoice(s.Req("kind"), s.P("kind"), ctx, {"wind_turbine", "spinning_sign", "fan"});
        d.kind = kind == 0 ? "wind_turbine" : kind == 1 ? "spinning_sign" : "fan";
        d.position = s.Vec3Req("position");
        s.Number("yaw", d.yaw, -720, 720);
        s.Number("height", d.height, 1, 200);
        s.Number("size", d.size, 0.2f, 10);
        s.Number("speed", d.speed, -2000, 2000);
        s.ColorOpt("colorA", d.colorA);
        s.ColorOpt("colorB", d.colorB);
        s.Finish();
        out.decorations.push_back(d);
    });
    // Runs last because a list counts as known only once it was asked for. A misspelt "booster" is
    // refused here.
    o.Finish();
}

}  // namespace vantor
