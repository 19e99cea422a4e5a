// Tube shells: a light grid on tinted glass. _GlassColor is the glass (its alpha how much it
// hides: the top half is see-through); the lines take a touch of the tube's stripe colour
// _ColorA. The lines are filtered by their on-screen size and fade into their average
// where a grid cell gets only a few pixels, so the far end of a tube reads as clean glass
// instead of a shimmering moire.
uniform vec4 _GlassColor;
uniform vec4 _ColorA;
uniform vec4 _MainTex_ST;
void main() {
    vec2 uv = vUV * _MainTex_ST.xy * vec2(12.0, 1.0);
    vec2 fw = max(fwidth(uv), vec2(1e-4));
    const float halfWidth = 0.06;
    vec2 d = 0.5 - abs(fract(uv) - 0.5);  // distance to the nearest line, in cells
    vec2 cover = 1.0 - smoothstep(halfWidth - fw, halfWidth + fw, d);
    float line = max(cover.x, cover.y);
    // Average cover of a cell: two crossing bands 2 * halfWidth wide.
    const float average = 1.0 - (1.0 - 2.0 * halfWidth) * (1.0 - 2.0 * halfWidth);
    line = mix(line, average, smoothstep(0.05, 0.2, max(fw.x, fw.y)));
    vec3 lineColor = mix(vec3(1.0), _ColorA.rgb, 0.35);
    vec3 albedo = mix(_GlassColor.rgb, lineColor, line);
    fragColor = Lit(albedo, 0.3, mix(_GlassColor.a, 1.0, line * 0.8));
}
