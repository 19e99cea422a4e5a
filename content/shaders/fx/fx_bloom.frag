// The bloom chain of the boost flash and the wasted look. uPass picks the step:
// 0 bright parts, downsampled; 1 downsample blur; 2 upsample blur; 3 the wasted look
// (grey, darker at the edges, the bloom glowing through); 4 the boost flash (the bloom
// added over the picture).
uniform sampler2D _BloomTex;
uniform float uPass;
uniform float _BloomIntensity;
uniform float _Spread;
uniform vec4 _ThresholdParams;  // (1, -threshold, 0, 0)

vec3 Box4(vec2 uv, float spread) {
    vec2 d = _SourceSize.zw * spread;
    return (texture(_MainTex, uv + vec2(-d.x, -d.y)).rgb + texture(_MainTex, uv + vec2(d.x, -d.y)).rgb +
            texture(_MainTex, uv + vec2(-d.x, d.y)).rgb + texture(_MainTex, uv + vec2(d.x, d.y)).rgb) * 0.25;
}

void main() {
    if (uPass < 0.5) {
        vec3 c = Box4(vUV, 1.0);
        float bright = max(c.r, max(c.g, c.b));
        float keep = max(bright * _ThresholdParams.x + _ThresholdParams.y, 0.0) / max(bright, 1e-4);
        fragColor = vec4(c * keep, 1.0);
    } else if (uPass < 2.5) {
        fragColor = vec4(Box4(vUV, _Spread * (uPass < 1.5 ? 1.0 : 0.5)), 1.0);
    } else if (uPass < 3.5) {
        vec3 c = texture(_MainTex, vUV).rgb;
        float grey = dot(c, vec3(0.3, 0.59, 0.11));
        vec3 bloom = texture(_BloomTex, vUV).rgb;
        vec2 e = vUV - 0.5;
        float vignette = 1.0 - dot(e, e) * 1.4;
        vec3 look = mix(vec3(grey), c, 0.15) * vec3(1.0, 0.93, 0.9) * vignette + bloom * _BloomIntensity * 0.6;
        fragColor = vec4(look, 1.0);
    } else {
        vec3 c = texture(_MainTex, vUV).rgb;
        vec3 bloom = texture(_BloomTex, vUV).rgb;
        fragColor = vec4(c + bloom * _BloomIntensity, 1.0);
    }
}
