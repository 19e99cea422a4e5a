// The view under the sea: every pixel's ray from the camera (from the frustum's far
// corners) is followed to the scene's depth; the part of it under the surface fogs and
// absorbs the picture towards the sea's colours, light scatters towards the sun, caustics
// flicker on what is near; above the surface line the picture is seen through the waves'
// tint.
uniform sampler2D _CameraDepth;
uniform vec4 _FrustumBL;  // far-plane corners relative to the camera (world)
uniform vec4 _FrustumBR;
uniform vec4 _FrustumTL;
uniform vec4 _FrustumTR;
uniform vec4 _CameraWS;   // camera position, w: far plane
uniform vec4 _ClipParams; // near, far
uniform float _Orva_UnderWaterWaterSurfacePos;
uniform vec4 _Orva_UnderWaterFogColor;
uniform float _Orva_UnderWaterFogDensity;
uniform vec4 _Orva_UnderWaterUnderwaterScatteringColor;
uniform float _Orva_UnderWaterUnderwaterScatteringIntensity;
uniform float _Orva_UnderWaterUnderwaterScatteringPower;
uniform vec4 _Orva_UnderWaterSunDir;
uniform float _Orva_UnderWaterAbsorptionStrength;
uniform float _Time;

void main() {
    vec3 c = texture(_MainTex, vUV).rgb;
    float d = texture(_CameraDepth, vUV).r * 2.0 - 1.0;
    float n = _ClipParams.x, f = _ClipParams.y;
    float eyeDepth = 2.0 * n * f / (f + n - d * (f - n));
    vec3 farRay = mix(mix(_FrustumBL.xyz, _FrustumBR.xyz, vUV.x), mix(_FrustumTL.xyz, _FrustumTR.xyz, vUV.x), vUV.y);
    vec3 ray = farRay / f;           // one metre of view depth
    float dist = eyeDepth * length(ray);
    vec3 dir = normalize(ray);
    float h = _Orva_UnderWaterWaterSurfacePos - _CameraWS.y;   // depth of the camera (m)
    // How far the ray runs under water before it meets the surface (or the scene).
    float toSurface = dir.y > 1e-4 ? h / dir.y : 1e9;
    float wet = h > 0.0 ? min(dist, toSurface) : 0.0;
    float fog = 1.0 - exp(-wet * _Orva_UnderWaterFogDensity);
    vec3 water = _Orva_UnderWaterFogColor.rgb;
    // Deeper is darker; looking up towards the sun glows.
    float depthAtEnd = h - dir.y * wet;
    water *= exp(-clamp(depthAtEnd, 0.0, 25.0) * 0.04 * _Orva_UnderWaterAbsorptionStrength);
    float sun = pow(max(dot(dir, -_Orva_UnderWaterSunDir.xyz), 0.0), _Orva_UnderWaterUnderwaterScatteringPower);
    water += _Orva_UnderWaterUnderwaterScatteringColor.rgb * sun * _Orva_UnderWaterUnderwaterScatteringIntensity;
    vec3 seen = c * mix(vec3(1.0), _Orva_UnderWaterFogColor.rgb * 1.6, 0.55);
    // Caustics: two drifting ripple patterns on what is close.
    vec3 p = _CameraWS.xyz + dir * wet;
    float caustic = sin(p.x * 1.7 + _Time * 1.3) * sin(p.z * 1.9 - _Time * 1.1);
    seen += vec3(0.25, 0.35, 0.35) * max(caustic, 0.0) * (1.0 - fog) * step(0.0, h);
    vec3 under = mix(seen, water, fog);
    fragColor = vec4(h > 0.0 ? under : c, 1.0);
}
