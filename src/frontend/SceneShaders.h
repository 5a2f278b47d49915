#pragma once
// GLSL sources of the scene and UI passes (kept together so the lighting stays consistent).

namespace frontend::shaders {

inline constexpr const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vLocal = aPos;
  gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
uniform vec4 uColor;
uniform vec4 uPatternColor;
// PATTERN and FOGGED: the lit program is built once for each (see SceneRenderer).
const int kPattern = PATTERN;
const bool kFogged = FOGGED == 1;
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

void main() {
  vec3 n = normalize(vNormal);
  vec3 base = uColor.rgb;
  if (kPattern != 0) base = mix(base, uPatternColor.rgb, PatternMask(vLocal));
  // Wrapped diffuse keeps the shaded side readable; the hemisphere ambient tints it with the sky.
  float diffuse = clamp(dot(n, uLightDir) * 0.75 + 0.25, 0.0, 1.0);
  vec3 ambient = mix(uGroundTint, uSkyTop, n.y * 0.5 + 0.5);
  vec3 toCamera = uCameraPos - vWorld;
  float distanceToCamera = length(toCamera);
  vec3 viewDir = toCamera / max(distanceToCamera, 1e-6);
  // Whole powers by multiplying: the software rasteriser turns pow() into an exp and a log
  // per pixel.
  float h = max(dot(n, normalize(uLightDir + viewDir)), 0.0);
  float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4, h16 = h8 * h8;
  float highlight = h16 * h16 * h8 * 0.25;
  float facing = 1.0 - max(dot(n, viewDir), 0.0);
  float rim = facing * facing * facing * 0.18;
  vec3 colour = base * (ambient * 0.5 + vec3(1.0, 0.97, 0.9) * diffuse * 0.72) + vec3(highlight + rim);
  float fog = kFogged ? smoothstep(uFog.x, uFog.y, distanceToCamera) : 0.0;
  fragColor = vec4(mix(colour, uHorizon, fog * 0.85), uColor.a);
}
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
