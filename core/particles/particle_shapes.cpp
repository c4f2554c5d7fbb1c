#include "core/particles/particle_shapes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "core/particles/particles.h"
#include "core/resources/sprite.h"
#include "graphics/bitmap.h"
#include "graphics/draw_device.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int32_t kSamples = 4;  // per pixel and axis: soft, even edges

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double Smooth(double edge0, double edge1, double v) {
  const double t = Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

// Value noise on a lattice, from a fixed integer hash: the same picture in
// every run, and no draw from the game's random generator.
double Lattice(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double Noise(double x, double y, uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int32_t ix = int32_t(fx), iy = int32_t(fy);
  const double tx = Smooth(0, 1, x - fx), ty = Smooth(0, 1, y - fy);
  const double a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
  const double c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Three octaves of noise, 0 .. 1.
double Fractal(double x, double y, uint32_t seed) {
  return (Noise(x, y, seed) * 4 + Noise(x * 2, y * 2, seed + 1) * 2 + Noise(x * 4, y * 4, seed + 2)) / 7;
}

// Distance of (x, y) from the segment from the centre to (ex, ey).
double SegmentDistance(double x, double y, double ex, double ey) {
  const double t = Clamp01((x * ex + y * ey) / (ex * ex + ey * ey));
  return std::hypot(x - ex * t, y - ey * t);
}

// A ray along the unit direction (ux, uy) that thins towards its tip.
double Ray(double x, double y, double ux, double uy, double length, double width) {
  const double along = x * ux + y * uy, across = std::fabs(-x * uy + y * ux);
  if (along < 0 || along > length) return 0;
  const double w = width * (1 - along / length) + 0.35;
  return Clamp01(1 - across / w) * (1 - along / length);
}

double Star(double x, double y, double r) {
  double v = std::max(0.0, 1 - r / 7);
  for (int k = 0; k < 4; ++k) {
    const double a = k * kPi / 2;
    v = std::max(v, Ray(x, y, std::cos(a), std::sin(a), 30, 3));
    v = std::max(v, 0.6 * Ray(x, y, std::cos(a + kPi / 4), std::sin(a + kPi / 4), 16, 2));
  }
  return v;
}

double Spark(double x, double y, double r) {
  double v = 0.8 * std::max(0.0, 1 - r / 4);
  for (int k = 0; k < 8; ++k) {
    const double a = k * kPi / 4 + kPi / 8;
    v = std::max(v, Ray(x, y, std::cos(a), std::sin(a), k % 2 ? 22 : 30, 1.2));
  }
  return v;
}

double Flare(double x, double y, double r) {
  const double glow = std::pow(std::max(0.0, 1 - r / 31), 3);
  const double core = std::max(0.0, 1 - r / 5);
  const double rays = 0.35 * std::max(Ray(x, y, 1, 0, 31, 1) + Ray(x, y, -1, 0, 31, 1),
                                      Ray(x, y, 0, 1, 31, 1) + Ray(x, y, 0, -1, 31, 1));
  return glow + core + rays;
}

// A blob whose edge is ragged by noise around the angle.
double Explosion(double x, double y, double r) {
  const double a = std::atan2(y, x);
  const double edge = 20 + 9 * Noise(std::cos(a) * 2 + 5, std::sin(a) * 2 + 5, 11);
  const double body = 1 - Smooth(edge - 6, edge, r);
  return body * (0.55 + 0.45 * Fractal(x / 6 + 20, y / 6 + 20, 17)) * (1 - 0.3 * r / 31);
}

double Cloud(double x, double y, double r) {
  const double body = std::pow(std::max(0.0, 1 - r / 31), 0.8);
  return body * (0.45 + 0.55 * Fractal(x / 10 + 40, y / 10 + 40, 23));
}

double Smoke(double x, double y, double r) {
  const double body = std::pow(std::max(0.0, 1 - r / 31), 1.3);
  const double wisps = Fractal(x / 5 + 60 + Noise(y / 8, x / 8, 29) * 3, y / 5 + 60, 31);
  return 0.85 * body * Smooth(0.25, 0.8, wisps);
}

double Snow(double x, double y) {
  double d = 1e9;
  for (int k = 0; k < 6; ++k) {
    const double a = k * kPi / 3, ux = std::cos(a), uy = std::sin(a);
    d = std::min(d, SegmentDistance(x, y, ux * 28, uy * 28));
    // Two side branches at 60 % of the arm.
    for (double turn : {kPi / 3, -kPi / 3}) {
      const double bx = ux * 17, by = uy * 17;
      d = std::min(d, SegmentDistance(x - bx, y - by, std::cos(a + turn) * 8, std::sin(a + turn) * 8));
    }
  }
  return Clamp01(1.6 - d / 1.2);
}

// The mask of shape s at (x, y) from the centre, 0 .. 1.
double ShapeIntensity(int32_t s, double x, double y) {
  const double r = std::hypot(x, y);
  switch (s) {
    case 0:  // pixel
      return std::fabs(x) <= 1 && std::fabs(y) <= 1 ? 1 : 0;
    case 1:  // disk
      return 1 - Smooth(28, 31, r);
    case 2:  // square
      return std::fabs(x) <= 30 && std::fabs(y) <= 30 ? 1 : 0;
    case 3:  // line, along the direction 0
      return std::fabs(y) <= 2 ? Clamp01((31 - std::fabs(x)) / 4) : 0;
    case 4:
      return Star(x, y, r);
    case 5:  // circle: a thin outline
      return Clamp01(1 - std::fabs(r - 28) / 2);
    case 6:  // ring: a soft thick one
      return r > 31 ? 0 : std::exp(-((r - 22) / 5) * ((r - 22) / 5));
    case 7:  // sphere: bright in the middle, dark at the rim
      return std::sqrt(std::max(0.0, 1 - (r / 30) * (r / 30)));
    case 8:
      return Flare(x, y, r);
    case 9:
      return Spark(x, y, r);
    case 10:
      return Explosion(x, y, r);
    case 11:
      return Cloud(x, y, r);
    case 12:
      return Smoke(x, y, r);
    default:
      return Snow(x, y);
  }
}

void PutGrey(TPlatformBitmap& out, int32_t x, int32_t y, uint8_t level) {
  uint8_t* p = out.ScanLine(y) + size_t(x) * 4;
  p[0] = p[1] = p[2] = level;
  p[3] = 0;
}

}  // namespace

namespace {

TPlatformBitmap PaintShapeImage(int32_t image) {
  TPlatformBitmap out(kParticleShapeSide, kParticleShapeSide, TPlatformBitmap::Format::k32);
  if (image == 0) {
    out.FillColor(0xFFFFFF);
    return out;
  }
  const double half = kParticleShapeSide / 2.0;
  for (int32_t py = 0; py < kParticleShapeSide; ++py)
    for (int32_t px = 0; px < kParticleShapeSide; ++px) {
      double sum = 0;
      for (int32_t sy = 0; sy < kSamples; ++sy)
        for (int32_t sx = 0; sx < kSamples; ++sx) {
          const double x = px + (sx + 0.5) / kSamples - half, y = py + (sy + 0.5) / kSamples - half;
          sum += Clamp01(ShapeIntensity(image - 1, x, y));
        }
      PutGrey(out, px, py, uint8_t(std::lround(255 * sum / (kSamples * kSamples))));
    }
  return out;
}

// The pictures are painted once per process, like an image list that comes
// with the program; only the sprites made from them are run-time state.
const TPlatformBitmap& ShapeImage(int32_t image) {
  static const std::vector<TPlatformBitmap> images = [] {
    std::vector<TPlatformBitmap> all;
    for (int32_t i = 0; i <= kParticleShapeCount; ++i) all.push_back(PaintShapeImage(i));
    return all;
  }();
  return images[size_t(image)];
}

}  // namespace

void BuildParticleShapes() {
  if (g_particles.shapes_built) return;
  g_particles.shapes_built = true;
  g_particles.shapes.clear();
  for (int32_t i = 0; i < kParticleShapeCount; ++i) {
    CSprite alpha;
    alpha.LoadFromBitmap(&ShapeImage(i + 1), false, false, 32, 32);
    auto shape = std::make_unique<CSprite>();
    shape->LoadFromBitmap(&ShapeImage(0), false, false, 32, 32);
    shape->SetAlphaFromSprite(alpha);
    g_particles.shapes.push_back(std::move(shape));
  }
}

const CSprite* ParticleShapeSprite(int32_t shape) {
  if (shape < 0 || size_t(shape) >= g_particles.shapes.size()) return nullptr;
  return g_particles.shapes[size_t(shape)].get();
}

void PrepareParticleShapesForDrawing() {
  if (!DeviceExists()) return;
  for (auto& s : g_particles.shapes)
    if (s && (s->textures.empty() || s->textures[0] < 0)) s->MakeTextures();
}
