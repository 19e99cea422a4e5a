// Car body paint: the vertex colour is a shade factor on "_MainColor"; the decal image
// ("_MainTex", alpha = shape) sits on the paint in "_DecalColor".
uniform vec4 _MainColor;
uniform vec4 _DecalColor;
uniform sampler2D _MainTex;
uniform float _DecalOn;
uniform float _Glossiness;
in vec4 vReflect;
void main() {
    vec3 base = vColor.rgb * _MainColor.rgb;
    vec4 decal = texture(_MainTex, vUV);
    float a = decal.a * _DecalOn;
    vec3 albedo = mix(base, decal.rgb * _DecalColor.rgb * vColor.rgb, a);
    vec3 lit = Shade(albedo, SurfaceNormal(), _Glossiness);
    // The lacquer mirrors the sky; the back faces of thin parts do not.
    lit = mix(lit, vReflect.rgb, gl_FrontFacing ? vReflect.a * clamp(_Glossiness, 0.2, 1.0) : 0.0);
    fragColor = Fog(lit, 1.0);
}
