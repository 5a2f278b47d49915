/*
 * Holds the GLSL 3.30 text of the render passes as string constants, vertex and fragment stages
 * apart, to be paired when a program is built. The lit vertex shader feeds both the lit and the
 * depth-only fragment shader, so a change to how it places a vertex moves both passes. The lit
 * fragment text does not compile alone: PATTERN, FOGGED and SURFACED must be defined as numbers,
 * after the #version line, which has to stay first. Names of uniforms and varyings are matched
 * only when programs are built or used, so a rename here brings no C++ compile error.
 */
#pragma once
// GLSL sources of the scene and UI passes (kept together so the lighting stays consistent).

namespace frontend::shaders {

// The ripple is a decaying sine behind a moving front. At t = 0.2 the front is at 3.5 * 0.2 = 0.7:
// points up to r = 0.7 swing at full strength and those beyond 1.1 are still at rest. The
// projection onto the face needs uRippleAxis to be of unit length. The push is divided by the
// scale along the axis because uModel multiplies it back, which keeps the height in world units.
// The slope is exaggerated three times so that the light shows it, and vLocal passes on the
// undisturbed position so that patterns don't slide with the wave.
inline constexpr const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
// A net that caught a ball: rings run out from where it was struck (local point, seconds since;
// w < 0 when the surface is still) across the face whose normal is uRippleAxis.
uniform vec4 uRipple;
uniform vec3 uRippleScale;  // the object's scale, so the rings stay round on a stretched net
uniform vec3 uRippleAxis;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
// The depth pass (kDepthFragment) lays the very depth the lit pass would.
invariant gl_Position;
void main() {
  vec3 pos = aPos;
  vec3 normal = aNormal;
  if (uRipple.w >= 0.0) {
    vec3 off = (aPos - uRipple.xyz) * uRippleScale;
    off -= dot(off, uRippleAxis) * uRippleAxis;
    float r = length(off), t = uRipple.w;
    const float k = 7.0, speed = 3.5;
    float reached = smoothstep(0.0, 0.4, speed * t - r + 0.4);
    float size = 0.09 * exp(-3.0 * t) * exp(-0.5 * r) * reached;
    float phase = k * (r - speed * t);
    float face = abs(dot(aNormal, uRippleAxis));
    pos += uRippleAxis * (size * sin(phase) * face / max(dot(uRippleScale, uRippleAxis), 1e-3));
    vec3 radial = r > 1e-4 ? off / r : vec3(0.0);
    // The slope tilts the normal in world units; times the scale, the normal matrix undoes it.
    normal = (aNormal - face * 3.0 * size * k * cos(phase) * radial) * uRippleScale;
  }
  vec4 world = uModel * vec4(pos, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * normal;
  vLocal = aPos;
  gl_Position = uViewProj * world;
}
)";

// Built once for each pattern, with and without fog, and with a ball's surface (see SceneRenderer):
// the software renderer runs every side of a branch on a uniform for every pixel.
inline constexpr const char* kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
uniform vec4 uColor;
uniform vec4 uPatternColor;
// PATTERN, FOGGED and SURFACED are fixed when the program is built.
const int kPattern = PATTERN;
const bool kFogged = FOGGED == 1;
#if SURFACED
uniform int uPanels;        // a ball's two-tone panels over its pattern
uniform vec4 uPanelColor;
uniform vec3 uSurface;      // highlight sharpness, highlight strength, rim strength
uniform vec4 uGlow;         // colour and strength of a rare ball's own light
#endif
uniform vec3 uLightDir;     // towards the light
uniform vec3 uSkyTop;
uniform vec3 uHorizon;
uniform vec3 uGroundTint;
uniform vec3 uCameraPos;
uniform vec2 uFog;          // start, end distance
out vec4 fragColor;

const vec3 kIco[12] = vec3[12](
  vec3(0.0, 0.526, 0.851), vec3(0.0, -0.526, 0.851), vec3(0.0, 0.526, -0.851), vec3(0.0, -0.526, -0.851),
  vec3(0.526, 0.851, 0.0), vec3(-0.526, 0.851, 0.0), vec3(0.526, -0.851, 0.0), vec3(-0.526, -0.851, 0.0),
  vec3(0.851, 0.0, 0.526), vec3(-0.851, 0.0, 0.526), vec3(0.851, 0.0, -0.526), vec3(-0.851, 0.0, -0.526));

float PatternMask(vec3 p) {
  vec3 d = normalize(p + vec3(1e-5));
  if (kPattern == 1) return step(0.5, fract(p.y * 3.0 + 0.25));
  if (kPattern == 2) {
    float best = 0.0;
    for (int i = 0; i < 12; ++i) best = max(best, dot(d, kIco[i]));
    return smoothstep(0.90, 0.915, best);
  }
  if (kPattern == 3) {
    vec3 c = floor(d * 2.5 + 8.0);
    return mod(c.x + c.y + c.z, 2.0);
  }
  if (kPattern == 4) return 1.0 - smoothstep(0.16, 0.18, abs(d.y));
  return 0.0;
}

#if SURFACED
// x: how much of the panel colour, y: how much dark seam.
vec2 PanelMask(vec3 p) {
  vec3 d = normalize(p + vec3(1e-5));
  if (uPanels == 1) {
    // Twelve pentagons among hexagons: the nearest of the icosahedron's corners or of its face
    // centres, folded into one octant since both sets are symmetric in every axis.
    vec3 a = abs(d);
    float pentagon = max(max(dot(a, vec3(0.0, 0.526, 0.851)), dot(a, vec3(0.526, 0.851, 0.0))),
                         dot(a, vec3(0.851, 0.0, 0.526))) + 0.012;
    float hexagon = max(max(dot(a, vec3(0.577)), dot(a, vec3(0.934, 0.357, 0.0))),
                        max(dot(a, vec3(0.357, 0.0, 0.934)), dot(a, vec3(0.0, 0.934, 0.357))));
    float edge = pentagon - hexagon;
    return vec2(smoothstep(-0.003, 0.003, edge), 1.0 - smoothstep(0.004, 0.012, abs(edge)));
  }
  if (uPanels == 2) {
    float line = min(min(abs(d.x), abs(d.y)), abs(abs(d.z) - 0.72));
    return vec2(1.0 - smoothstep(0.035, 0.06, line), 0.0);
  }
  if (uPanels == 3) {
    float seam = abs(d.z - 0.55 * cos(2.0 * atan(d.y, d.x)) * sqrt(max(0.0, 1.0 - d.z * d.z)));
    return vec2(1.0 - smoothstep(0.05, 0.08, seam), 0.0);
  }
  if (uPanels == 4) return vec2(smoothstep(-0.01, 0.01, d.y), 1.0 - smoothstep(0.015, 0.04, abs(d.y)));
  return vec2(0.0);
}

#endif

void main() {
  vec3 n = normalize(vNormal);
  vec3 base = uColor.rgb;
  if (kPattern != 0) base = mix(base, uPatternColor.rgb, PatternMask(vLocal));
#if SURFACED
  if (uPanels != 0) {
    vec2 panel = PanelMask(vLocal);
    base = mix(base, uPanelColor.rgb, panel.x) * (1.0 - 0.6 * panel.y);
  }
#endif
  // Wrapped diffuse keeps the shaded side readable; the hemisphere ambient tints it with the sky.
  float diffuse = clamp(dot(n, uLightDir) * 0.75 + 0.25, 0.0, 1.0);
  vec3 ambient = mix(uGroundTint, uSkyTop, n.y * 0.5 + 0.5);
  vec3 toCamera = uCameraPos - vWorld;
  float distanceToCamera = length(toCamera);
  vec3 viewDir = toCamera / max(distanceToCamera, 1e-6);
  float h = max(dot(n, normalize(uLightDir + viewDir)), 0.0);
  float facing = 1.0 - max(dot(n, viewDir), 0.0);
#if SURFACED
  // A ball's finish: few pixels, so its own sharpness through pow().
  float highlight = pow(h, uSurface.x) * uSurface.y;
  float rim = facing * facing * facing * uSurface.z;
#else
  // Whole powers by multiplying: the software rasteriser turns pow() into an exp and a log
  // per pixel.
  float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4, h16 = h8 * h8;
  float highlight = h16 * h16 * h8 * 0.25;
  float rim = facing * facing * facing * 0.18;
#endif
  vec3 colour = base * (ambient * 0.5 + vec3(1.0, 0.97, 0.9) * diffuse * 0.72) + vec3(highlight + rim);
#if SURFACED
  colour += uGlow.rgb * uGlow.a * (0.3 + 0.7 * facing);
#endif
  float fog = kFogged ? smoothstep(uFog.x, uFog.y, distanceToCamera) : 0.0;
  fragColor = vec4(mix(colour, uHorizon, fog * 0.85), uColor.a);
}
)";

// Depth alone, after the lit vertex shader: the kept layer's meshes lay their depth again under
// what moves, without a pixel shaded.
inline constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Vertex-coloured, unlit: ribbons, trails and the soft shadows.
inline constexpr const char* kUnlitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUv;
void main() {
  vColor = aColor;
  vUv = aUv;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Shapes only the alpha; the colour is not multiplied by it, so blending has to use the source
// alpha. A blob is full out to r = 0.2 and gone at r = 1, which leaves the corners of its quad (r
// about 1.41) clear. A ribbon reads only vUv.y, with its middle at 0.5: halfway to an edge it
// keeps 1 - 1/64 of its alpha, at nine tenths about 0.47, and none at the edge.
inline constexpr const char* kUnlitFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
uniform int uMode;  // 0 ribbon (soft edges across), 1 round blob
out vec4 fragColor;
void main() {
  float a;
  if (uMode == 1) {
    float r = length(vUv * 2.0 - 1.0);
    a = 1.0 - smoothstep(0.2, 1.0, r);
  } else {
    float across = vUv.y * 2.0 - 1.0, across2 = across * across;
    a = 1.0 - across2 * across2 * across2;  // the sixth power without pow(), an exp and a log a pixel here
  }
  fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Covers the screen with one triangle made from gl_VertexID alone, so it takes a draw of three
// vertices and no vertex buffer. IDs 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3); what sticks
// out is clipped. vHeight is 0, 0 and 2 there, which interpolates to 0 at the bottom of the screen
// and 1 at the top. The depth equals the usual clear value of 1, so a strict less-than depth test
// would reject the sky.
inline constexpr const char* kSkyVertex = R"(#version 330 core
out float vHeight;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
  vHeight = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: behind everything
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in float vHeight;
uniform vec3 uSkyTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
  fragColor = vec4(mix(uHorizon, uSkyTop, smoothstep(0.0, 1.0, vHeight)), 1.0);
}
)";

// Maps positions with the origin at the bottom left and y upwards to clip space; aPos and uScreen
// must be in the same unit. On a 1080 by 1920 screen, (540, 480) becomes (0, -0.5). Every vertex
// gets the same depth, so what overlaps is settled by the order of drawing.
inline constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The vertex colour tints the texel and scales its alpha: white leaves the picture as it is, and
// an alpha of 0.5 halves its opacity. Any change to this formula has to be carried over to
// kUiSolidFragment, or plain fills will no longer match.
inline constexpr const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  fragColor = texture(uTexture, vUv) * vColor;
}
)";

// Plain fills: what the textured shader gives with the white texel, without sampling it.
inline constexpr const char* kUiSolidFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

}  // namespace frontend::shaders
