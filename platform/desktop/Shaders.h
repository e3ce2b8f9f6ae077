/*
 * Shader text in vertex and fragment pairs, one pair for each kind of thing the renderer draws. No
 * string carries a #version line, so the version and any #define must be put in front before
 * compiling. Attribute locations and uniform names are the contract with the drawing code, and the
 * outputs of a vertex shader must match the inputs of its fragment shader by name and type. Mesh,
 * rope and ground colours go in squared and leave through sqrt(); the other programs write colours
 * as given, so those must arrive ready for the screen.
 */
#pragma once
// GLSL 330 core sources of the renderer. Colours are lit as squared sRGB
// (gamma 2.0) and encoded back with sqrt(): an unlit colour round-trips
// exactly and no pow() runs per pixel. Features come in by #define.
namespace Desktop::Shaders {

// Lighting shared by the 3D programs: one key light plus a hemisphere.
#define KW_LIGHT_GLSL           \
    "uniform vec3 uLightDir;\n" \
    "uniform vec3 uKey;\n"      \
    "uniform vec3 uSky;\n"      \
    "uniform vec3 uBounce;\n"   \
    "uniform vec3 uEye;\n"      \
    "vec3 Ambient(vec3 n) { return mix(uBounce, uSky, 0.5 + 0.5 * n.y); }\n"

// The world position is worked out once and used for both lighting and projection, so the two
// cannot drift apart. Normals need their own matrix, the inverse transpose of the model's 3x3
// part, or an uneven scale tilts them: with x stretched by 2, a slope normal of (1, 1, 0) must
// become (0.5, 1, 0), not (2, 1, 0). Its length does not matter, because MeshFs normalises after
// interpolation.
inline constexpr const char* MeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    gl_Position = uViewProj * w;
}
)";

// uLightDir points from the surface towards the light and must have unit length, since it is used
// in the dot products as it comes. uSpec.y must be above zero, because pow(0, y) is undefined
// otherwise. Ambient light is uSky for a normal pointing straight up, uBounce straight down and an
// even mix on a vertical wall. The rim term is a cube: facing the eye it adds nothing, at dot(n,
// v) = 0.5 it adds 0.125 of uRim, at the silhouette all of it. Albedo arrives squared, so a screen
// value of 0.5 is passed as 0.25.
inline constexpr const char* MeshFs = KW_LIGHT_GLSL R"(
in vec3 vWorld;
in vec3 vNormal;
uniform vec3 uAlbedo;
uniform vec2 uSpec;   // strength, exponent
uniform float uRim;
uniform float uAlpha;
out vec4 oColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uEye - vWorld);
    vec3 h = normalize(uLightDir + v);
    float ndl = max(dot(n, uLightDir), 0.0);
    vec3 c = uAlbedo * (uKey * ndl + Ambient(n));
    c += uKey * (uSpec.x * pow(max(dot(n, h), 0.0), uSpec.y) * step(0.0, ndl));
    float rim = 1.0 - max(dot(n, v), 0.0);
    c += vec3(uRim * rim * rim * rim);
    oColor = vec4(sqrt(max(c, vec3(0.0))), uAlpha);
}
)";

// Rope vertices are already in world space, so there is no model matrix. RopeFs reads aUV.x as
// length along the rope in diameters and aUV.y as the way round, 0 to 1. Its twist uses 3.0 * y, a
// whole number per turn, so the pattern meets itself at the seam; the seam needs separate vertices
// for y = 0 and y = 1, or interpolation would run back through the whole pattern. The twist also
// adds 1.6 * x, so plies repeat every 0.625 diameters along the rope. The tangent need not be
// exactly perpendicular to the normal, since RopeFs straightens it per pixel.
inline constexpr const char* RopeVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aNormal;
layout(location = 2) in vec4 aTangent;
layout(location = 3) in vec2 aUV;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vTangent;
out vec2 vUV;
void main() {
    vWorld = aPos;
    vNormal = aNormal.xyz;
    vTangent = aTangent.xyz;
    vUV = aUV;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Three twisted plies and fibres from the surface parameters, a colour
// pattern carried in luminance (bands, dots or none), and the dark edge
// that outlines the rope without extra geometry.
inline constexpr const char* RopeFs = KW_LIGHT_GLSL R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vTangent;
in vec2 vUV;
uniform vec3 uAlbedo;
uniform vec3 uTint;
uniform vec3 uOutline;
out vec4 oColor;
const float PI = 3.14159265;
void main() {
    vec3 n = normalize(vNormal);
    vec3 t = normalize(vTangent - n * dot(vTangent, n));
    vec3 v = normalize(uEye - vWorld);
    float phi = 3.0 * vUV.y + 1.6 * vUV.x;
    float f = fract(phi);
    float ply = sin(PI * f);
    float slope = cos(PI * f);
    vec3 g = normalize(1.6 * t + (3.0 / PI) * cross(n, t));
    float fibre = (fract(7.0 * phi) - 0.5) * (1.0 - smoothstep(0.3, 0.6, fwidth(7.0 * phi)));
    vec3 np = normalize(n - g * (0.55 * slope + 0.18 * fibre));

    vec3 albedo = uAlbedo;
#ifdef PATTERN_BANDS
    float bu = fract(vUV.x / 1.6);
    float be = max(0.06, fwidth(vUV.x / 1.6));
    float band = smoothstep(0.0, be, bu) * (1.0 - smoothstep(0.45 - be, 0.45, bu));
    albedo = mix(albedo, uTint, band);
#endif
#ifdef PATTERN_DOTS
    // Cells one diameter long and a third of the way round; every other
    // ring of dots is offset by half a cell so they read as dots, not stripes.
    float row = floor(vUV.x);
    vec2 cell = vec2(fract(vUV.x) - 0.5, (fract(vUV.y * 3.0 + 0.5 * mod(row, 2.0)) - 0.5) * (PI / 3.0));
    float de = max(0.06, fwidth(vUV.x));
    float dotMask = 1.0 - smoothstep(0.2 - de, 0.2 + de, length(cell));
    albedo = mix(albedo, uTint, dotMask);
#endif
    albedo *= mix(0.55, 1.0, ply);

    vec3 h = normalize(uLightDir + v);
    float ndl = max(dot(np, uLightDir), 0.0);
    vec3 c = albedo * (uKey * ndl + Ambient(np));
    c += uKey * (0.25 * pow(max(dot(np, h), 0.0), 24.0) * step(0.0, ndl));

    // The dark edge is measured across the rope as the screen shows it:
    // s is the distance from the rope's axis over its radius (0 on the axis,
    // 1 at the silhouette), which grows linearly in screen space, so the edge
    // is the same number of pixels on both sides of a rope at any tilt. The
    // view direction loses its part along the rope first: a rope pointing
    // towards the camera would otherwise never reach s = 1 on its near side.
    vec3 vp = v - t * dot(v, t);
    float e = abs(dot(n, vp)) / max(length(vp), 1e-3);
    float s = sqrt(max(0.0, 1.0 - e * e));
    float w = max(fwidth(s), 1e-3);
    c = mix(c, uOutline, smoothstep(0.66 - w, 0.66 + w, s));
    oColor = vec4(sqrt(max(c, vec3(0.0))), 1.0);
}
)";

inline constexpr const char* GroundVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in float aShade;
uniform mat4 uViewProj;
uniform float uDetailScale;
out vec2 vDetailUV;
out float vShade;
void main() {
    vDetailUV = aPos.xz * uDetailScale;
    vShade = aShade;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Flat ground is lit the same everywhere, so its lit colour comes from the
// CPU; only the baked detail and the vignette vary per pixel.
inline constexpr const char* GroundFs = R"(
in vec2 vDetailUV;
in float vShade;
uniform vec3 uGroundLit;
uniform sampler2D uDetail;
out vec4 oColor;
void main() {
    float d = texture(uDetail, vDetailUV).r;
    vec3 c = uGroundLit * vShade * (0.96 + 0.08 * d);
    oColor = vec4(sqrt(c), 1.0);
}
)";

// Blob shadows (instanced quads) and rope ribbons share the fragment maths.
inline constexpr const char* BlobVs = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aBlob;  // x, z, radius, strength
uniform mat4 uViewProj;
out vec2 vLocal;
out float vStrength;
void main() {
    vLocal = aCorner;
    vStrength = aBlob.w;
    vec3 p = vec3(aBlob.x + aCorner.x * aBlob.z, 0.002, aBlob.y + aCorner.y * aBlob.z);
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// vLocal is the quad corner before scaling, so r is 0 at the centre and 1 at the blob's radius.
// The shadow is at full strength up to r = 0.2 and gone at 1, which leaves the corners of the quad
// clear. At strength 1 the alpha peaks at 0.45 and is 0.225 at r = 0.6, halfway down the
// smoothstep. The colour is not multiplied by alpha, so the blend function has to do it.
inline constexpr const char* BlobFs = R"(
in vec2 vLocal;
in float vStrength;
uniform vec3 uShadowColor;
out vec4 oColor;
void main() {
    float r = length(vLocal);
    oColor = vec4(uShadowColor, vStrength * 0.45 * (1.0 - smoothstep(0.2, 1.0, r)));
}
)";

// Flat rings lying in a horizontal plane: the drop-target ring at a rod's
// base and the ring around a lifted handle.
inline constexpr const char* RingVs = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentre;  // x, y, z, outer radius
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;   // ring width / radius, dash count (0 solid), shape (0 ring, 1 cross, 2 bars, 3 dots), unused
uniform mat4 uViewProj;
out vec2 vLocal;
flat out vec4 vColor;
flat out vec4 vShape;
void main() {
    vLocal = aCorner;
    vColor = aColor;
    vShape = aShape;
    vec3 p = aCentre.xyz + vec3(aCorner.x, 0.0, aCorner.y) * aCentre.w;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Everything is measured in units of the outer radius, and aa is a little over one pixel in that
// unit, so edges stay equally sharp at any distance. The ring covers r from 1 - w to 1. Dashes
// split the turn into equal cells with the second half drawn: 8 dashes give 22.5 degrees on and
// 22.5 off, and a whole count is needed for them to close cleanly. Shape codes are floats, hence
// the tests at half values. They are flat, so neighbouring pixels of a quad take the same branch,
// which fwidth() inside the cross needs.
inline constexpr const char* RingFs = R"(
in vec2 vLocal;
flat in vec4 vColor;
flat in vec4 vShape;
out vec4 oColor;
void main() {
    float r = length(vLocal);
    float w = vShape.x;
    float aa = fwidth(r) * 1.2;
    float ring = smoothstep(1.0 - w - aa, 1.0 - w + aa, r) * (1.0 - smoothstep(1.0 - aa, 1.0 + aa, r));
    float dashes = vShape.y;
    float a = atan(vLocal.y, vLocal.x) / 6.2831853 * max(dashes, 1.0);
    float dash = dashes > 0.0 ? step(0.5, fract(a)) : 1.0;
    float shape = ring * dash;
    if (vShape.z > 0.5 && vShape.z < 1.5) {
        // A cross: two bars along the diagonals, as wide as the ring would be.
        float bar = min(abs(vLocal.x - vLocal.y), abs(vLocal.x + vLocal.y)) * 0.70710678;
        float daa = fwidth(bar) * 1.2;
        shape = (1.0 - smoothstep(0.5 * w - daa, 0.5 * w + daa, bar)) * (1.0 - smoothstep(0.8 - aa, 0.8 + aa, r));
    } else if (vShape.z > 1.5 && vShape.z < 2.5) {
        // Two bars (the banded rope's emblem).
        vec2 q = vec2(abs(abs(vLocal.x) - 0.62) - 0.13, abs(vLocal.y) - 0.5);
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0);
        shape = 1.0 - smoothstep(-aa, aa, d);
    } else if (vShape.z > 2.5) {
        // Three dots (the dotted rope's emblem).
        float d = 1e9;
        for (int i = 0; i < 3; ++i) {
            float a = 1.5707963 + 2.0943951 * float(i);
            d = min(d, length(vLocal - 0.66 * vec2(cos(a), sin(a))) - 0.19);
        }
        shape = 1.0 - smoothstep(-aa, aa, d);
    }
    oColor = vec4(vColor.rgb, vColor.a * shape);
}
)";

// aAcross must run from -1 on one edge through 0 on the centre line to 1 on the other, because
// RibbonFs takes its absolute value as the distance from the middle. Unlike BlobVs, which sets its
// quads at a height of 0.002, this shader adds no lift: the vertices must already be clear of the
// ground, or the two surfaces will flicker against each other.
inline constexpr const char* RibbonVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in float aAcross;
uniform mat4 uViewProj;
out float vAcross;
void main() {
    vAcross = aAcross;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The middle quarter of the half width has the full alpha of 0.32, which then falls smoothly to
// nothing at both edges; at 0.625 across it is 0.16. There is no fade along the length, so the
// ends of the ribbon are as dark as the rest. With ordinary alpha blending, two ribbons that cross
// add up: where both are at full strength they cover 1 - 0.68 * 0.68, about 0.54.
inline constexpr const char* RibbonFs = R"(
in float vAcross;
uniform vec3 uShadowColor;
out vec4 oColor;
void main() {
    oColor = vec4(uShadowColor, 0.32 * (1.0 - smoothstep(0.25, 1.0, abs(vAcross))));
}
)";

// The backdrop: a full-screen quad at the far plane, drawn after the scene
// so covered pixels fail the depth test.
inline constexpr const char* SkyVs = R"(
layout(location = 0) in vec2 aPos;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec3 vColor;
void main() {
    vColor = mix(uBottom, uTop, aPos.y * 0.5 + 0.5);
    gl_Position = vec4(aPos, 1.0, 1.0);
}
)";

// The gradient is written without sqrt(), so uTop and uBottom are screen colours and not squared
// ones like the mesh albedo. SkyVs puts the quad at a depth of exactly 1.0. With a depth buffer
// cleared to 1.0, the test must therefore accept equal depth, or the sky would fail everywhere,
// also where nothing was drawn.
inline constexpr const char* SkyFs = R"(
in vec3 vColor;
out vec4 oColor;
void main() { oColor = vec4(vColor, 1.0); }
)";

// A scaled-down scene stretched onto the window. Samples stay inside the
// part of the target the scene was drawn in, so its edge never bleeds in
// what lies beyond.
inline constexpr const char* UpscaleVs = R"(
layout(location = 0) in vec2 aPos;
out vec2 vUV;
void main() {
    vUV = vec2(0.5 + 0.5 * aPos.x, 0.5 - 0.5 * aPos.y);  // the target is upside down
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

// The clamp to the last texel centre is more than the edge mode needs, and
// kept on purpose: a bare texture lookup qualifies for llvmpipe's linear
// fast path, which reads a BGRA target with red and blue swapped.
inline constexpr const char* UpscaleFs = R"(
in vec2 vUV;
uniform sampler2D uTex;
uniform vec2 uUvMax;
out vec4 oColor;
void main() { oColor = vec4(texture(uTex, min(vUV, uUvMax)).rgb, 1.0); }
)";

// Particles: instanced quads, camera-facing in the world or flat on the
// screen (SCREEN_SPACE, in pixels) for confetti.
inline constexpr const char* ParticleVs = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPosSize;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;  // angle, x scale, aspect, round
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
uniform vec2 uScreen;
out vec2 vLocal;
out vec4 vColor;
out float vRound;
void main() {
    float c = cos(aShape.x), s = sin(aShape.x);
    vec2 q = aCorner * vec2(aShape.y, aShape.z);
    q = vec2(c * q.x - s * q.y, s * q.x + c * q.y);
    vLocal = aCorner;
    vColor = aColor;
    vRound = aShape.w;
#ifdef SCREEN_SPACE
    vec2 px = aPosSize.xy + q * aPosSize.w;
    gl_Position = vec4(px / uScreen * 2.0 - 1.0, 0.0, 1.0);
#else
    vec3 p = aPosSize.xyz + (uCamRight * q.x + uCamUp * q.y) * aPosSize.w;
    gl_Position = uViewProj * vec4(p, 1.0);
#endif
}
)";

// vRound chooses between a hard-edged quad at 0 and a soft disc at 1; values between them only
// make the corners partly clear. The disc is solid up to r = 0.7 and gone at 1, so at r = 0.85 its
// alpha is halved. vLocal is the corner before scale and rotation, so the disc follows the quad:
// an uneven x scale or aspect makes it an ellipse that turns with the particle.
inline constexpr const char* ParticleFs = R"(
in vec2 vLocal;
in vec4 vColor;
in float vRound;
out vec4 oColor;
void main() {
    float r = length(vLocal);
    float disc = 1.0 - smoothstep(0.7, 1.0, r);
    oColor = vec4(vColor.rgb, vColor.a * mix(1.0, disc, vRound));
}
)";

// UI: one instanced quad per rounded element, coverage from a rounded-box
// distance in pixels with a 1 px analytic edge, its shadow in the same pass,
// and icons as small distance-field compositions.
inline constexpr const char* UiBoxVs = R"(
layout(location = 0) in vec2 aCorner;     // 0..1
layout(location = 1) in vec4 aRect;       // x, y, w, h in pixels (bottom left)
layout(location = 2) in vec4 aRadii;      // corner radii: bl, br, tr, tl
layout(location = 3) in vec4 aFill;
layout(location = 4) in vec4 aBorder;     // colour (also the icon's)
layout(location = 5) in vec4 aParams;     // border width, shadow offset, shadow blur, shadow alpha
layout(location = 6) in vec4 aIcon;       // icon id, parameter, icon size (fraction of the short side), unused
uniform vec2 uScreen;
out vec2 vP;
flat out vec4 vRect;
flat out vec4 vRadii;
flat out vec4 vFill;
flat out vec4 vBorder;
flat out vec4 vParams;
flat out vec4 vIcon;
void main() {
#ifdef FLAT
    float m = 0.0;
#else
    float m = aParams.z + abs(aParams.y) + 2.0;
#endif
    vec2 lo = aRect.xy - vec2(m);
    vec2 hi = aRect.xy + aRect.zw + vec2(m);
    vec2 p = mix(lo, hi, aCorner);
    vP = p;
    vRect = aRect;
    vRadii = aRadii;
    vFill = aFill;
    vBorder = aBorder;
    vParams = aParams;
    vIcon = aIcon;
    gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Distances are pixels, negative inside, so a pixel centred on the edge gets half coverage. The
// border grows inwards: at width 2 it is full at d = -1, half at -2 and gone at -3. Icon distances
// are multiplied by unit to return to pixels, which keeps icon edges one pixel soft at any size. Y
// points up, so a positive offset drops the shadow. With SHADOW the blur must be above zero, since
// smoothstep() needs rising edges. Dividing by a gives unmultiplied colour: element alpha 0.5 over
// shadow 0.4 gives a = 0.7.
inline constexpr const char* UiBoxFs = R"(
in vec2 vP;
flat in vec4 vRect;
flat in vec4 vRadii;
flat in vec4 vFill;
flat in vec4 vBorder;
flat in vec4 vParams;
flat in vec4 vIcon;
out vec4 oColor;
const float PI = 3.14159265;

float RoundBox(vec2 p, vec2 b, vec4 r) {
    float rr = p.x > 0.0 ? (p.y > 0.0 ? r.z : r.y) : (p.y > 0.0 ? r.w : r.x);
    rr = min(rr, min(b.x, b.y));
    vec2 q = abs(p) - b + rr;
    return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - rr;
}
float Box(vec2 p, vec2 b) {
    vec2 q = abs(p) - b;
    return min(max(q.x, q.y), 0.0) + length(max(q, 0.0));
}
float Segment(vec2 p, vec2 a, vec2 b, float w) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h) - w;
}
float Triangle(vec2 p, vec2 a, vec2 b, vec2 c) {
    vec2 e0 = b - a, e1 = c - b, e2 = a - c;
    vec2 v0 = p - a, v1 = p - b, v2 = p - c;
    vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
    vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
    vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
    float s = sign(e0.x * e2.y - e0.y * e2.x);
    vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                     vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                 vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -sqrt(d.x) * sign(d.y);
}
float Arc(vec2 p, float r, float w, float from, float sweep) {
    // Distance to a ring of radius r limited to angles [from, from + sweep].
    float a = mod(atan(p.y, p.x) - from, 2.0 * PI);
    float ring = abs(length(p) - r) - w;
    if (a <= sweep) return ring;
    vec2 e0 = r * vec2(cos(from), sin(from));
    vec2 e1 = r * vec2(cos(from + sweep), sin(from + sweep));
    return min(length(p - e0), length(p - e1)) - w;
}
// Icons in a unit box (-1..1), distances in that unit.
float Icon(int id, vec2 q, float param) {
    if (id == 1) return min(Box(q - vec2(-0.32, 0.0), vec2(0.14, 0.5)), Box(q - vec2(0.32, 0.0), vec2(0.14, 0.5)));
    if (id == 2) {
        float arc = Arc(q, 0.5, 0.1, PI * 0.5 + 0.45, 2.0 * PI * 300.0 / 360.0);
        vec2 tip = 0.5 * vec2(cos(PI * 0.5 + 0.45), sin(PI * 0.5 + 0.45));
        return min(arc, Triangle(q, tip + vec2(-0.02, 0.26), tip + vec2(-0.02, -0.26), tip + vec2(0.3, 0.0)));
    }
    if (id == 3) {
        float t0 = Triangle(q, vec2(-0.62, 0.42), vec2(-0.62, -0.42), vec2(-0.08, 0.0));
        float t1 = Triangle(q, vec2(-0.12, 0.42), vec2(-0.12, -0.42), vec2(0.42, 0.0));
        return min(min(t0, t1), Box(q - vec2(0.54, 0.0), vec2(0.08, 0.42)));
    }
    if (id == 4) {
        vec2 r1 = mat2(0.7071, 0.7071, -0.7071, 0.7071) * q;
        return min(Box(r1, vec2(0.6, 0.1)), Box(r1, vec2(0.1, 0.6)));
    }
    if (id == 5) return Arc(q, 0.82, 0.1, PI * 0.5, -0.0001 + 2.0 * PI * clamp(param, 0.0, 1.0));
    if (id == 6) return Triangle(q, vec2(-0.35, 0.5), vec2(-0.35, -0.5), vec2(0.5, 0.0));
    if (id == 7) return min(Segment(q, vec2(-0.5, 0.0), vec2(-0.15, -0.38), 0.11), Segment(q, vec2(-0.15, -0.38), vec2(0.55, 0.42), 0.11));
    if (id == 8) return length(q) - 1.0;
    return 1e3;
}
// Variants by #define: FLAT (a plain rectangle), ICON n (that icon only;
// 0 none; without it the icon is read per element), SHADOW.
void main() {
#ifdef FLAT
    oColor = vFill;
#else
    vec2 half_ = vRect.zw * 0.5;
    vec2 p = vP - (vRect.xy + half_);
    float d = RoundBox(p, half_, vRadii);
    float cover = clamp(0.5 - d, 0.0, 1.0);
    float bw = vParams.x;
    float inBorder = bw > 0.0 ? clamp(0.5 + d + bw, 0.0, 1.0) : 0.0;
    vec4 c = mix(vFill, vBorder, inBorder);
#ifdef ICON
    const int icon = ICON;
#else
    int icon = int(vIcon.x + 0.5);
#endif
#if !defined(ICON) || ICON > 0
    if (icon > 0) {
        float unit = min(half_.x, half_.y) * vIcon.z;
        float di = Icon(icon, p / unit, vIcon.y) * unit;
        c = mix(c, vec4(vBorder.rgb, 1.0), clamp(0.5 - di, 0.0, 1.0) * vBorder.a);
    }
#endif
    c.a *= cover;
#ifdef SHADOW
    float sd = RoundBox(p + vec2(0.0, vParams.y), half_, vRadii);
    float shadow = vParams.w * (1.0 - smoothstep(-vParams.z, vParams.z, sd));
    // The element over its own shadow.
    float a = c.a + shadow * (1.0 - c.a);
    vec3 rgb = a > 0.0 ? (c.rgb * c.a) / a : vec3(0.0);
    oColor = vec4(rgb, a);
#else
    oColor = c;
#endif
#endif
}
)";

// SDL surfaces store the top row first and are uploaded in that order, so v is flipped: the bottom
// left corner samples the last row of the texture. The texture is filtered linearly, so text is
// sharp only when uRect.zw equals the texture's size and uRect.xy falls on whole pixels; at x =
// 10.5 each pixel would blend two neighbouring texels.
inline constexpr const char* TextVs = R"(
layout(location = 0) in vec2 aCorner;
uniform vec4 uRect;  // pixels, bottom left
uniform vec2 uScreen;
out vec2 vUV;
void main() {
    vUV = vec2(aCorner.x, 1.0 - aCorner.y);
    vec2 p = uRect.xy + aCorner * uRect.zw;
    gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* TextFs = R"(
in vec2 vUV;
uniform sampler2D uTex;
uniform vec4 uColor;
out vec4 oColor;
void main() { oColor = vec4(uColor.rgb, uColor.a * texture(uTex, vUV).a); }
)";

// Maps the -1 to 1 quad onto the whole texture, with the bottom left corner at (0, 0). Unlike
// UpscaleVs it does not flip vertically, so the source must have its first row at the bottom, as a
// target drawn with the usual GL orientation has.
inline constexpr const char* BlitVs = R"(
layout(location = 0) in vec2 aPos;
out vec2 vUV;
void main() { vUV = aPos * 0.5 + 0.5; gl_Position = vec4(aPos, 0.0, 1.0); }
)";

// Copies all four channels with no encoding step, so the source must already hold the values the
// destination expects. The source's alpha is kept as well: with blending on, clear parts let the
// destination show through, so an exact copy needs blending off.
inline constexpr const char* BlitFs = R"(
in vec2 vUV;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = texture(uTex, vUV); }
)";

#undef KW_LIGHT_GLSL

}  // namespace Desktop::Shaders
