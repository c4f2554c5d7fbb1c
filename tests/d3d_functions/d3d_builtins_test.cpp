// The 3D built-ins called by name as code calls them: their answers and how
// they convert arguments (flags unrounded against 0.5, integers halves to
// even, fog distances single precision), and the model built-ins.
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "core/loop/run_state.h"
#include "graphics/depth_3d.h"
#include "graphics/mode_3d.h"
#include "graphics/model_3d.h"
#include "tests/support/fixtures/gl_fixture.h"
#include "tests/support/fixtures/registry_support.h"

namespace {

using registry_test::Call;

class D3DBuiltins : public GlTest {
 protected:
  // When a device exists, switching 3D on and back off after each test leaves the next test
  // starting in 2D.
  void TearDown() override {
    if (gltest::EnsureDevice()) {
      Set3DMode(true);
      Set3DMode(false);
    }
  }
};

}  // namespace

TEST_F(D3DBuiltins, ModeSwitchesAnswerWhetherTheModeIsAsAsked) {
  // Each switch answers 1 when the mode afterwards is the one asked for, even if it already was:
  // ending in 2D and starting twice all answer 1.
  EXPECT_EQ(Call("d3d_end").real, 1.0) << "2D asked for in 2D";
  EXPECT_EQ(Call("d3d_start").real, 1.0);
  EXPECT_EQ(Call("d3d_start").real, 1.0);
  EXPECT_TRUE(Is3DMode());
  Call("d3d_set_depth", {20000.0});
  // In 3D the depth is capped: asking for 20000 gives 16000.
  EXPECT_EQ(g_render3d.depth, 16000.0);
  EXPECT_EQ(Call("d3d_end").real, 1.0);
  EXPECT_FALSE(Is3DMode());
  Call("d3d_set_depth", {500.0});
  // Outside 3D the depth reads 0, even after asking for 500.
  EXPECT_EQ(g_render3d.depth, 0.0);
}

TEST_F(D3DBuiltins, FlagsCompareWithOneHalfAndIntegersRoundHalvesToEven) {
  const struct {
    const char* name;
    double argument;
    const bool* flag;
    bool want;
  } flags[] = {
      {"d3d_set_lighting", 0.5, &g_device.lighting, true},
      {"d3d_set_lighting", 0.4999, &g_device.lighting, false},
      {"d3d_set_culling", 0.5, &g_device.culling, true},
      {"d3d_set_culling", 0.2, &g_device.culling, false},
      {"d3d_set_shading", 0.49, &g_device.smooth_shading, false},
      {"d3d_set_shading", 0.51, &g_device.smooth_shading, true},
      {"d3d_set_perspective", 0.3, &g_device.perspective, false},
      {"d3d_set_hidden", 0.5, &g_device.hidden_surface_removal, true},
  };
  // Each setter is called by name and its device field read back. 0.5 turns a flag on and 0.4999
  // turns it off, so the argument is compared with 0.5 rather than rounded.
  for (const auto& f : flags) {
    Call(f.name, {f.argument});
    EXPECT_EQ(*f.flag, f.want) << f.name << "(" << f.argument << ")";
  }
  SetLighting(false);
  SetCulling(false);
  SetShading(true);

  const struct {
    double given;
    int32_t kind;
  } kinds[] = {{4.5, 4}, {5.5, 6}, {0.5, 0}, {2.4999, 2}};
  // Kinds round halves to even: 4.5 gives 4, 5.5 gives 6, 0.5 gives 0, and 2.4999 gives 2.
  for (const auto& k : kinds) {
    Call("d3d_primitive_begin", {k.given});
    EXPECT_EQ(g_render3d.primitive_kind, k.kind) << k.given;
    EXPECT_EQ(g_render3d.primitive_texture, -1);
  }
  Call("d3d_primitive_begin_texture", {3.0, 2.5});
  // The texture 2.5 rounds to 2 by the same rule.
  EXPECT_EQ(g_render3d.primitive_texture, 2);
  Call("d3d_vertex_color", {1.0, 2.0, 3.0, 2.5, 1.0});
  // The colour 2.5 rounds to 2, whose low byte is red, and alpha 1 becomes FF, giving 0xFF020000.
  EXPECT_EQ(Collected3DVertices()[0].argb, 0xFF020000u) << "red 2";

  // Fog: the colour rounded, the distances as single-precision reals.
  Call("d3d_set_fog", {1.0, 255.5, 0.1, 1e39});
  EXPECT_TRUE(g_device.fog);
  // 255.5 rounds half to even, up to 256.
  EXPECT_EQ(g_device.fog_colour, 256);
  EXPECT_EQ(g_device.fog_start, 0.1f);
  // 1e39 is beyond the largest single-precision value, so the end becomes infinite. The start is
  // compared as 0.1f.
  EXPECT_TRUE(std::isinf(g_device.fog_end));
  Call("d3d_set_fog", {0.0, 0.0, 0.0, 1.0});

  // Light numbers are rounded too: 1.5 is light 2, 0.5 light 0.
  Call("d3d_light_define_point", {1.5, 1.0, 2.0, 3.0, 8.0, 255.0});
  Call("d3d_light_define_direction", {0.5, 0.0, 0.0, 1.0, 0xFF0000});
  platform::GlLight light;
  ASSERT_TRUE(platform::GlGetLight(2, light));
  EXPECT_EQ(light.type, 1);
  EXPECT_FLOAT_EQ(light.attenuation1, 0.5f);
  ASSERT_TRUE(platform::GlGetLight(0, light));
  EXPECT_EQ(light.type, 3);
  // The colour 0xFF0000 has its high byte in the third diffuse component.
  EXPECT_FLOAT_EQ(light.diffuse[2], 1.0f);

  // Steps 2.5 are 2, raised to 3; closed at 0.5: top, side and bottom.
  const int64_t draws = Last3DDraw().draws;
  Call("d3d_draw_cylinder", {0.0, 0.0, 0.0, 10.0, 10.0, 10.0, -1.0, 1.0, 1.0, 0.5, 2.5});
  // Draws accumulate across calls, so the count taken before the call is subtracted.
  EXPECT_EQ(Last3DDraw().draws - draws, 3);
  EXPECT_EQ(Last3DDraw().vertex_count, 5);
}

TEST_F(D3DBuiltins, TheTransformStackAnswersOneOrZero) {
  Call("d3d_transform_stack_clear");
  EXPECT_EQ(Call("d3d_transform_stack_empty").real, 1.0);
  // After a clear, 1001 pushes succeed and the next one answers 0.
  for (int i = 0; i < 1001; ++i) ASSERT_EQ(Call("d3d_transform_stack_push").real, 1.0) << i;
  EXPECT_EQ(Call("d3d_transform_stack_push").real, 0.0);
  EXPECT_EQ(Call("d3d_transform_stack_empty").real, 0.0);
  EXPECT_EQ(Call("d3d_transform_stack_top").real, 1.0);
  EXPECT_EQ(Call("d3d_transform_stack_discard").real, 1.0);
  // On a non-empty stack, top, discard and pop each answer 1.
  EXPECT_EQ(Call("d3d_transform_stack_pop").real, 1.0);
  Call("d3d_transform_stack_clear");
  Call("d3d_transform_set_translation", {5.0, 6.0, 7.0});
  float before[16], after[16];
  platform::GlGetTransform(platform::kGlWorld, before);
  for (const char* name : {"d3d_transform_stack_pop", "d3d_transform_stack_top", "d3d_transform_stack_discard"})
    EXPECT_EQ(Call(name).real, 0.0) << name;
  platform::GlGetTransform(platform::kGlWorld, after);
  // On the cleared stack, pop, top and discard answer 0 and leave the world transform alone.
  // Element 13 still holds the y translation 6.
  EXPECT_EQ(std::vector<float>(before, before + 16), std::vector<float>(after, after + 16));
  EXPECT_FLOAT_EQ(after[13], 6.0f);
}

TEST_F(D3DBuiltins, ModelBuiltinsRecordRoundedValuesAndReuseSlots) {
  const double m = Call("d3d_model_create").real;
  // Slots are numbered from 0, so the first two models are 0 and 1.
  EXPECT_EQ(m, 0.0);
  EXPECT_EQ(Call("d3d_model_create").real, 1.0);
  Call("d3d_model_primitive_begin", {m, 4.5});
  Call("d3d_model_vertex_normal_texture_color", {m, 1.0, 2.0, 3.0, 0.0, 0.0, 1.0, 0.25, 0.5, 2.5, 0.75});
  Call("d3d_model_primitive_end", {m});
  Call("d3d_model_cylinder", {m, 0.0, 0.0, 0.0, 10.0, 10.0, 10.0, 1.0, 1.0, 0.5, 2.5});
  Call("d3d_model_cone", {m, 0.0, 0.0, 0.0, 10.0, 10.0, 10.0, 1.0, 1.0, 0.49, 7.5});
  Call("d3d_model_ellipsoid", {m, 0.0, 0.0, 0.0, 10.0, 10.0, 10.0, 1.0, 1.0, 3.5});
  Call("d3d_model_vertex", {7.0, 1.0, 2.0, 3.0});  // no such model: ignored
  const C3D_Model* model = GetModel(0);
  ASSERT_NE(model, nullptr);
  // The six records are begin, vertex, end, cylinder, cone and ellipsoid. The vertex for the
  // missing model 7 adds nothing to model 0.
  ASSERT_EQ(model->Count(), 6);
  EXPECT_EQ(model->Record(0).kind, 0);
  EXPECT_EQ(model->Record(0).values[0], 4.0);
  EXPECT_EQ(model->Record(1).kind, 9);
  EXPECT_EQ(model->Record(1).values[8], 2.0) << "colour rounded";
  EXPECT_EQ(model->Record(1).values[9], 0.75) << "alpha as given";
  EXPECT_EQ(model->Record(2).kind, 1);
  EXPECT_EQ(model->Record(3).values[8], 1.0) << "closed at 0.5";
  EXPECT_EQ(model->Record(3).values[9], 2.0) << "steps halves to even";
  EXPECT_EQ(model->Record(4).values[8], 0.0);
  // For the cone, 0.49 is not closed, and 7.5 steps round half to even to 8.
  EXPECT_EQ(model->Record(4).values[9], 8.0);
  // The ellipsoid's 3.5 steps round to 4.
  EXPECT_EQ(model->Record(5).values[8], 4.0);

  // Drawing: the cylinder of 2 steps is drawn with 3, closed.
  const int64_t draws = Last3DDraw().draws;
  EXPECT_EQ(Call("d3d_model_draw", {m, 0.0, 0.0, 0.0, -1.0}).real, 0.0);
  EXPECT_GT(Last3DDraw().draws, draws);

  // Save and load answer 0 whatever happens.
  const std::string path = std::string(TEST_BUILD_DIR) + "/d3d_builtins_" + std::to_string(getpid()) + ".d3d";
  EXPECT_EQ(Call("d3d_model_save", {m, path}).real, 0.0);
  Call("d3d_model_clear", {1.0});
  EXPECT_EQ(Call("d3d_model_load", {1.0, path}).real, 0.0);
  EXPECT_EQ(GetModel(1)->Count(), 6);
  EXPECT_EQ(Call("d3d_model_load", {1.0, path + ".missing"}).real, 0.0);
  // A failed load still answers 0 but leaves model 1 empty.
  EXPECT_EQ(GetModel(1)->Count(), 0);

  // Secure mode keeps the save in the game's folder, silently.
  std::filesystem::remove(path);
  g_run.secure_mode = true;
  EXPECT_EQ(Call("d3d_model_save", {m, path}).real, 0.0);
  g_run.secure_mode = false;
  EXPECT_FALSE(std::filesystem::exists(path));

  Call("d3d_model_destroy", {0.0});
  EXPECT_EQ(GetModel(0), nullptr);
  EXPECT_EQ(Call("d3d_model_create").real, 0.0);
  // Destroying slot 0 frees it: the next create takes 0 again and starts with no records.
  EXPECT_EQ(GetModel(0)->Count(), 0);
}
