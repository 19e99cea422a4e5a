#!/usr/bin/env python3
"""Lays out tracks 07-14 (the stunt-device levels) and writes content/levels/NN.json.

A level is a walk of a turtle: straights, arcs, kicker ramps with gaps, loops, spirals,
tubes, each laid as track pieces with the driving line (target speeds) the autopilot
holds, checkpoints, devices and dressing along the way. Run it from anywhere:

    python3 content/levels/tools/stunt_levels.py          # writes 07.json .. 14.json
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)


def r2(v):
    return round(v, 2)


class Track:
    def __init__(self, name, scheme, y=20.0):
        self.name = name
        self.s = scheme
        self.pos = [0.0, y, 28.0]
        self.yaw = 0.0
        self.pieces = []
        self.cur = None
        self.line = [([0.0, y + 0.5, 6.0], 60)]
        self.checkpoints = []
        self.devices = {"boosters": [], "rotators": [], "launchers": [], "decorations": []}
        # Boxes where the chase camera follows the road's normal (loops, corkscrews, tubes).
        self.camera_volumes = []
        # Slow-down zones (the run-in to the finish platform).
        self.slowdowns = []
        self.tube_from = None
        self.count = 0
        self.length = 0.0
        self.deco_side = 1

    # --- frame -------------------------------------------------------------------------
    def fwd(self, yaw=None):
        a = math.radians(self.yaw if yaw is None else yaw)
        return [math.sin(a), 0.0, math.cos(a)]

    def right(self):
        a = math.radians(self.yaw)
        return [math.cos(a), 0.0, -math.sin(a)]

    def at(self, d, side=0.0, dy=0.0):
        f, r = self.fwd(), self.right()
        return [self.pos[0] + f[0] * d + r[0] * side, self.pos[1] + dy, self.pos[2] + f[2] * d + r[2] * side]

    # --- pieces ------------------------------------------------------------------------
    def begin(self, kind, width=None, controller=None, **extra):
        self.end()
        self.count += 1
        p = {"name": f"{kind}_{self.count}", "kind": kind}
        if kind not in ("loop", "spiral"):
            p["points"] = [{"position": [r2(v) for v in self.pos]}]
        p["width"] = width if width is not None else self.s.get("width", 10)
        c = controller if controller is not None else self.s["controllers"].get(kind)
        if c:
            p["controller"] = c
        p.update(extra)
        self.cur = p
        return p["name"]

    def end(self):
        if self.cur is not None and self.cur["kind"] == "tube" and len(self.cur.get("points", [])) >= 2:
            pts = [q["position"] for q in self.cur["points"]]
            lo = [min(p[i] for p in pts) for i in range(3)]
            hi = [max(p[i] for p in pts) for i in range(3)]
            self.camera_volumes.append({"kind": "groundedNormal",
                                        "position": [r2((lo[0] + hi[0]) / 2), r2((lo[1] + hi[1]) / 2), r2((lo[2] + hi[2]) / 2)],
                                        "yaw": 0.0, "size": [r2(hi[0] - lo[0] + 24), 26, r2(hi[2] - lo[2] + 24)]})
        if self.cur is not None:
            if "points" not in self.cur or len(self.cur["points"]) >= 2:
                self.pieces.append(self.cur)
            self.cur = None

    def point(self, p, speed, normal=None):
        if self.cur is not None and "points" in self.cur:
            q = {"position": [r2(v) for v in p]}
            if normal:
                q["normal"] = [r2(v) for v in normal]
            self.cur["points"].append(q)
        self.line_point(p, speed)

    def line_point(self, p, speed):
        """A point of the driving line, half a metre over the deck point p."""
        self.line.append(([r2(p[0]), r2(p[1] + 0.5), r2(p[2])], speed))

    def width(self):
        return self.cur["width"] if self.cur else 10

    # --- moves -------------------------------------------------------------------------
    def deck(self, length, speed, dy, n, ease):
        """A straight deck ahead in n steps, its height dy * ease(t) along it."""
        start = list(self.pos)
        f = self.fwd()
        for i in range(1, n + 1):
            t = i / n
            self.point([start[0] + f[0] * length * t, start[1] + dy * ease(t), start[2] + f[2] * length * t], speed)
        self.pos = [start[0] + f[0] * length, start[1] + dy, start[2] + f[2] * length]
        self.length += length

    def straight(self, length, speed, dy=0.0, step=20.0):
        # Height changes ease in and out so the deck never kinks.
        self.deck(length, speed, dy, max(1, int(round(length / step))), lambda t: 3 * t * t - 2 * t * t * t)

    def landing_ramp(self, length, speed, dy, step=12.0):
        """A deck that starts falling away (to meet a flight at a glancing angle) and levels
        out: the height eases out over the length."""
        self.deck(length, speed, dy, max(2, int(round(length / step))), lambda t: 1 - (1 - t) * (1 - t))

    def arc(self, radius, angle, speed, step=13.0, bank=0.0):
        n = max(2, int(round(abs(angle) * math.pi / 180 * radius / step)))
        sgn = 1 if angle > 0 else -1
        r = self.right()
        cx = self.pos[0] + r[0] * radius * sgn
        cz = self.pos[2] + r[2] * radius * sgn
        a0 = self.yaw
        for i in range(1, n + 1):
            yaw = a0 + angle * i / n
            # Centre to the car: minus the right axis of the heading, times the turn's sense.
            a = math.radians(yaw)
            rx, rz = math.cos(a), -math.sin(a)
            p = [cx - rx * radius * sgn, self.pos[1], cz - rz * radius * sgn]
            normal = None
            if bank:
                b = math.radians(bank) * math.sin(math.pi * i / n)
                normal = [rx * sgn * math.sin(b), math.cos(b), rz * sgn * math.sin(b)]
            self.point(p, speed, normal)
            last = p
        self.pos = last
        self.yaw = a0 + angle
        self.length += abs(angle) * math.pi / 180 * radius

    def kicker(self, speed, rise=5.0, length=40.0):
        """A take-off ramp: flat, then curving up to a lip `rise` higher."""
        f = self.fwd()
        s = list(self.pos)
        for d, h in ((length * 0.5, rise * 0.25), (length, rise)):
            self.point([s[0] + f[0] * d, s[1] + h, s[2] + f[2] * d], speed)
        self.pos = [s[0] + f[0] * length, s[1] + rise, s[2] + f[2] * length]
        self.length += length

    def gap(self, length, drop):
        """Air: the next piece starts `length` ahead and `drop` lower (no line points in
        the air but the landing)."""
        self.end()
        f = self.fwd()
        self.pos = [self.pos[0] + f[0] * length, self.pos[1] - drop, self.pos[2] + f[2] * length]
        self.length += length

    def loop(self, speed, radius=15, side_shift=15, lead_in=16):
        self.end()
        f, r = self.fwd(), self.right()
        entry = [self.pos[0] + f[0] * lead_in, self.pos[1], self.pos[2] + f[2] * lead_in]
        self.count += 1
        c = self.s["controllers"].get("loop") or {}
        self.pieces.append({"name": f"loop_{self.count}", "kind": "loop", "width": 6.5,
                            "loop": {"entry": [r2(v) for v in entry], "yaw": r2(self.yaw), "radius": radius,
                                     "sideShift": side_shift, "leadIn": lead_in, "stretch": 1.0},
                            **({"controller": c} if c else {})})
        self.line_point(entry, speed)
        out = [entry[0] + f[0] * lead_in + r[0] * side_shift, self.pos[1], entry[2] + f[2] * lead_in + r[2] * side_shift]
        centre = [entry[0] + r[0] * side_shift * 0.5, self.pos[1] + radius + 2.5, entry[2] + r[2] * side_shift * 0.5]
        self.camera_volumes.append({"kind": "groundedNormal", "position": [r2(v) for v in centre], "yaw": r2(self.yaw),
                                    "size": [side_shift + 23, 2 * radius + 6, 2 * radius + 10]})
        self.line_point(out, speed)
        self.pos = out
        self.length += 2 * lead_in + 2 * math.pi * radius

    def spiral(self, speed):
        """The corkscrew of Corkscrew Cove, turned to the heading: enters and leaves level."""
        self.end()
        a = math.radians(self.yaw)
        def rot(x, z):
            return [x * math.cos(a) + z * math.sin(a), -x * math.sin(a) + z * math.cos(a)]
        self.count += 1
        c = self.s["controllers"].get("spiral") or {"rainbow": True}
        o = rot(0.0, 0.0)
        self.pieces.append({"name": f"spiral_{self.count}", "kind": "spiral", "width": 7,
                            "spiral": {"origin": [r2(self.pos[0] + o[0]), r2(self.pos[1] + 12.0), r2(self.pos[2] + o[1])],
                                       "euler": [0, r2(-27.636 + self.yaw), 0], "radius": 12, "heightFallOff": 6,
                                       "startAngle": -90, "deltaAngle": 15, "pointCount": 25},
                            "controller": c})
        # The helix's own samples, as the autopilot line (taken from Corkscrew Cove).
        rel = [(-0.15, 0.39, 6.7), (-0.47, 1.54, 13.3), (-1.15, 3.37, 19.72), (-2.31, 5.75, 25.88), (-4.08, 8.52, 31.73),
               (-6.51, 11.5, 37.23), (-9.64, 14.48, 42.36), (-13.44, 17.25, 47.14), (-17.84, 19.63, 51.61),
               (-22.74, 21.46, 55.82), (-27.98, 22.61, 59.85), (-33.4, 23.0, 63.79), (-38.82, 22.61, 67.72),
               (-44.06, 21.46, 71.75), (-48.95, 19.63, 75.96), (-53.35, 17.25, 80.43), (-57.15, 14.48, 85.21),
               (-60.28, 11.5, 90.34), (-62.72, 8.52, 95.84), (-64.49, 5.75, 101.69), (-65.65, 3.37, 107.85),
               (-66.32, 1.54, 114.27), (-66.65, 0.39, 120.87), (-66.8, 0.0, 127.57)]
        for x, y, z in rel:
            q = rot(x, z)
            self.line.append(([r2(self.pos[0] + q[0]), r2(self.pos[1] + y + 0.5), r2(self.pos[2] + q[1])], speed))
        c = rot(-33.4, 63.79)
        middle = [r2(self.pos[0] + c[0]), r2(self.pos[1] + 12.0), r2(self.pos[2] + c[1])]
        self.camera_volumes.append({"kind": "groundedNormal", "position": middle,
                                    "yaw": r2(-27.636 + self.yaw), "size": [44, 44, 148]})
        # The camera leans round with the corkscrew, fully over its middle half.
        self.camera_volumes.append({"kind": "spiral", "position": middle, "radius": 66, "blendingPower": 1.0})
        q = rot(-66.8, 127.57)
        self.pos = [self.pos[0] + q[0], self.pos[1], self.pos[2] + q[1]]
        # The helix leaves about 1.3 degrees to the left of its entry heading.
        self.yaw -= 1.3
        self.length += 180.0

    # --- devices -----------------------------------------------------------------------
    def checkpoint(self):
        w = self.width()
        self.checkpoints.append({"position": [r2(self.pos[0]), r2(self.pos[1] + 3.0), r2(self.pos[2])],
                                 "yaw": r2(self.yaw), "size": [2 * w + 4, 7, 2]})

    def booster(self, ahead=0.0, length=14.0):
        p = self.at(ahead)
        w = self.width() * 0.9
        self.devices["boosters"].append({"position": [r2(v) for v in p], "yaw": r2(self.yaw),
                                         "size": [r2(w), length], "color": self.s["booster"]})

    def lip_device(self, device, **fields):
        """A device whose trigger sits just past the lip the turtle stands on."""
        p = self.at(1.5, 0.0, -1.0)
        w = self.width() * 2
        d = {"position": [r2(v) for v in p], "yaw": r2(self.yaw), "size": [r2(w), 6, 3]}
        fields.pop("speed", None)
        d.update(fields)
        if device == "launcher":
            # Finish the turn a little before the body's flight meets the deck: the wheels
            # reach it first.
            d.setdefault("spinTimeBias", -0.12)
            d.setdefault("colorA", self.s["launcherA"])
            d.setdefault("colorB", self.s["launcherB"])
            self.devices["launchers"].append(d)
        else:
            d.setdefault("colorA", self.s["rotatorA"])
            d.setdefault("colorB", self.s["rotatorB"])
            self.devices["rotators"].append(d)
        return d

    def deco(self, kind, ahead, side, height, **fields):
        p = self.at(ahead, side)
        base = self.s.get("decoBase", 0.0)
        d = {"kind": kind, "position": [r2(p[0]), r2(base), r2(p[2])], "yaw": r2(self.yaw + fields.pop("turn", 0.0)),
             "height": r2(height - base + p[1] - 20.0)}
        d.update(fields)
        self.devices["decorations"].append(d)

    # --- the file ----------------------------------------------------------------------
    def finish(self, meta):
        self.end()
        f = self.fwd()
        # The last 40 m before the platform: a car arriving flat out is brought down so it
        # stops on the ring instead of flying over it.
        c = self.at(-20.0, 0.0, 3.0)
        w = self.width() * 2 + 6
        self.slowdowns.append({"position": [r2(v) for v in c], "yaw": r2(self.yaw), "size": [r2(w), 8, 40],
                               "maxSpeed": FINISH_RUN_IN_SPEED})
        # The camera rig following the car into the run-in tips the view down onto the ring.
        lp = self.at(-4.0, 0.0, 5.0)
        self.camera_volumes.append({"kind": "lookPitch", "position": [r2(v) for v in lp], "yaw": r2(self.yaw),
                                    "size": [r2(w + 10), 16, 56], "addedValue": FINISH_LOOK_PITCH})
        radius = 18
        fin = [self.pos[0] + f[0] * (radius + 1), self.pos[1], self.pos[2] + f[2] * (radius + 1)]
        self.line_point(fin, 50)
        self.line_point([fin[0] + f[0] * 16, fin[1], fin[2] + f[2] * 16], 30)
        s = self.s
        env = {"type": s["env"]}
        for k in ("seaColor", "skyTop", "skyHorizon", "fogDensity"):
            if k in s:
                env[k] = s[k]
        level = {
            "name": self.name,
            "parTime": meta["par"],
            "resetCount": meta["resets"],
            "rewardDiamond": meta["diamonds"],
            "environment": env,
            "sun": s["sun"],
            "start": {"position": [0, 20, 0], "yaw": 0, "size": [40, 60], "colorA": s["startA"], "colorB": s["startB"],
                      "arrowColorA": s["arrowA"], "arrowColorB": s["arrowB"],
                      "spawn": {"position": [0, 20, 12], "yaw": 0, "characterSpacing": 2, "carBackOffset": 4,
                                "carPlaceRadius": 12, "carSpacingAngle": 17}},
            "finish": {"position": [r2(v) for v in fin], "radius": radius, "colorA": "#FFFFFF", "colorB": s["finish"],
                       "volume": {"position": [0, 3, 0], "size": [28.8, 6, 28.8]}},
            "pieces": self.pieces,
            "checkpoints": self.checkpoints,
        }
        if s["env"] == "sky":
            cx, cz = fin[0] * 0.5, fin[2] * 0.5
            level["falloutPlanes"] = [{"position": [r2(cx), -30, r2(cz)], "size": [3000, 4, 3000]},
                                      {"position": [r2(cx), 2, r2(cz)], "size": [1200, 2, 1600]}]
        if self.camera_volumes:
            level["cameraVolumes"] = self.camera_volumes
        if self.slowdowns:
            level["slowdownVolumes"] = self.slowdowns
        level["introShots"] = meta["intro"]
        level["drivingLine"] = [{"position": p, "speed": v} for p, v in self.line]
        devs = {k: v for k, v in self.devices.items() if v}
        if devs:
            level["devices"] = devs
        return level


def write(n, level):
    path = os.path.join(OUT, f"{n:02d}.json")
    with open(path, "w") as fh:
        json.dump(level, fh, indent=1)
        fh.write("\n")
    print(path, f"{len(level['pieces'])} pieces, {len(level['drivingLine'])} line points")


# --- the sections the levels are made of ----------------------------------------------

def jump(t, kind, speed, gap, drop, land_speed=None, rise=5.0, landing=60.0, after=None):
    """Kicker, gap and a landing deck that eases `drop` lower."""
    t.kicker(speed, rise)
    # From the lip over the gap to the first stretch of the deck the chase camera looks
    # further down, so the landing is in the picture before the wheels meet it.
    span = gap + 30.0
    c = t.at(span * 0.5 - 6.0, 0.0, 4.0)
    t.camera_volumes.append({"kind": "pitch", "position": [r2(v) for v in c], "yaw": r2(t.yaw),
                             "size": [34, 22, r2(span)], "addedValue": JUMP_LOOK_PITCH})
    if gap >= LONG_JUMP:
        # A long flight: the camera drops back and up for it, car and deck in one picture.
        p = t.at(gap * 0.5 + 2.0, 0.0, 4.0)
        t.camera_volumes.append({"kind": "placement", "position": [r2(v) for v in p], "yaw": r2(t.yaw),
                                 "size": [34, 24, r2(gap + 12.0)], **LONG_JUMP_CAMERA})
    t.gap(gap, drop)
    name = t.begin(kind)
    t.straight(landing, land_speed or speed, dy=-(rise - drop))
    return name


def device_jump(t, deck, speed, device, gap=None, drop=2.0, rise=6.0, landing=100.0, land_speed=None, plane=None,
                **fields):
    """A kicker with a device on its lip, the gap, and a long landing deck."""
    if gap is None:
        # A launcher takes only flights that reach its landing area: a short gap lets
        # slower cars in too.
        gap = 14.0 if device == "launcher" else 18.0
    t.kicker(speed, rise, length=40.0)
    d = t.lip_device(device, **fields)
    t.gap(gap, drop)
    name = t.begin(deck)
    start = list(t.pos)
    t.landing_ramp(60.0, land_speed or speed, -(rise - drop))
    t.straight(landing - 60.0, land_speed or speed)
    if device == "launcher":
        f = t.fwd(t.yaw)
        h = plane or landing * 0.8
        d["dropPlane"] = {"position": [r2(start[0] + f[0] * h * 0.5), r2(start[1] + 2.5), r2(start[2] + f[2] * h * 0.5)],
                          "yaw": r2(t.yaw), "width": 24, "height": r2(h), "againstPiece": name}
    return d


def turbines(t, ahead, count=2, spacing=60.0, side=45.0, height=40.0, speed=50.0):
    for i in range(count):
        t.deco("wind_turbine", ahead + i * spacing, side * t.deco_side, height, speed=speed,
               colorA="#F4F6FA", colorB=t.s["decoAccent"], turn=180.0)
        t.deco_side = -t.deco_side


SUN = {"euler": [48, -30, 0]}
# Degrees added to the chase camera's look pitch over a plain jump.
JUMP_LOOK_PITCH = -10
# The run-in to the finish platform: a car still flat out is braked to this (km/h) by the edge.
FINISH_RUN_IN_SPEED = 90
# Plain jumps at least this long (m) pull the chase camera back to this place over the gap.
LONG_JUMP = 28.0
LONG_JUMP_CAMERA = {"distance": 8.5, "side": 0.0, "height": 4.0}
# Degrees the chase camera tips down by once the camera itself is over the finish run-in.
FINISH_LOOK_PITCH = -8


def level_07():
    s = {"env": "sea", "seaColor": "#12A6B0", "skyTop": "#2F7BE0", "skyHorizon": "#D2F0FF",
         "sun": {"euler": [44, -35, 0]}, "width": 10,
         "controllers": {"road": {"kerbColorA": "#FF7A1A", "kerbColorB": "#FFFFFF", "sideColorA": "#0FA3B8",
                                  "sideColorB": "#A6ECF4", "asphaltColor": "#4A4E58"}},
         "startA": "#E4F0F2", "startB": "#7FA6AE", "arrowA": "#FF7A1A", "arrowB": "#17303A", "finish": "#FF7A1A",
         "booster": "#FF8A1A", "decoAccent": "#FF7A1A"}
    t = Track("Booster Bay", s)
    t.begin("road")
    t.straight(140, 115)
    t.checkpoint()
    t.booster(ahead=38)
    t.straight(60, 200)
    jump(t, "road", 200, gap=26, drop=2, landing=60)
    t.straight(60, 115)
    t.arc(80, 70, 90)
    t.straight(120, 115)
    t.checkpoint()
    t.booster(ahead=38)
    t.straight(60, 200)
    jump(t, "road", 200, gap=28, drop=2, landing=60)
    t.straight(60, 115)
    t.arc(80, -100, 90)
    t.straight(100, 115)
    t.checkpoint()
    t.booster(ahead=10)
    t.straight(40, 200)
    t.booster(ahead=0)
    t.straight(40, 220)
    jump(t, "road", 220, gap=30, drop=2, landing=60)
    t.straight(80, 115)
    t.arc(80, 40, 95)
    t.straight(80, 115)
    # Dressing: turbines on the open water beside the straights, a sign at the start.
    return t, {"par": 68, "resets": 5, "diamonds": 24,
               "intro": [{"position": [70, 55, 140], "lookAt": [0, 24, 240], "duration": 3}]}


def dress(t, level):
    """Turbines and signs along the line: every ~250 m, alternating sides, off the deck."""
    line = level["drivingLine"]
    acc = 0.0
    side = 1
    n = 0
    for i in range(1, len(line) - 1):
        a, b = line[i - 1]["position"], line[i]["position"]
        acc += math.dist(a, b)
        if acc < 230:
            continue
        acc = 0.0
        dx, dz = b[0] - a[0], b[2] - a[2]
        ln = math.hypot(dx, dz) or 1.0
        rx, rz = dz / ln, -dx / ln
        off = 42 * side
        kind = ("wind_turbine", "spinning_sign", "fan")[n % 3]
        base = t.s.get("decoBase", 0.0)
        pos = [r2(b[0] + rx * off), r2(base), r2(b[2] + rz * off)]
        yaw = math.degrees(math.atan2(dx, dz))
        deco = {"kind": kind, "position": pos, "yaw": r2(yaw + (180 if kind == "wind_turbine" else 0)),
                "height": r2((38 if kind == "wind_turbine" else 26) + 20 - base + (b[1] - 20.5)),
                "speed": 60 if kind != "fan" else 140, "colorA": "#F4F6FA", "colorB": t.s["decoAccent"]}
        if kind == "spinning_sign":
            deco["size"] = 1.2
        level.setdefault("devices", {}).setdefault("decorations", []).append(deco)
        side = -side
        n += 1


def level_08():
    s = {"env": "sea", "seaColor": "#1AAE9E", "skyTop": "#5A5CE0", "skyHorizon": "#E4DEFF",
         "sun": {"euler": [40, 25, 0]}, "width": 10,
         "controllers": {"metal": {"colorA": "#F0FFF8", "colorB": "#7B4BE0"}},
         "startA": "#E8E4F4", "startB": "#8A80B0", "arrowA": "#3DE0A8", "arrowB": "#241C40", "finish": "#7B4BE0",
         "booster": "#3DE0A8", "rotatorA": "#7B4BE0", "rotatorB": "#3DE0A8", "decoAccent": "#7B4BE0"}
    t = Track("Roll Reef", s)
    t.begin("metal")
    t.straight(160, 115)
    t.checkpoint()
    device_jump(t, "metal", 115, "rotator", kind="roll", totalAngleRotate=180)
    t.straight(60, 115)
    t.arc(80, -80, 90)
    t.straight(120, 115)
    t.checkpoint()
    device_jump(t, "metal", 115, "rotator", kind="roll", totalAngleRotate=-180)
    t.straight(40, 115)
    t.arc(80, 90, 90)
    t.straight(100, 115)
    t.checkpoint()
    t.booster(ahead=10)
    t.straight(60, 160)
    device_jump(t, "metal", 160, "rotator", kind="roll", totalAngleRotate=540, gap=34, land_speed=140)
    t.straight(80, 115)
    return t, {"par": 66, "resets": 6, "diamonds": 27,
               "intro": [{"position": [-60, 50, 130], "lookAt": [0, 26, 230], "duration": 3}]}


def level_09():
    s = {"env": "sea", "seaColor": "#18B4A0", "skyTop": "#3C8CE8", "skyHorizon": "#E6FFD8",
         "sun": {"euler": [52, 60, 0]}, "width": 10,
         "controllers": {"dot_track": {"wallColorA": "#FFFFFF", "wallColorB": "#8CD23C"},
                         "gutter": {"colorA": "#FF6A5A", "colorB": "#FFF6EA"}},
         "startA": "#EAF4E4", "startB": "#8AAA80", "arrowA": "#FF6A5A", "arrowB": "#1E3020", "finish": "#8CD23C",
         "booster": "#FF6A5A", "rotatorA": "#FF6A5A", "rotatorB": "#FFFFFF", "decoAccent": "#FF6A5A"}
    t = Track("Twist Isles", s)
    t.begin("dot_track")
    t.straight(160, 115)
    t.checkpoint()
    device_jump(t, "dot_track", 115, "rotator", kind="yaw", totalAngleRotate=180)
    t.straight(40, 115)
    t.arc(80, 70, 90)
    t.straight(80, 110)
    t.checkpoint()
    t.straight(40, 115)
    t.begin("gutter", width=9)
    t.straight(40, 110)
    t.arc(70, -120, 90)
    t.straight(40, 110)
    t.begin("dot_track")
    t.straight(120, 115)
    t.arc(80, 70, 90)
    t.straight(80, 115)
    t.checkpoint()
    device_jump(t, "dot_track", 115, "rotator", kind="yaw", totalAngleRotate=-540)
    t.straight(60, 115)
    return t, {"par": 68, "resets": 6, "diamonds": 30,
               "intro": [{"position": [60, 48, 120], "lookAt": [0, 26, 230], "duration": 3}]}


def level_10():
    s = {"env": "sea", "seaColor": "#109AB8", "skyTop": "#2A64D0", "skyHorizon": "#FFE8C8",
         "sun": {"euler": [38, -70, 0], "color": "#FFE4C0"}, "width": 10,
         "controllers": {"walled_road": {"wallColorA": "#B41E2A", "wallColorB": "#FFC83C",
                                         "barrierColorA": "#E8202E", "barrierColorB": "#FFFFFF"}},
         "startA": "#F2E8E0", "startB": "#B09080", "arrowA": "#FFC83C", "arrowB": "#3A1A1A", "finish": "#E8202E",
         "booster": "#FFC83C", "launcherA": "#E8202E", "launcherB": "#FFC83C", "decoAccent": "#E8202E"}
    t = Track("Flip Harbour", s)
    t.begin("walled_road")
    t.straight(160, 115)
    t.checkpoint()
    device_jump(t, "walled_road", 115, "launcher", spinType="pitch", rotateTurnCount=1, gravityScale=0.6)
    t.straight(40, 115)
    t.arc(80, -80, 90)
    t.straight(100, 115)
    t.checkpoint()
    t.booster(ahead=10)
    t.straight(60, 150)
    device_jump(t, "walled_road", 150, "launcher", spinType="pitch", rotateTurnCount=2, gravityScale=0.5, gap=30,
                landing=120, land_speed=130)
    t.straight(60, 115)
    t.arc(80, 80, 90)
    t.straight(100, 115)
    t.checkpoint()
    jump(t, "walled_road", 115, gap=14, drop=2, landing=60)
    t.straight(40, 115)
    t.arc(80, -60, 90)
    t.straight(100, 115)
    return t, {"par": 66, "resets": 7, "diamonds": 33,
               "intro": [{"position": [-70, 50, 140], "lookAt": [0, 26, 240], "duration": 3}]}


def level_11():
    s = {"env": "sea", "seaColor": "#0FB0C8", "skyTop": "#3070E8", "skyHorizon": "#FFDDF0",
         "sun": {"euler": [46, 120, 0]}, "width": 10,
         "controllers": {"metal": {"colorA": "#FFFFFF", "colorB": "#3A5AE8"},
                         "spiral": {"rainbow": False, "colorA": "#FFFFFF", "colorB": "#FF4FA0"}},
         "startA": "#E4F2F6", "startB": "#80A8B4", "arrowA": "#FF4FA0", "arrowB": "#142C34", "finish": "#FF4FA0",
         "booster": "#FF4FA0", "launcherA": "#FF4FA0", "launcherB": "#18C8E0", "decoAccent": "#FF4FA0"}
    t = Track("Whirl Atoll", s)
    t.begin("metal")
    t.straight(160, 115)
    t.checkpoint()
    device_jump(t, "metal", 115, "launcher", spinType="yaw", rotateTurnCount=1, gravityScale=0.6)
    t.straight(40, 115)
    t.arc(80, 60, 90)
    t.straight(60, 110)
    t.checkpoint()
    t.spiral(110)
    t.begin("metal")
    t.straight(120, 115)
    t.arc(80, -60, 90)
    t.straight(60, 115)
    t.checkpoint()
    t.booster(ahead=10)
    t.straight(60, 150)
    device_jump(t, "metal", 150, "launcher", spinType="yaw", rotateTurnCount=2, spinDirection="counter_clockwise",
                gravityScale=0.5, gap=30, landing=120, land_speed=130)
    t.straight(60, 115)
    return t, {"par": 64, "resets": 7, "diamonds": 36,
               "intro": [{"position": [70, 55, 150], "lookAt": [0, 26, 250], "duration": 3}]}


def level_12():
    s = {"env": "sea", "seaColor": "#0C88A8", "skyTop": "#1E4CB8", "skyHorizon": "#FFE6B0",
         "sun": {"euler": [34, -110, 0], "color": "#FFE0A8", "intensity": 1.15}, "width": 10,
         "controllers": {"road": {"kerbColorA": "#FFC21E", "kerbColorB": "#1A2A5A", "sideColorA": "#1A2A5A",
                                  "sideColorB": "#4A6AB0", "asphaltColor": "#3A3E4C"},
                         "tube": {"colorA": "#FFC21E", "colorB": "#1A2A5A", "shellColor": "#FFE6A066"}},
         "startA": "#E8E6F0", "startB": "#7A82A8", "arrowA": "#FFC21E", "arrowB": "#141A34", "finish": "#FFC21E",
         "booster": "#FFC21E", "launcherA": "#1A2A5A", "launcherB": "#FFC21E", "rotatorA": "#FFC21E",
         "rotatorB": "#1A2A5A", "decoAccent": "#FFC21E"}
    t = Track("Barrel Lagoon", s)
    t.begin("road")
    t.straight(160, 115)
    t.checkpoint()
    device_jump(t, "road", 115, "launcher", spinType="roll", rotateTurnCount=1, gravityScale=0.6)
    t.straight(40, 115)
    t.begin("tube")
    t.straight(60, 110)
    t.arc(80, 80, 95)
    t.straight(40, 110)
    t.begin("road")
    t.straight(80, 115)
    t.checkpoint()
    device_jump(t, "road", 115, "rotator", kind="roll", totalAngleRotate=540)
    t.straight(40, 115)
    t.arc(80, -80, 90)
    t.straight(60, 115)
    t.checkpoint()
    t.booster(ahead=10)
    t.straight(60, 150)
    device_jump(t, "road", 150, "launcher", spinType="roll", rotateTurnCount=2, spinDirection="counter_clockwise",
                gravityScale=0.5, gap=30, landing=120, land_speed=130)
    t.straight(60, 115)
    return t, {"par": 68, "resets": 8, "diamonds": 40,
               "intro": [{"position": [-70, 50, 140], "lookAt": [0, 26, 250], "duration": 3}]}


def level_13():
    s = {"env": "sky", "skyTop": "#2A8AE0", "skyHorizon": "#F0E6FF", "fogDensity": 0.0014,
         "sun": {"euler": [42, 40, 0], "intensity": 1.15}, "width": 10, "decoBase": -40.0,
         "controllers": {"rainbow": {"colors": ["#FF5A7A", "#FFA04A", "#FFE25A", "#5AE08A", "#4AB4FF", "#B07AFF"]},
                         "metal": {"colorA": "#FFFFFF", "colorB": "#4AB4FF"}},
         "startA": "#EEF0FA", "startB": "#9098C0", "arrowA": "#FF5A7A", "arrowB": "#1E2040", "finish": "#4AB4FF",
         "booster": "#FF5A7A", "launcherA": "#FF5A7A", "launcherB": "#FFE25A", "rotatorA": "#4AB4FF",
         "rotatorB": "#FFFFFF", "decoAccent": "#FF5A7A"}
    t = Track("Cloud Run", s)
    t.begin("metal", pillars=False)
    t.straight(140, 115)
    t.checkpoint()
    t.booster(ahead=20)
    t.straight(60, 200)
    jump(t, "rainbow", 200, gap=28, drop=2, landing=60)
    t.straight(60, 115)
    t.arc(80, 70, 90)
    t.straight(80, 115)
    t.checkpoint()
    device_jump(t, "metal", 115, "rotator", kind="roll", totalAngleRotate=360)
    t.straight(40, 115)
    t.arc(80, -90, 90)
    t.straight(60, 115)
    t.checkpoint()
    device_jump(t, "rainbow", 115, "launcher", spinType="pitch", rotateTurnCount=1, gravityScale=0.6)
    t.straight(40, 115)
    t.arc(80, 50, 92)
    t.straight(80, 115)
    return t, {"par": 72, "resets": 8, "diamonds": 45,
               "intro": [{"position": [-80, 70, -40], "lookAt": [0, 25, 180], "duration": 3}]}


def level_14():
    s = {"env": "sky", "skyTop": "#33207A", "skyHorizon": "#FF9A6A", "fogDensity": 0.0016,
         "sun": {"euler": [16, -50, 0], "color": "#FFC890", "intensity": 1.25}, "width": 10, "decoBase": -40.0,
         "controllers": {"metal": {"colorA": "#FFF0E0", "colorB": "#FF3C6A"},
                         "rainbow": {"colors": ["#FF3C6A", "#FF8A3C", "#FFD23C", "#C45AFF", "#5A8AFF"]},
                         "loop": {"colors": ["#FF3C6A", "#FF8A3C", "#FFD23C", "#C45AFF", "#5A8AFF"]},
                         "spiral": {"rainbow": True, "colors": ["#FF3C6A", "#FF8A3C", "#FFD23C", "#C45AFF", "#5A8AFF"]}},
         "startA": "#F4E6E0", "startB": "#A88478", "arrowA": "#FFD23C", "arrowB": "#2A1830", "finish": "#FF3C6A",
         "booster": "#FFD23C", "launcherA": "#C45AFF", "launcherB": "#FFD23C", "rotatorA": "#FF3C6A",
         "rotatorB": "#FFF0E0", "decoAccent": "#C45AFF"}
    t = Track("Dusk Gauntlet", s)
    t.begin("metal", pillars=False)
    t.straight(120, 115)
    t.checkpoint()
    t.straight(40, 115)
    t.loop(100)
    t.begin("metal", pillars=False)
    t.straight(60, 115)
    t.booster(ahead=10)
    t.straight(60, 190)
    jump(t, "rainbow", 190, gap=28, drop=2, landing=60)
    t.straight(40, 115)
    t.arc(80, 80, 90)
    t.straight(60, 115)
    t.checkpoint()
    device_jump(t, "metal", 115, "launcher", spinType="pitch", rotateTurnCount=1, gravityScale=0.6)
    t.straight(40, 110)
    t.checkpoint()
    t.spiral(110)
    t.begin("metal", pillars=False)
    t.straight(100, 115)
    t.arc(80, -70, 90)
    t.straight(60, 115)
    t.checkpoint()
    device_jump(t, "rainbow", 115, "rotator", kind="yaw", totalAngleRotate=360)
    t.straight(40, 115)
    t.booster(ahead=10)
    t.straight(60, 150)
    device_jump(t, "metal", 150, "launcher", spinType="roll", rotateTurnCount=2, gravityScale=0.5, gap=30,
                landing=120, land_speed=130)
    t.straight(60, 115)
    return t, {"par": 88, "resets": 9, "diamonds": 50,
               "intro": [{"position": [70, 60, 110], "lookAt": [0, 28, 220], "duration": 3}]}


LEVELS = {7: level_07, 8: level_08, 9: level_09, 10: level_10, 11: level_11, 12: level_12, 13: level_13, 14: level_14}

if __name__ == "__main__":
    import sys
    which = [int(a) for a in sys.argv[1:]] or sorted(LEVELS)
    for n in which:
        t, meta = LEVELS[n]()
        level = t.finish(meta)
        dress(t, level)
        write(n, level)
