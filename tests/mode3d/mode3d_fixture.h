// The rendering fixture of the 3D tests: it leaves 3D mode after each test,
// so the next one starts in 2D with the identity world transform and no
// light, whatever this one switched on.
#pragma once

#include <vector>

#include "graphics/depth_3d.h"
#include "graphics/mode_3d.h"
#include "graphics/textures.h"
#include "tests/support/fixtures/gl_fixture.h"

class Gl3DTest : public GlTest {
 protected:
  void TearDown() override {
    if (gltest::EnsureDevice()) {
      Set3DMode(true);  // a reset in each direction drops transforms and lights
      Set3DMode(false);
      SetLighting(false);
      SetFog(false, 0, 0, 1);
      SetCulling(false);
      SetShading(true);
    }
  }

  // A texture of w x h pixels 0xAARRGGBB given row by row.
  static int32_t MakeTexture(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
    TBitmap32 b(w, h);
    for (int32_t i = 0; i < w * h; ++i) b.Pixels()[i] = pixels[size_t(i)];
    return CreateTextureFromBitmap(&b);
  }

  // The world transform of the device, 16 floats row by row.
  static std::vector<float> World() {
    std::vector<float> m(16);
    platform::GlGetTransform(platform::kGlWorld, m.data());
    return m;
  }

  static std::vector<float> Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  }

  // Where the world transform takes the point (x, y, z).
  static std::vector<float> Transformed(float x, float y, float z) {
    const std::vector<float> m = World();
    std::vector<float> out(3);
    for (int j = 0; j < 3; ++j) out[size_t(j)] = x * m[size_t(j)] + y * m[size_t(4 + j)] + z * m[size_t(8 + j)] + m[size_t(12 + j)];
    return out;
  }
};
