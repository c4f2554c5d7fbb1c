#include "platform/gl/gl_device.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <cstring>
#include <map>
#include <unordered_map>

namespace platform {

namespace {

// Lights the shader holds: of the enabled lights, those with the lowest
// numbers shine.
constexpr int kMaxLights = 8;
// Distinct light numbers kept: a game cannot make the device hold one record
// for every number it names.
constexpr size_t kMaxLightNumbers = 4096;
// Batched vertices go straight into one buffer object of this size, used from
// front to back and orphaned when the next batch no longer fits behind the
// last one.
constexpr size_t kStreamBytes = size_t(4) << 20;
// Calls of up to this many vertices reserve their room in one step.
constexpr int32_t kWholeCallVertices = 64;

// The vertex as batched while lighting is off: the normal is only read by
// lighting, so it is left out, and a third less is written, fetched and
// copied for every vertex.
struct CompactVertex {
  float x, y, z;
  uint32_t argb;
  float u, v;
};
// The vertex of a batch whose vertices all have one colour and depth 0 (as
// everything drawn in 2D), while lighting and fog are off: the colour is a
// uniform of the batch. The software renderer runs the vertex stage on the
// drawing thread, so what it fetches, multiplies and hands on per vertex is
// that thread's time.
struct PlainVertex {
  float x, y;
  float u, v;
};
static_assert(sizeof(CompactVertex) == 24 && sizeof(GlVertex) == 36 && sizeof(PlainVertex) == 16,
              "vertex layouts are packed");

// The layouts a batch may have.
enum BatchLayout : int { kLayoutFull, kLayoutCompact, kLayoutPlain };

// The shaders are compiled once per combination of the switches below (see
// VariantKey): a feature that is off costs nothing per vertex or pixel, which
// matters most where a software renderer runs every pixel's shader.
const char* kVertexShader = R"(
#if PLAIN
layout(location = 0) in vec2 aPos;
layout(location = 3) in vec2 aUV;
uniform mat4 uFinal;
uniform mat4 uWorld;
uniform mat4 uView;
uniform mat4 uProj;
uniform vec2 uPixel;
#if HAS_TEX
out vec2 vUV;
#endif
void main() {
#if HAS_TEX
  vUV = aUV;
#endif
#if DIRECT
  // One matrix, the product of all steps.
  gl_Position = uFinal * vec4(aPos, 0.0, 1.0);
#else
  // The full variant's steps, in its order, so both place a vertex alike
  // where a turned view may put an edge right on a pixel's centre.
  vec4 clip = uProj * (uView * (uWorld * vec4(aPos, 0.0, 1.0)));
  gl_Position = vec4(clip.x + clip.w * uPixel.x, -clip.y + clip.w * uPixel.y, 2.0 * clip.z - clip.w, clip.w);
#endif
}
#else
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
uniform mat4 uWorld;
uniform mat4 uView;
uniform mat4 uProj;
uniform vec2 uPixel;
uniform int uLightOn[8];
uniform int uLightType[8];
uniform vec3 uLightDiffuse[8];
uniform vec3 uLightPos[8];
uniform vec3 uLightDir[8];
uniform vec4 uLightRangeAtt[8];
uniform float uFogStart;
uniform float uFogEnd;
// Each output exists only where the fragment variant reads it: a varying
// costs set-up work for every triangle and interpolation for every pixel.
#if MODULATE && FLAT
flat out vec4 vFlatColor;
#elif MODULATE
out vec4 vColor;
#endif
#if HAS_TEX
out vec2 vUV;
#endif
#if FOG
out float vFog;
#endif
void main() {
  // Matrices arrive in the row-vector layout, so each one acts transposed.
  vec4 world = uWorld * vec4(aPos, 1.0);
  vec4 eye = uView * world;
  vec4 clip = uProj * eye;
  vec4 color = aColor;
#if LIGHTING
  {
    vec3 n = transpose(inverse(mat3(uWorld))) * aNormal;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 8; ++i) {
      if (uLightOn[i] == 0) continue;
      if (uLightType[i] == 3) {
        sum += uLightDiffuse[i] * max(dot(n, -normalize(uLightDir[i])), 0.0);
      } else {
        vec3 d = uLightPos[i] - world.xyz;
        float dist = length(d);
        if (dist > uLightRangeAtt[i].x) continue;
        float att = uLightRangeAtt[i].y + uLightRangeAtt[i].z * dist + uLightRangeAtt[i].w * dist * dist;
        att = att > 0.0 ? 1.0 / att : 1.0;
        vec3 l = dist > 0.0 ? d / dist : vec3(0.0);
        sum += uLightDiffuse[i] * max(dot(n, l), 0.0) * att;
      }
    }
    color = vec4(clamp(aColor.rgb * sum, 0.0, 1.0), aColor.a);
  }
#endif
#if MODULATE && FLAT
  vFlatColor = color;
#elif MODULATE
  vColor = color;
#endif
#if HAS_TEX
  vUV = aUV;
#endif
#if FOG
  float range = uFogEnd - uFogStart;
  vFog = range != 0.0 ? clamp((uFogEnd - eye.z) / range, 0.0, 1.0) : (eye.z < uFogEnd ? 1.0 : 0.0);
#endif
  // Integer pixel centres: shift half a pixel; rows are stored from the top.
  gl_Position = vec4(clip.x + clip.w * uPixel.x, -clip.y + clip.w * uPixel.y, 2.0 * clip.z - clip.w, clip.w);
}
#endif
)";

const char* kFragmentShader = R"(
#if PLAIN
uniform vec4 uColour;
#elif MODULATE && FLAT
flat in vec4 vFlatColor;
#elif MODULATE
in vec4 vColor;
#endif
#if HAS_TEX
in vec2 vUV;
#endif
#if FOG
in float vFog;
#endif
uniform sampler2D uTex;
uniform float uAlphaRef;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
#if PLAIN
  vec4 c = uColour;
#elif MODULATE && FLAT
  vec4 c = vFlatColor;
#elif MODULATE
  vec4 c = vColor;
#endif
#if HAS_TEX
  vec4 t = texture(uTex, vUV);
#else
  vec4 t = vec4(1.0);
#endif
#if MODULATE
  vec4 o = t * c;
#else
  vec4 o = t;
#endif
#if ALPHA_TEST
  if (o.a * 255.0 <= uAlphaRef + 0.5) discard;
#endif
#if FOG
  o.rgb = mix(uFogColor, o.rgb, vFog);
#endif
  fragColor = o;
}
)";

struct TexInfo {
  int32_t width = 0, height = 0;
  bool render_target = false;
  GLuint fbo = 0;
};

struct Uniforms {
  GLint world, view, proj, pixel, light_on, light_type, light_diffuse, light_pos, light_dir, light_range_att,
      fog_start, fog_end, tex, alpha_ref, fog_color, final_matrix, colour;
};

// One bit per shader switch.
enum : int {
  kVariantLighting = 1,
  kVariantFog = 2,
  kVariantAlphaTest = 4,
  kVariantTexture = 8,
  kVariantModulate = 16,
  kVariantFlat = 32,
  kVariantPlain = 64,  // the plain batch layout (lighting, fog and flat off)
  kVariantDirect = 128,  // with the plain layout: one matrix for all steps (see DirectTransform)
  kVariantCount = 256,
};

struct Device {
  SDL_Window* window = nullptr;
  WindowHandle handle = nullptr;  // the same window, as the window layer knows it
  SDL_GLContext context = nullptr;
  GLuint program = 0, vao = 0, vbo = 0, sampler = 0;  // program: the variant in use
  GLuint vao_compact = 0, vao_plain = 0, vao_in_use = 0;  // vao: full vertices
  Uniforms u{};                                        // its uniforms
  int variant = -1;
  GLuint variants[kVariantCount] = {};
  Uniforms variant_uniforms[kVariantCount] = {};
  GLuint back_fbo = 0, back_colour = 0, back_depth = 0;
  int32_t back_w = 0, back_h = 0;
  bool back_has_depth = false;
  GlTexture target = 0;
  std::unordered_map<GLuint, TexInfo> textures;
  int32_t max_texture = 4096;

  // State.
  GLenum blend_src = GL_SRC_ALPHA, blend_dst = GL_ONE_MINUS_SRC_ALPHA;
  bool cull = false, lighting = false, flat = false, depth_test = false, alpha_test = false;
  int32_t alpha_ref = 0;
  bool fog = false;
  uint32_t fog_argb = 0;
  float fog_start = 0, fog_end = 1;
  bool linear = true, wrap = false, modulate = true;
  // Every light defined or enabled, by its number (any int32).
  struct LightSlot {
    GlLight light;
    bool on = false;
  };
  std::map<int32_t, LightSlot> lights;
  float m[3][16];
  bool world_identity = true;  // m[kGlWorld] is the identity
  int32_t vx = 0, vy = 0, vw = 1, vh = 1;
  GlTexture bound = 0;
  bool uniforms_dirty = true;

  GLuint ref_program = 0, ref_vao = 0, ref_vbo = 0;
  GLint ref_scale = -1, ref_colour = -1;

  // Batch: an open batch is the part of vbo from batch_start on, mapped at
  // mapped, holding batch_count vertices (compact ones while lighting is off)
  // with room for batch_room.
  int batch_kind = 0;  // 0 none, 1 points, 2 lines, 3 triangles
  uint8_t* mapped = nullptr;
  BatchLayout batch_layout = kLayoutCompact;
  uint32_t batch_argb = 0;      // the colour of every vertex of a plain batch
  uint32_t colour_uploaded = 0;  // the plain variant's colour uniform, valid while
  bool colour_valid = false;     // the variant and its uniforms stay
  size_t batch_start = 0, batch_count = 0, batch_room = 0;
  size_t stream_used = 0;  // bytes of vbo written since it was last orphaned
  GlStats stats;
  GLuint staging_fbo = 0, staging_colour = 0;
  int32_t staging_w = 0, staging_h = 0;
  // A copy of what the last present put in the window, shown again by a
  // wait for the vertical blank.
  GLuint shown_fbo = 0, shown_colour = 0;
  int32_t shown_w = 0, shown_h = 0;
  bool swap_waits = false;  // the swap interval waits for the blank
  GlTexture overlay = 0;     // shown over the whole client area by presents
};

// The module's state: the one device (null while none is made; made and
// released by its owner, never by a reset) and the buffer the presents copy
// the window into (null: none), which the platform's reset takes away since
// it belongs to the test that asked for it.
struct GlDeviceState {
  Device* device = nullptr;
  std::vector<uint8_t>* capture = nullptr;
};
GlDeviceState g_gl_device;

void Identity(float* m) {
  std::memset(m, 0, sizeof(float) * 16);
  m[0] = m[5] = m[10] = m[15] = 1;
}

GLuint Compile(GLenum kind, const char* source, std::string& error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

std::string VariantSource(int key, const char* body) {
  std::string text = "#version 330 core\n";
  const std::pair<int, const char*> switches[] = {{kVariantLighting, "LIGHTING"}, {kVariantFog, "FOG"},
                                                  {kVariantAlphaTest, "ALPHA_TEST"}, {kVariantTexture, "HAS_TEX"},
                                                  {kVariantModulate, "MODULATE"}, {kVariantFlat, "FLAT"},
                                                  {kVariantPlain, "PLAIN"}, {kVariantDirect, "DIRECT"}};
  for (const auto& [bit, name] : switches) text += std::string("#define ") + name + ((key & bit) ? " 1\n" : " 0\n");
  return text + body;
}

// Compiles and links the variant of the given switches; 0 with error set when
// the driver refuses it.
GLuint BuildVariant(int key, std::string& error) {
  const std::string vs_text = VariantSource(key, kVertexShader), fs_text = VariantSource(key, kFragmentShader);
  GLuint vs = Compile(GL_VERTEX_SHADER, vs_text.c_str(), error);
  if (vs == 0) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fs_text.c_str(), error);
  if (fs == 0) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string("program: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  auto loc = [program](const char* n) { return glGetUniformLocation(program, n); };
  Uniforms& u = g_gl_device.device->variant_uniforms[key];
  u.world = loc("uWorld");
  u.view = loc("uView");
  u.proj = loc("uProj");
  u.pixel = loc("uPixel");
  u.light_on = loc("uLightOn");
  u.light_type = loc("uLightType");
  u.light_diffuse = loc("uLightDiffuse");
  u.light_pos = loc("uLightPos");
  u.light_dir = loc("uLightDir");
  u.light_range_att = loc("uLightRangeAtt");
  u.fog_start = loc("uFogStart");
  u.fog_end = loc("uFogEnd");
  u.tex = loc("uTex");
  u.alpha_ref = loc("uAlphaRef");
  u.fog_color = loc("uFogColor");
  u.final_matrix = loc("uFinal");
  u.colour = loc("uColour");
  g_gl_device.device->variants[key] = program;
  return program;
}

// The plain variant takes a vertex to the clip space with one matrix where
// the world transform is the identity and the view is not turned: there
// the edges of what is drawn keep off the pixels' centres by at least a
// rounding error, and the one product covers the pixels the steps would.
bool DirectTransform() {
  if (!g_gl_device.device->world_identity) return false;
  const float* v = g_gl_device.device->m[kGlView];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (v[i * 4 + j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

int VariantKey(BatchLayout layout) {
  Device& dev = *g_gl_device.device;
  if (layout == kLayoutPlain)
    return kVariantPlain | (dev.alpha_test ? kVariantAlphaTest : 0) | (dev.bound != 0 ? kVariantTexture : 0) |
           (dev.modulate ? kVariantModulate : 0) | (DirectTransform() ? kVariantDirect : 0);
  return (dev.lighting ? kVariantLighting : 0) | (dev.fog ? kVariantFog : 0) |
         (dev.alpha_test ? kVariantAlphaTest : 0) | (dev.bound != 0 ? kVariantTexture : 0) |
         (dev.modulate ? kVariantModulate : 0) | (dev.flat ? kVariantFlat : 0);
}

// Makes the variant for the current state the program in use; its uniforms
// are then uploaded afresh. Keeps the program in use when a variant cannot be
// built (the switches only select code that the first variant compiled too).
void SelectVariant(BatchLayout layout) {
  Device& dev = *g_gl_device.device;
  const int key = VariantKey(layout);
  if (key == dev.variant) return;
  std::string error;
  if (dev.variants[key] == 0 && BuildVariant(key, error) == 0) {
    std::fprintf(stderr, "graphics: %s\n", error.c_str());
    return;
  }
  dev.variant = key;
  dev.program = dev.variants[key];
  dev.u = dev.variant_uniforms[key];
  glUseProgram(dev.program);
  dev.uniforms_dirty = true;
}

// The plain variant's one matrix: world, view and projection (row vectors,
// v' = v * M), then the shift to integer pixel centres, rows from the top
// and depth from 0 .. 1 to -1 .. 1, as the full variant does them one after
// another. Worked out in double precision and rounded once.
void FinalMatrix(float out[16]) {
  Device& dev = *g_gl_device.device;
  const double px = 1.0 / double(std::max(dev.vw, 1)), py = 1.0 / double(std::max(dev.vh, 1));
  const double shift[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 2, 0, px, py, -1, 1};
  double m[16];
  for (int i = 0; i < 16; ++i) m[i] = dev.m[kGlWorld][i];
  const auto times = [&m](const double* b) {
    double r[16];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += m[i * 4 + k] * b[k * 4 + j];
        r[i * 4 + j] = sum;
      }
    std::copy(r, r + 16, m);
  };
  double b[16];
  for (int which : {kGlView, kGlProjection}) {
    for (int i = 0; i < 16; ++i) b[i] = dev.m[which][i];
    times(b);
  }
  times(shift);
  for (int i = 0; i < 16; ++i) out[i] = float(m[i]);
}

// The variant of the initial state, built at start so a driver that cannot
// compile the shaders is found at once.
bool BuildProgram(std::string& error) {
  Device& dev = *g_gl_device.device;
  const int key = VariantKey(kLayoutCompact);
  if (BuildVariant(key, error) == 0) return false;
  dev.variant = key;
  dev.program = dev.variants[key];
  dev.u = dev.variant_uniforms[key];
  return true;
}

void UploadUniforms() {
  Device& dev = *g_gl_device.device;
  const Uniforms& u = dev.u;
  dev.colour_valid = false;
  if (dev.variant & kVariantPlain) {
    float final_matrix[16];
    FinalMatrix(final_matrix);
    glUniformMatrix4fv(u.final_matrix, 1, GL_FALSE, final_matrix);
    glUniformMatrix4fv(u.world, 1, GL_FALSE, dev.m[kGlWorld]);
    glUniformMatrix4fv(u.view, 1, GL_FALSE, dev.m[kGlView]);
    glUniformMatrix4fv(u.proj, 1, GL_FALSE, dev.m[kGlProjection]);
    glUniform2f(u.pixel, 1.0f / float(std::max(dev.vw, 1)), 1.0f / float(std::max(dev.vh, 1)));
    glUniform1i(u.tex, 0);
    glUniform1f(u.alpha_ref, float(dev.alpha_ref));
    dev.uniforms_dirty = false;
    return;
  }
  glUniformMatrix4fv(u.world, 1, GL_FALSE, dev.m[kGlWorld]);
  glUniformMatrix4fv(u.view, 1, GL_FALSE, dev.m[kGlView]);
  glUniformMatrix4fv(u.proj, 1, GL_FALSE, dev.m[kGlProjection]);
  glUniform2f(u.pixel, 1.0f / float(std::max(dev.vw, 1)), 1.0f / float(std::max(dev.vh, 1)));
  GLint on[kMaxLights], type[kMaxLights];
  float diffuse[kMaxLights * 3], pos[kMaxLights * 3], dir[kMaxLights * 3], ra[kMaxLights * 4];
  // The enabled lights with the lowest numbers, in order; the slots left over
  // stay off.
  const GlLight* shining[kMaxLights] = {};
  int count = 0;
  for (auto it = dev.lights.begin(); it != dev.lights.end() && count < kMaxLights; ++it)
    if (it->second.on) shining[count++] = &it->second.light;
  const GlLight off;
  for (int i = 0; i < kMaxLights; ++i) {
    const GlLight& l = i < count ? *shining[i] : off;
    on[i] = i < count;
    type[i] = l.type;
    for (int k = 0; k < 3; ++k) {
      diffuse[i * 3 + k] = l.diffuse[k];
      pos[i * 3 + k] = l.position[k];
      dir[i * 3 + k] = l.direction[k];
    }
    ra[i * 4] = l.range;
    ra[i * 4 + 1] = l.attenuation0;
    ra[i * 4 + 2] = l.attenuation1;
    ra[i * 4 + 3] = l.attenuation2;
  }
  glUniform1iv(u.light_on, kMaxLights, on);
  glUniform1iv(u.light_type, kMaxLights, type);
  glUniform3fv(u.light_diffuse, kMaxLights, diffuse);
  glUniform3fv(u.light_pos, kMaxLights, pos);
  glUniform3fv(u.light_dir, kMaxLights, dir);
  glUniform4fv(u.light_range_att, kMaxLights, ra);
  glUniform1f(u.fog_start, dev.fog_start);
  glUniform1f(u.fog_end, dev.fog_end);
  glUniform3f(u.fog_color, float((dev.fog_argb >> 16) & 0xFF) / 255.0f, float((dev.fog_argb >> 8) & 0xFF) / 255.0f,
              float(dev.fog_argb & 0xFF) / 255.0f);
  glUniform1i(u.tex, 0);
  glUniform1f(u.alpha_ref, float(dev.alpha_ref));
  dev.uniforms_dirty = false;
}

void DrawArrays(GLenum mode, GLint first, size_t count) {
  glDrawArrays(mode, first, GLsizei(count));
  g_gl_device.device->stats.draw_calls++;
  g_gl_device.device->stats.vertices += int64_t(count);
}

size_t StrideOf(BatchLayout layout) {
  return layout == kLayoutPlain ? sizeof(PlainVertex) : layout == kLayoutCompact ? sizeof(CompactVertex)
                                                                                  : sizeof(GlVertex);
}
size_t BatchStride() { return StrideOf(g_gl_device.device->batch_layout); }

void UseVertexArray(GLuint vao) {
  if (g_gl_device.device->vao_in_use == vao) return;
  glBindVertexArray(vao);
  g_gl_device.device->vao_in_use = vao;
}

// Writes one vertex at the end of the open batch, in the batch's layout.
inline void Put(const GlVertex& v) {
  Device& dev = *g_gl_device.device;
  if (dev.batch_layout == kLayoutCompact) {
    const CompactVertex c{v.x, v.y, v.z, v.argb, v.u, v.v};
    std::memcpy(dev.mapped + dev.batch_count * sizeof(CompactVertex), &c, sizeof c);
  } else {
    std::memcpy(dev.mapped + dev.batch_count * sizeof(GlVertex), &v, sizeof v);
  }
  ++dev.batch_count;
}

// How far a line is moved along its own direction, in drawing units.
constexpr float kLineNudge = 1.0f / 256;

// Writes one line; GL's rasterizers, as the device, draw the pixel whose
// diamond the line leaves and so leave out the last one. The ends of 2D lines
// lie on pixel centres, where some rasterizers settle by a tie, differently
// for each direction, whether the first pixel is drawn. Moved a sliver
// forward, each end lies just past its pixel's centre, still inside its
// diamond: every rasterizer draws the first pixel and leaves out the last.
void PutLine(const GlVertex& a, const GlVertex& b) {
  GlVertex from = a, to = b;
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length > 0) {
    const float ox = dx * (kLineNudge / length), oy = dy * (kLineNudge / length);
    from.x += ox, from.y += oy, to.x += ox, to.y += oy;
  }
  Put(from);
  Put(to);
}

// Writes vertices one after another at the end of the open batch, which has
// room for them, with the batch's layout and position held in locals.
class CBatchWriter {
 public:
  CBatchWriter()
      : at_(g_gl_device.device->mapped + g_gl_device.device->batch_count * BatchStride()),
        layout_(g_gl_device.device->batch_layout) {}
  ~CBatchWriter() { g_gl_device.device->batch_count += count_; }
  CBatchWriter(const CBatchWriter&) = delete;
  CBatchWriter& operator=(const CBatchWriter&) = delete;
  void Put(const GlVertex& v) {
    if (layout_ == kLayoutPlain) {
      const PlainVertex p{v.x, v.y, v.u, v.v};
      std::memcpy(at_, &p, sizeof p);
      at_ += sizeof p;
    } else if (layout_ == kLayoutCompact) {
      const CompactVertex c{v.x, v.y, v.z, v.argb, v.u, v.v};
      std::memcpy(at_, &c, sizeof c);
      at_ += sizeof c;
    } else {
      std::memcpy(at_, &v, sizeof v);
      at_ += sizeof v;
    }
    ++count_;
  }

 private:
  uint8_t* at_;
  BatchLayout layout_;
  size_t count_ = 0;
};

void FlushBatch() {
  if (g_gl_device.device == nullptr) return;
  Device& dev = *g_gl_device.device;
  if (dev.mapped == nullptr) {
    dev.batch_kind = 0;
    return;
  }
  const size_t n = dev.batch_count, stride = BatchStride();
  glBindBuffer(GL_ARRAY_BUFFER, dev.vbo);
  glFlushMappedBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(n * stride));
  glUnmapBuffer(GL_ARRAY_BUFFER);
  dev.mapped = nullptr;
  dev.stream_used = dev.batch_start + n * stride;
  const int kind = dev.batch_kind;
  dev.batch_kind = 0;
  dev.batch_count = 0;
  if (n == 0) return;
  const BatchLayout layout = dev.batch_layout;
  SelectVariant(layout);
  if (dev.uniforms_dirty) UploadUniforms();
  if (layout == kLayoutPlain && (!dev.colour_valid || dev.colour_uploaded != dev.batch_argb)) {
    const uint32_t c = dev.batch_argb;
    glUniform4f(dev.u.colour, float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                float(c & 0xFF) / 255.0f, float(c >> 24) / 255.0f);
    dev.colour_uploaded = c;
    dev.colour_valid = true;
  }
  UseVertexArray(layout == kLayoutPlain ? dev.vao_plain : layout == kLayoutCompact ? dev.vao_compact : dev.vao);
  const GLenum mode = kind == 1 ? GL_POINTS : kind == 2 ? GL_LINES : GL_TRIANGLES;
  const GLint first = GLint(dev.batch_start / stride);
  DrawArrays(mode, first, n);
}

// Opens a batch of the primitive class with room for at least need vertices:
// maps the rest of the stream buffer, where no draw has read since it was
// last orphaned, so the mapping waits for nothing; the buffer is orphaned
// first when too little is left. False when the driver refuses the mapping.
bool OpenBatch(int cls, size_t need, BatchLayout layout) {
  Device& dev = *g_gl_device.device;
  dev.batch_layout = layout;
  const size_t stride = BatchStride();
  // Batches start on a whole vertex, so draws can name their first vertex.
  size_t start = (dev.stream_used + stride - 1) / stride * stride;
  glBindBuffer(GL_ARRAY_BUFFER, dev.vbo);
  if (start + need * stride > kStreamBytes) {
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kStreamBytes), nullptr, GL_STREAM_DRAW);
    start = 0;
  }
  void* p = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(start), GLsizeiptr(kStreamBytes - start),
                             GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT |
                                 GL_MAP_FLUSH_EXPLICIT_BIT);
  if (p == nullptr) {
    std::fprintf(stderr, "graphics: cannot map the vertex buffer\n");
    return false;
  }
  dev.mapped = static_cast<uint8_t*>(p);
  dev.batch_start = start;
  dev.batch_room = (kStreamBytes - start) / stride;
  dev.batch_count = 0;
  dev.batch_kind = cls;
  return true;
}

// Makes room for n more vertices of the primitive class, drawing the open
// batch first when it is of another class or full.
inline bool Reserve(int cls, size_t n) {
  Device& dev = *g_gl_device.device;
  if (dev.mapped != nullptr && dev.batch_kind == cls && dev.batch_layout != kLayoutPlain &&
      dev.batch_count + n <= dev.batch_room)
    return true;
  FlushBatch();
  return OpenBatch(cls, n, dev.lighting ? kLayoutFull : kLayoutCompact);
}

// Makes room for n more triangle vertices that all have the colour argb and
// depth 0.
// They join an open triangle batch that has room: a plain one of the same
// colour, or one with colours per vertex (a run of colours stays in one
// batch). A new batch is plain while lighting and fog are off.
inline bool ReserveOneColour(size_t n, uint32_t argb) {
  Device& dev = *g_gl_device.device;
  if (dev.mapped != nullptr && dev.batch_kind == 3 && dev.batch_count + n <= dev.batch_room &&
      (dev.batch_layout != kLayoutPlain || dev.batch_argb == argb))
    return true;
  // A plain batch of another colour goes on with colours per vertex.
  const bool plain = !dev.lighting && !dev.fog && !(dev.mapped != nullptr && dev.batch_layout == kLayoutPlain);
  FlushBatch();
  dev.batch_argb = argb;
  return OpenBatch(3, n, plain ? kLayoutPlain : dev.lighting ? kLayoutFull : kLayoutCompact);
}

// Every state change draws what was batched under the old state first.
void Changing() {
  FlushBatch();
  if (g_gl_device.device) g_gl_device.device->uniforms_dirty = true;
}

GLenum BlendFactor(int32_t d3d, bool& ok) {
  ok = true;
  switch (d3d) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;  // a destination factor too since GL 3.3
    default: ok = false; return GL_ONE;
  }
}

void ApplySampler() {
  Device& dev = *g_gl_device.device;
  const GLint filter = dev.linear ? GL_LINEAR : GL_NEAREST;
  const GLint address = dev.wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glSamplerParameteri(dev.sampler, GL_TEXTURE_MIN_FILTER, filter);
  glSamplerParameteri(dev.sampler, GL_TEXTURE_MAG_FILTER, filter);
  glSamplerParameteri(dev.sampler, GL_TEXTURE_WRAP_S, address);
  glSamplerParameteri(dev.sampler, GL_TEXTURE_WRAP_T, address);
}

GLuint TargetFbo(GlTexture t) {
  Device& dev = *g_gl_device.device;
  if (t == 0) return dev.back_fbo;
  auto it = dev.textures.find(t);
  if (it == dev.textures.end() || !it->second.render_target) return 0;
  if (it->second.fbo == 0) {
    glGenFramebuffers(1, &it->second.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, it->second.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      glDeleteFramebuffers(1, &it->second.fbo);
      it->second.fbo = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, TargetFbo(dev.target));
  }
  return it->second.fbo;
}

void TargetSize(GlTexture t, int32_t& w, int32_t& h) {
  Device& dev = *g_gl_device.device;
  w = h = 0;
  if (t == 0) {
    w = dev.back_w;
    h = dev.back_h;
    return;
  }
  auto it = dev.textures.find(t);
  if (it != dev.textures.end()) {
    w = it->second.width;
    h = it->second.height;
  }
}

// A renderbuffer of exactly the presented region's size.
// A colour-only framebuffer of w x h, made anew when the size changes.
bool PrepareColourTarget(GLuint& fbo, GLuint& colour, int32_t& tw, int32_t& th, int32_t w, int32_t h) {
  if (fbo != 0 && tw == w && th == h) return true;
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (colour) glDeleteRenderbuffers(1, &colour);
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  tw = ok ? w : 0;
  th = ok ? h : 0;
  return ok;
}

bool PrepareStaging(int32_t w, int32_t h) {
  Device& dev = *g_gl_device.device;
  return PrepareColourTarget(dev.staging_fbo, dev.staging_colour, dev.staging_w, dev.staging_h, w, h);
}

// Keeps what the window shows now (the default framebuffer before a swap).
void KeepShownFrame(int ww, int wh) {
  Device& dev = *g_gl_device.device;
  if (ww < 1 || wh < 1 || !PrepareColourTarget(dev.shown_fbo, dev.shown_colour, dev.shown_w, dev.shown_h, ww, wh))
    return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dev.shown_fbo);
  glBlitFramebuffer(0, 0, ww, wh, 0, 0, ww, wh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// The overlay's rows start at the top, the window's at the bottom: flipped.
void BlitOverlay(int ww, int wh) {
  Device& dev = *g_gl_device.device;
  auto it = dev.textures.find(dev.overlay);
  if (dev.overlay == 0 || it == dev.textures.end()) return;
  const GLuint fbo = TargetFbo(dev.overlay);
  if (fbo == 0) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, it->second.width, it->second.height, 0, wh, ww, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

// Copies the default framebuffer into the capture buffer, top row first.
void CaptureWindow(int ww, int wh) {
  if (g_gl_device.capture == nullptr || ww < 1 || wh < 1) return;
  std::vector<uint8_t> rows(size_t(ww) * size_t(wh) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadPixels(0, 0, ww, wh, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
  g_gl_device.capture->resize(rows.size());
  const size_t stride = size_t(ww) * 4;
  for (int y = 0; y < wh; ++y)
    std::memcpy(g_gl_device.capture->data() + size_t(y) * stride, rows.data() + size_t(wh - 1 - y) * stride, stride);
}

bool MakeBackBuffer(int32_t w, int32_t h, bool depth) {
  Device& dev = *g_gl_device.device;
  if (dev.back_fbo) glDeleteFramebuffers(1, &dev.back_fbo);
  if (dev.back_colour) glDeleteRenderbuffers(1, &dev.back_colour);
  if (dev.back_depth) glDeleteRenderbuffers(1, &dev.back_depth);
  dev.back_fbo = dev.back_colour = dev.back_depth = 0;
  w = std::max(w, 1);
  h = std::max(h, 1);
  glGenFramebuffers(1, &dev.back_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, dev.back_fbo);
  // No alpha channel: as an X8R8G8B8 back buffer, destination alpha reads 1.
  glGenRenderbuffers(1, &dev.back_colour);
  glBindRenderbuffer(GL_RENDERBUFFER, dev.back_colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, dev.back_colour);
  if (depth) {
    glGenRenderbuffers(1, &dev.back_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, dev.back_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, dev.back_depth);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  dev.back_w = w;
  dev.back_h = h;
  dev.back_has_depth = depth;
  dev.target = 0;
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0));
  return true;
}

// Describes a vertex layout to a vertex array: position, colour and texture
// coordinates at the given offsets, and the normal unless normal is -1 (the
// shader variants that read no normal then see the default value).
template <class Vertex>
void DescribeVertices(GLuint vao, int normal) {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, g_gl_device.device->vbo);
  const auto at = [](size_t offset) { return reinterpret_cast<void*>(offset); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, x)));
  if (normal >= 0) {
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(size_t(normal)));
  }
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), at(offsetof(Vertex, argb)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, u)));
}

// The stream buffer and a vertex array for each batch layout.
void MakeVertexStream() {
  Device& dev = *g_gl_device.device;
  glGenBuffers(1, &dev.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, dev.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kStreamBytes), nullptr, GL_STREAM_DRAW);
  glGenVertexArrays(1, &dev.vao);
  glGenVertexArrays(1, &dev.vao_compact);
  DescribeVertices<GlVertex>(dev.vao, int(offsetof(GlVertex, nx)));
  DescribeVertices<CompactVertex>(dev.vao_compact, -1);
  glGenVertexArrays(1, &dev.vao_plain);
  glBindVertexArray(dev.vao_plain);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(PlainVertex), nullptr);
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(PlainVertex),
                        reinterpret_cast<void*>(offsetof(PlainVertex, u)));
  glBindVertexArray(dev.vao_compact);
  dev.vao_in_use = dev.vao_compact;
}

void ApplyFixedState() {
  Device& dev = *g_gl_device.device;
  glEnable(GL_BLEND);
  glBlendFunc(dev.blend_src, dev.blend_dst);
  if (dev.cull) {
    // Window rows run from the top, as on screen: counter-clockwise on the
    // screen is the negative orientation here.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  if (dev.depth_test) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glViewport(dev.vx, dev.vy, dev.vw, dev.vh);
  ApplySampler();
}

}  // namespace

bool GlDeviceCreate(WindowHandle window, int32_t back_width, int32_t back_height, bool depth, std::string& error) {
  if (g_gl_device.device != nullptr) GlDeviceRelease();
  auto* sdl = static_cast<SDL_Window*>(WindowNative(window));
  if (sdl == nullptr) {
    error = "no window";
    return false;
  }
  // The OpenGL library (and the drivers it loaded) stays for the process's
  // life: SDL would unload it with the last OpenGL window, and leak reports of
  // the drivers at exit would then name no module to match.
  static bool library_pinned = false;
  if (!library_pinned) library_pinned = SDL_GL_LoadLibrary(nullptr) == 0;
  SDL_GLContext ctx = SDL_GL_CreateContext(sdl);
  if (ctx == nullptr) {
    error = SDL_GetError();
    return false;
  }
  g_gl_device.device = new Device();
  Device& dev = *g_gl_device.device;
  dev.window = sdl;
  dev.handle = window;
  dev.context = ctx;
  SDL_GL_MakeCurrent(sdl, ctx);
  for (auto& m : dev.m) Identity(m);
  if (!BuildProgram(error)) {
    GlDeviceRelease();
    return false;
  }
  GLint max_tex = 4096;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_tex);
  dev.max_texture = std::min<int32_t>(max_tex, 8192);
  MakeVertexStream();
  glGenSamplers(1, &dev.sampler);
  glBindSampler(0, dev.sampler);
  glActiveTexture(GL_TEXTURE0);
  glUseProgram(dev.program);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  if (!MakeBackBuffer(back_width, back_height, depth)) {
    error = "cannot make the back buffer";
    GlDeviceRelease();
    return false;
  }
  dev.vw = dev.back_w;
  dev.vh = dev.back_h;
  ApplyFixedState();
  return true;
}

bool GlDeviceReset(int32_t back_width, int32_t back_height, bool depth) {
  if (g_gl_device.device == nullptr) return false;
  Device& dev = *g_gl_device.device;
  FlushBatch();
  if (!MakeBackBuffer(back_width, back_height, depth)) return false;
  // As a reset of the device does, the world transform and the lights go
  // back to their defaults. The view and projection stay: every drawing of a
  // room sets them anew.
  Identity(dev.m[kGlWorld]);
  dev.world_identity = true;
  dev.lights.clear();
  dev.uniforms_dirty = true;
  ApplyFixedState();
  return true;
}

void GlDeviceRelease() {
  if (g_gl_device.device == nullptr) return;
  Device& dev = *g_gl_device.device;
  if (!WindowDestroyedFromOutside(dev.handle)) SDL_GL_MakeCurrent(dev.window, dev.context);
  for (auto& [id, info] : dev.textures) {
    if (info.fbo) glDeleteFramebuffers(1, &info.fbo);
    GLuint t = id;
    glDeleteTextures(1, &t);
  }
  if (dev.back_fbo) glDeleteFramebuffers(1, &dev.back_fbo);
  if (dev.back_colour) glDeleteRenderbuffers(1, &dev.back_colour);
  if (dev.back_depth) glDeleteRenderbuffers(1, &dev.back_depth);
  if (dev.staging_fbo) glDeleteFramebuffers(1, &dev.staging_fbo);
  if (dev.staging_colour) glDeleteRenderbuffers(1, &dev.staging_colour);
  if (dev.shown_fbo) glDeleteFramebuffers(1, &dev.shown_fbo);
  if (dev.shown_colour) glDeleteRenderbuffers(1, &dev.shown_colour);
  if (dev.vbo) glDeleteBuffers(1, &dev.vbo);
  if (dev.vao) glDeleteVertexArrays(1, &dev.vao);
  if (dev.vao_compact) glDeleteVertexArrays(1, &dev.vao_compact);
  if (dev.vao_plain) glDeleteVertexArrays(1, &dev.vao_plain);
  if (dev.sampler) glDeleteSamplers(1, &dev.sampler);
  for (GLuint program : dev.variants)
    if (program) glDeleteProgram(program);
  SDL_GL_MakeCurrent(dev.window, nullptr);
  SDL_GL_DeleteContext(dev.context);
  delete g_gl_device.device;
  g_gl_device.device = nullptr;
}

bool GlDeviceExists() { return g_gl_device.device != nullptr; }
int32_t GlMaxTextureSize() { return g_gl_device.device ? g_gl_device.device->max_texture : 4096; }

void GlSetBlend(int32_t d3d_source, int32_t d3d_destination) {
  if (!g_gl_device.device) return;
  Device& dev = *g_gl_device.device;
  bool ok_s, ok_d;
  GLenum s = BlendFactor(d3d_source, ok_s), d = BlendFactor(d3d_destination, ok_d);
  if (!ok_s) s = dev.blend_src;
  if (!ok_d) d = dev.blend_dst;
  if (s == dev.blend_src && d == dev.blend_dst) return;
  FlushBatch();
  dev.blend_src = s;
  dev.blend_dst = d;
  glBlendFunc(s, d);
}

void GlSetCulling(bool on) {
  if (!g_gl_device.device || g_gl_device.device->cull == on) return;
  FlushBatch();
  g_gl_device.device->cull = on;
  ApplyFixedState();
}

void GlSetLighting(bool on) {
  if (!g_gl_device.device || g_gl_device.device->lighting == on) return;
  Changing();
  g_gl_device.device->lighting = on;
}

void GlSetFlatShading(bool flat) {
  if (!g_gl_device.device || g_gl_device.device->flat == flat) return;
  Changing();
  g_gl_device.device->flat = flat;
}

void GlSetDepthTest(bool on) {
  if (!g_gl_device.device || g_gl_device.device->depth_test == on) return;
  FlushBatch();
  g_gl_device.device->depth_test = on;
  ApplyFixedState();
}

void GlSetAlphaTest(bool on, int32_t reference) {
  if (!g_gl_device.device) return;
  Device& dev = *g_gl_device.device;
  if (dev.alpha_test == on && dev.alpha_ref == reference) return;
  Changing();
  dev.alpha_test = on;
  dev.alpha_ref = reference;
}

void GlSetFog(bool on, uint32_t argb, float start, float end) {
  if (!g_gl_device.device) return;
  Device& dev = *g_gl_device.device;
  if (dev.fog == on && dev.fog_argb == argb && dev.fog_start == start && dev.fog_end == end) return;
  Changing();
  dev.fog = on;
  dev.fog_argb = argb;
  dev.fog_start = start;
  dev.fog_end = end;
}

void GlSetFilterLinear(bool linear) {
  if (!g_gl_device.device || g_gl_device.device->linear == linear) return;
  FlushBatch();
  g_gl_device.device->linear = linear;
  ApplySampler();
}

void GlSetWrap(bool wrap) {
  if (!g_gl_device.device || g_gl_device.device->wrap == wrap) return;
  FlushBatch();
  g_gl_device.device->wrap = wrap;
  ApplySampler();
}

void GlSetTextureModulate(bool modulate) {
  if (!g_gl_device.device || g_gl_device.device->modulate == modulate) return;
  Changing();
  g_gl_device.device->modulate = modulate;
}

void GlSetLight(int32_t index, const GlLight& light) {
  if (!g_gl_device.device) return;
  Device& dev = *g_gl_device.device;
  auto it = dev.lights.find(index);
  if (it == dev.lights.end()) {
    if (dev.lights.size() >= kMaxLightNumbers) return;
    it = dev.lights.emplace(index, Device::LightSlot{}).first;
  }
  Changing();
  it->second.light = light;
}

void GlEnableLight(int32_t index, bool on) {
  if (!g_gl_device.device) return;
  Device& dev = *g_gl_device.device;
  auto it = dev.lights.find(index);
  if (it == dev.lights.end()) {
    // A number never defined is enabled as the default light.
    if (!on || dev.lights.size() >= kMaxLightNumbers) return;
    it = dev.lights.emplace(index, Device::LightSlot{}).first;
  }
  if (it->second.on == on) return;
  Changing();
  it->second.on = on;
}

bool GlGetLight(int32_t index, GlLight& light) {
  if (!g_gl_device.device) return false;
  const auto it = g_gl_device.device->lights.find(index);
  if (it == g_gl_device.device->lights.end()) return false;
  light = it->second.light;
  return true;
}

void GlSetTransform(GlTransform which, const float m[16]) {
  if (!g_gl_device.device || which < 0 || which > 2) return;
  Device& dev = *g_gl_device.device;
  if (std::memcmp(dev.m[which], m, sizeof(float) * 16) == 0) return;
  Changing();
  std::memcpy(dev.m[which], m, sizeof(float) * 16);
  if (which == kGlWorld) {
    float identity[16];
    Identity(identity);
    dev.world_identity = std::memcmp(m, identity, sizeof identity) == 0;
  }
}

void GlGetTransform(GlTransform which, float m[16]) {
  if (!g_gl_device.device || which < 0 || which > 2) {
    Identity(m);
    return;
  }
  std::memcpy(m, g_gl_device.device->m[which], sizeof(float) * 16);
}

void GlSetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!g_gl_device.device) return;
  Device& dev = *g_gl_device.device;
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (x == dev.vx && y == dev.vy && width == dev.vw && height == dev.vh) return;
  Changing();
  dev.vx = x;
  dev.vy = y;
  dev.vw = width;
  dev.vh = height;
  glViewport(x, y, width, height);
}

GlTexture GlTextureCreate(int32_t width, int32_t height, bool render_target) {
  if (!g_gl_device.device) return 0;
  Device& dev = *g_gl_device.device;
  if (width < 1 || height < 1 || width > dev.max_texture || height > dev.max_texture) return 0;
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, dev.bound);
    return 0;
  }
  if (render_target) {
    // Render targets start transparent black.
    std::vector<uint8_t> zero(size_t(width) * 4, 0);
    for (int32_t y = 0; y < height; ++y)
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, GL_BGRA, GL_UNSIGNED_BYTE, zero.data());
  }
  glBindTexture(GL_TEXTURE_2D, dev.bound);
  dev.textures[t] = TexInfo{width, height, render_target, 0};
  return t;
}

bool GlTextureUpload(GlTexture texture, int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels,
                     int32_t pitch) {
  if (!g_gl_device.device) return false;
  Device& dev = *g_gl_device.device;
  if (pixels == nullptr || width < 1 || height < 1 || pitch < width * 4 || pitch % 4 != 0) return false;
  auto it = dev.textures.find(texture);
  if (it == dev.textures.end()) return false;
  if (x < 0 || y < 0 || x + width > it->second.width || y + height > it->second.height) return false;
  FlushBatch();
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_2D, dev.bound);
  return glGetError() == GL_NO_ERROR;
}

void GlTextureFree(GlTexture texture) {
  if (!g_gl_device.device) return;
  Device& dev = *g_gl_device.device;
  auto it = dev.textures.find(texture);
  if (it == dev.textures.end()) return;
  FlushBatch();
  if (dev.target == texture) GlSetRenderTarget(0);
  if (dev.bound == texture) GlSetTexture(0);
  if (it->second.fbo) glDeleteFramebuffers(1, &it->second.fbo);
  GLuint t = texture;
  glDeleteTextures(1, &t);
  dev.textures.erase(it);
}

void GlSetTexture(GlTexture texture) {
  // The texture bound is one that exists: no lookup for a draw that keeps it.
  if (!g_gl_device.device) return;
  Device& dev = *g_gl_device.device;
  if (texture == dev.bound) return;
  if (texture != 0 && dev.textures.find(texture) == dev.textures.end()) texture = 0;
  if (texture == dev.bound) return;
  // Switching between two textures needs no new uniforms, only a flush.
  const bool presence_changes = (texture == 0) != (dev.bound == 0);
  FlushBatch();
  if (presence_changes) dev.uniforms_dirty = true;
  dev.bound = texture;
  glBindTexture(GL_TEXTURE_2D, texture);
}

void GlDraw(GlPrimitive kind, const GlVertex* v, int32_t count) {
  if (!g_gl_device.device || v == nullptr || count < 1) return;
  if (kind < kGlPointList || kind > kGlTriangleFan) return;
  const int cls = kind == kGlPointList ? 1 : (kind == kGlLineList || kind == kGlLineStrip) ? 2 : 3;
  // A call of a few triangles (a sprite's quad) makes room for all of them
  // at once.
  if (cls == 3 && count <= kWholeCallVertices) {
    const int32_t triangles = kind == kGlTriangleList ? count / 3 : count - 2;
    if (triangles < 1) return;
    bool plain = v[0].z == 0;  // one colour at depth 0
    for (int32_t i = 1; i < count; ++i) plain &= v[i].argb == v[0].argb && v[i].z == 0;
    if (!(plain ? ReserveOneColour(3 * size_t(triangles), v[0].argb) : Reserve(cls, 3 * size_t(triangles))))
      return;
    CBatchWriter out;
    for (int32_t t = 0; t < triangles; ++t) {
      if (kind == kGlTriangleList) {
        out.Put(v[3 * t]), out.Put(v[3 * t + 1]), out.Put(v[3 * t + 2]);
      } else if (kind == kGlTriangleStrip) {
        out.Put(v[t]), out.Put(v[t + 1 + t % 2]), out.Put(v[t + 2 - t % 2]);
      } else {
        out.Put(v[t + 1]), out.Put(v[t + 2]), out.Put(v[0]);
      }
    }
    return;
  }
  // Room is made primitive by primitive, so a call of any size fits the
  // stream buffer across several batches.
  switch (kind) {
    case kGlPointList:
      for (int32_t i = 0; i < count; ++i) {
        if (!Reserve(cls, 1)) return;
        Put(v[i]);
      }
      break;
    case kGlLineList:
      for (int32_t i = 0; i + 1 < count; i += 2) {
        if (!Reserve(cls, 2)) return;
        PutLine(v[i], v[i + 1]);
      }
      break;
    case kGlLineStrip:
      for (int32_t i = 0; i + 1 < count; ++i) {
        if (!Reserve(cls, 2)) return;
        PutLine(v[i], v[i + 1]);
      }
      break;
    case kGlTriangleList:
      for (int32_t i = 0; i + 2 < count; i += 3) {
        if (!Reserve(cls, 3)) return;
        Put(v[i]);
        Put(v[i + 1]);
        Put(v[i + 2]);
      }
      break;
    case kGlTriangleStrip:
      // Each triangle starts with the vertex whose colour flat shading uses,
      // keeping the strip's alternating orientation.
      for (int32_t i = 0; i + 2 < count; ++i) {
        if (!Reserve(cls, 3)) return;
        Put(v[i]);
        Put(v[i + 1 + i % 2]);
        Put(v[i + 2 - i % 2]);
      }
      break;
    case kGlTriangleFan:
      for (int32_t i = 1; i + 1 < count; ++i) {
        if (!Reserve(cls, 3)) return;
        Put(v[i]);
        Put(v[i + 1]);
        Put(v[0]);
      }
      break;
  }
}

void GlClear(bool colour, uint32_t argb, bool depth, float z) {
  if (!g_gl_device.device) return;
  Device& dev = *g_gl_device.device;
  FlushBatch();
  GLbitfield mask = 0;
  if (colour) {
    glClearColor(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
                 float(argb >> 24) / 255.0f);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (depth && dev.target == 0 && dev.back_has_depth) {
    glClearDepth(z);
    glDepthMask(GL_TRUE);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (mask == 0) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(dev.vx, dev.vy, dev.vw, dev.vh);
  glClear(mask);
  glDisable(GL_SCISSOR_TEST);
}

void GlFlush() { FlushBatch(); }

bool GlSetRenderTarget(GlTexture texture) {
  if (!g_gl_device.device) return false;
  if (texture == g_gl_device.device->target) return true;
  const GLuint fbo = TargetFbo(texture);
  if (fbo == 0) return false;
  FlushBatch();
  g_gl_device.device->target = texture;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  return true;
}

GlTexture GlGetRenderTarget() { return g_gl_device.device ? g_gl_device.device->target : 0; }

bool GlReadTargetPixels(GlTexture target, int32_t x, int32_t y, int32_t width, int32_t height,
                        std::vector<uint8_t>& bgra) {
  if (!g_gl_device.device || width < 1 || height < 1 || x < 0 || y < 0) return false;
  int32_t tw, th;
  TargetSize(target, tw, th);
  if (int64_t(x) + width > tw || int64_t(y) + height > th) return false;
  const GLuint fbo = TargetFbo(target);
  if (fbo == 0) return false;
  FlushBatch();
  bgra.assign(size_t(width) * size_t(height) * 4, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
  glBindFramebuffer(GL_FRAMEBUFFER, TargetFbo(g_gl_device.device->target));
  return glGetError() == GL_NO_ERROR;
}

bool GlCopyRect(GlTexture destination, int32_t dx, int32_t dy, GlTexture source, int32_t sx, int32_t sy,
                int32_t width, int32_t height) {
  if (!g_gl_device.device || width < 1 || height < 1) return false;
  const GLuint dst = TargetFbo(destination), src = TargetFbo(source);
  if (dst == 0 || src == 0) return false;
  FlushBatch();
  if (dst == src) {
    // Overlapping copies within one target go through memory.
    std::vector<uint8_t> pixels;
    if (!GlReadTargetPixels(source, sx, sy, width, height, pixels)) return false;
    if (destination == 0) return false;
    return GlTextureUpload(destination, dx, dy, width, height, pixels.data(), width * 4);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
  glBlitFramebuffer(sx, sy, sx + width, sy + height, dx, dy, dx + width, dy + height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, TargetFbo(g_gl_device.device->target));
  return true;
}

bool GlPresent(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
               int32_t margin_colour) {
  if (!g_gl_device.device) return false;
  Device& dev = *g_gl_device.device;
  FlushBatch();
  // A window another program destroyed is never drawn to again: the driver
  // asks the server about the window's drawable as soon as it is used, and
  // may crash on the answer for one that is gone.
  if (WindowDestroyedFromOutsideNow(dev.handle)) return true;
  int ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(dev.window, &ww, &wh);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(float(margin_colour & 0xFF) / 255.0f, float((margin_colour >> 8) & 0xFF) / 255.0f,
               float((margin_colour >> 16) & 0xFF) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (sw > 0 && sh > 0 && dw > 0 && dh > 0) {
    GLuint source = dev.back_fbo;
    GLenum filter = GL_NEAREST;
    if (sw != dw || sh != dh) {
      // Scaled: the region is first copied out on its own, so linear
      // filtering at its edges does not reach the rest of the back buffer.
      // The game's interpolation setting chooses the filter, so pixel art
      // shown larger stays sharp when it is off.
      if (PrepareStaging(sw, sh)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, dev.back_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dev.staging_fbo);
        glBlitFramebuffer(sx, sy, sx + sw, sy + sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        source = dev.staging_fbo;
        sx = sy = 0;
      }
      filter = dev.linear ? GL_LINEAR : GL_NEAREST;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    // The window's rows run from the bottom: flip while copying.
    glBlitFramebuffer(sx, sy, sx + sw, sy + sh, dx, wh - dy, dx + dw, wh - (dy + dh), GL_COLOR_BUFFER_BIT, filter);
  }
  BlitOverlay(ww, wh);
  CaptureWindow(ww, wh);
  KeepShownFrame(ww, wh);
  if (!WindowDestroyedFromOutside(dev.handle)) SDL_GL_SwapWindow(dev.window);
  ++dev.stats.swaps;
  glBindFramebuffer(GL_FRAMEBUFFER, TargetFbo(dev.target));
  return true;
}

void GlSetPresentOverlay(GlTexture texture) {
  if (g_gl_device.device) g_gl_device.device->overlay = texture;
}

bool GlWaitVerticalBlank() {
  if (!g_gl_device.device) return false;
  Device& dev = *g_gl_device.device;
  if (dev.shown_fbo == 0) return false;
  FlushBatch();
  if (WindowDestroyedFromOutsideNow(dev.handle)) return true;
  int ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(dev.window, &ww, &wh);
  // The last frame is put back and swapped in step with the blank, so the
  // window shows what it showed and the swap itself is the wait.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, dev.shown_fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBlitFramebuffer(0, 0, dev.shown_w, dev.shown_h, 0, 0, dev.shown_w, dev.shown_h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  CaptureWindow(ww, wh);
  if (!dev.swap_waits) SDL_GL_SetSwapInterval(1);
  if (!WindowDestroyedFromOutside(dev.handle)) SDL_GL_SwapWindow(dev.window);
  ++dev.stats.swaps;
  if (!dev.swap_waits) SDL_GL_SetSwapInterval(0);
  glBindFramebuffer(GL_FRAMEBUFFER, TargetFbo(dev.target));
  return true;
}

void GlCaptureNextPresent(std::vector<uint8_t>* out) { g_gl_device.capture = out; }

void GlSetSwapInterval(bool wait_for_vertical_blank) {
  if (!g_gl_device.device) return;
  // Adaptive sync (a late frame is shown at once instead of a whole period
  // later) where the driver has it, else the plain wait for the blank.
  if (wait_for_vertical_blank) {
    g_gl_device.device->swap_waits = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
  } else {
    SDL_GL_SetSwapInterval(0);
    g_gl_device.device->swap_waits = false;
  }
}

int GlSwapInterval() { return g_gl_device.device ? SDL_GL_GetSwapInterval() : 0; }

GlStats GlGetStats() { return g_gl_device.device ? g_gl_device.device->stats : GlStats{}; }
void GlResetStats() {
  if (g_gl_device.device) g_gl_device.device->stats = GlStats{};
}

}  // namespace platform

namespace platform {

namespace {

const char* kReferenceVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
uniform vec2 uScale;
out vec2 vUV;
void main() {
  vUV = aUV;
  gl_Position = vec4(aPos * uScale - 1.0, 0.0, 1.0);
}
)";

const char* kReferenceFragmentShader = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uTex;
uniform vec4 uColour;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUV) * uColour; }
)";

bool MakeReferencePath() {
  Device& dev = *g_gl_device.device;
  if (dev.ref_program != 0) return true;
  GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
  const char* sources[2] = {kReferenceVertexShader, kReferenceFragmentShader};
  GLuint id = glCreateProgram();
  for (int i = 0; i < 2; ++i) {
    glShaderSource(shaders[i], 1, &sources[i], nullptr);
    glCompileShader(shaders[i]);
    glAttachShader(id, shaders[i]);
  }
  glLinkProgram(id);
  for (GLuint sh : shaders) glDeleteShader(sh);
  GLint ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(id);
    return false;
  }
  dev.ref_program = id;
  dev.ref_scale = glGetUniformLocation(id, "uScale");
  dev.ref_colour = glGetUniformLocation(id, "uColour");
  glUseProgram(id);
  glUniform1i(glGetUniformLocation(id, "uTex"), 0);
  glGenVertexArrays(1, &dev.ref_vao);
  glBindVertexArray(dev.ref_vao);
  glGenBuffers(1, &dev.ref_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, dev.ref_vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(GlPlainVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(GlPlainVertex),
                        reinterpret_cast<void*>(offsetof(GlPlainVertex, u)));
  return true;
}

}  // namespace

void GlDrawReference(GlTexture texture, const GlPlainVertex* vertices, int32_t count, uint32_t argb, bool additive) {
  if (!g_gl_device.device || vertices == nullptr || count < 3) return;
  Device& dev = *g_gl_device.device;
  FlushBatch();
  if (!MakeReferencePath()) return;
  glUseProgram(dev.ref_program);
  glUniform2f(dev.ref_scale, 2.0f / float(std::max(dev.vw, 1)), 2.0f / float(std::max(dev.vh, 1)));
  glUniform4f(dev.ref_colour, float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
              float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f);
  glBindVertexArray(dev.ref_vao);
  glBindBuffer(GL_ARRAY_BUFFER, dev.ref_vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(count) * sizeof(GlPlainVertex)), vertices, GL_STREAM_DRAW);
  glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
  glBindTexture(GL_TEXTURE_2D, texture);
  DrawArrays(GL_TRIANGLES, 0, size_t(count));
  // The device's own state again.
  glBindTexture(GL_TEXTURE_2D, dev.bound);
  glBlendFunc(dev.blend_src, dev.blend_dst);
  glBindVertexArray(dev.vao_in_use);
  glBindBuffer(GL_ARRAY_BUFFER, dev.vbo);
  glUseProgram(dev.program);
}

}  // namespace platform
