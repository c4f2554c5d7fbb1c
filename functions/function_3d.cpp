// The 3D family of built-in functions: 3D mode and its render settings,
// immediate primitives and shapes, projections, the world transform and its
// stack, lights, then the models. Each handler converts its arguments (kinds,
// texture ids, colours, light numbers and steps rounded; flags on at 0.5 or
// more, unrounded; fog distances single precision), calls one operation of
// the 3D mode or the model table and reports nothing.
#include <array>

#include "core/loading/secure_mode.h"
#include "functions/function_families.h"
#include "functions/function_file.h"
#include "functions/function_frame.h"
#include "graphics/draw_device.h"
#include "graphics/mode_3d.h"
#include "graphics/model_3d.h"
#include "script/error_report.h"
#include "script/function_registry.h"

namespace {

// Gives each handler the signature the registry rows expect: two instance pointers and an int,
// which the handlers here leave unnamed and never read, then the argument array and the result
// slot. Each handler in this file returns true whatever its operation did, so a failing 3D call
// never shows up in the return value.
#define HANDLER(name) bool name(CInstance*, CInstance*, int, RValue* args, RValue& result)

// Reads argument i as an unrounded real through ArgReal, and the short name keeps the long
// argument lists below readable. Arguments that must be whole numbers go through ArgInt instead.
// So the choice of A or ArgInt at a position decides whether a value such as 2.7 reaches the
// operation as 2.7 or as 3.
double A(const RValue* args, int i) { return ArgReal(args, i); }

// ---- mode and render settings ----

HANDLER(F_d3d_start) {
  (void)args;
  // Start and end pass the bool returned by Set3DMode back to the script as the call's result. The
  // two handlers differ only in the flag they pass.
  SetResultBool(result, Set3DMode(true));
  return true;
}

HANDLER(F_d3d_end) {
  (void)args;
  SetResultBool(result, Set3DMode(false));
  return true;
}

HANDLER(F_d3d_set_perspective) {
  (void)result;
  SetPerspective(ArgBool(args, 0));
  return true;
}

HANDLER(F_d3d_set_hidden) {
  (void)result;
  SetHiddenSurfaceRemoval(ArgBool(args, 0));
  return true;
}

HANDLER(F_d3d_set_depth) {
  (void)result;
  // The depth passes through unrounded, so a fractional depth such as 0.5 reaches SetDrawDepth as
  // given.
  SetDrawDepth(A(args, 0));
  return true;
}

HANDLER(F_d3d_set_lighting) {
  (void)result;
  SetLighting(ArgBool(args, 0));
  return true;
}

HANDLER(F_d3d_set_shading) {
  (void)result;
  SetShading(ArgBool(args, 0));
  return true;
}

HANDLER(F_d3d_set_fog) {
  (void)result;
  // The four arguments go to SetFog in their registered order: enable, colour, start, end. Unlike
  // the light handlers below, nothing is reordered.
  SetFog(ArgBool(args, 0), ArgInt(args, 1), float(A(args, 2)), float(A(args, 3)));
  return true;
}

HANDLER(F_d3d_set_culling) {
  (void)result;
  SetCulling(ArgBool(args, 0));
  return true;
}

// ---- primitives and shapes ----

HANDLER(F_d3d_primitive_begin) {
  (void)result;
  // The untextured begin passes -1 in the texture position. The textured begin below passes
  // argument 1, rounded, in that position instead, so both reach the same Begin3DPrimitive with
  // the kind rounded at argument 0.
  Begin3DPrimitive(ArgInt(args, 0), -1);
  return true;
}

HANDLER(F_d3d_primitive_begin_texture) {
  (void)result;
  Begin3DPrimitive(ArgInt(args, 0), ArgInt(args, 1));
  return true;
}

HANDLER(F_d3d_primitive_end) {
  (void)args, (void)result;
  // Its registry row declares zero arguments, so args is never read.
  End3DPrimitive();
  return true;
}

HANDLER(F_d3d_vertex) {
  (void)result;
  // The vertex handlers pass their arguments in order and unrounded, except a colour, which is
  // rounded. Following the names in the rows, the layout is x, y, z, then the normal, then the
  // texture coordinates, then colour and alpha, and each part appears only in the variants named
  // for it.
  Add3DVertex(A(args, 0), A(args, 1), A(args, 2));
  return true;
}

HANDLER(F_d3d_vertex_color) {
  (void)result;
  // The colour at argument 3 is rounded, but alpha at argument 4 stays a real, so an alpha of 0.25
  // reaches the call as 0.25.
  Add3DVertexColor(A(args, 0), A(args, 1), A(args, 2), ArgInt(args, 3), A(args, 4));
  return true;
}

HANDLER(F_d3d_vertex_texture) {
  (void)result;
  Add3DVertexTexture(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4));
  return true;
}

HANDLER(F_d3d_vertex_texture_color) {
  (void)result;
  // The colour moves to argument 5 here because the texture coordinates xtex and ytex take
  // arguments 3 and 4.
  Add3DVertexTextureColor(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), ArgInt(args, 5), A(args, 6));
  return true;
}

HANDLER(F_d3d_vertex_normal) {
  (void)result;
  // The normal components nx, ny and nz at arguments 3 to 5 pass unrounded, and no argument of
  // this variant is rounded.
  Add3DVertexNormal(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5));
  return true;
}

HANDLER(F_d3d_vertex_normal_color) {
  (void)result;
  // The colour sits at argument 6, after the normal, and is the only rounded value of the eight.
  Add3DVertexNormalColor(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), ArgInt(args, 6),
                         A(args, 7));
  return true;
}

HANDLER(F_d3d_vertex_normal_texture) {
  (void)result;
  // The texture coordinates follow the normal at arguments 6 and 7, and nothing is rounded.
  Add3DVertexNormalTexture(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), A(args, 6),
                           A(args, 7));
  return true;
}

HANDLER(F_d3d_vertex_normal_texture_color) {
  (void)result;
  // The full variant takes ten arguments; only the colour at 8 is rounded, and alpha at 9 is not.
  Add3DVertexNormalTextureColor(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), A(args, 6),
                                A(args, 7), ArgInt(args, 8), A(args, 9));
  return true;
}

HANDLER(F_d3d_draw_block) {
  (void)result;
  // The shape handlers take two corners at arguments 0 to 5, a texture id rounded at 6, and
  // horizontal and vertical repeats unrounded at 7 and 8. So a repeat of 1.5 reaches Draw3DBlock
  // as 1.5.
  Draw3DBlock(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), ArgInt(args, 6), A(args, 7),
              A(args, 8));
  return true;
}

HANDLER(F_d3d_draw_cylinder) {
  (void)result;
  // The cylinder adds the closed flag at argument 9 and the step count, rounded, at 10. For
  // example, steps given as 23.6 reach Draw3DCylinder as 24.
  Draw3DCylinder(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), ArgInt(args, 6), A(args, 7),
                 A(args, 8), ArgBool(args, 9), ArgInt(args, 10));
  return true;
}

HANDLER(F_d3d_draw_cone) {
  (void)result;
  // The cone uses the same eleven-argument layout and rounding as the cylinder.
  Draw3DCone(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), ArgInt(args, 6), A(args, 7),
             A(args, 8), ArgBool(args, 9), ArgInt(args, 10));
  return true;
}

HANDLER(F_d3d_draw_ellipsoid) {
  (void)result;
  // The ellipsoid has no closed flag, so the steps move up to argument 9, still rounded.
  Draw3DEllipsoid(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), ArgInt(args, 6),
                  A(args, 7), A(args, 8), ArgInt(args, 9));
  return true;
}

HANDLER(F_d3d_draw_wall) {
  (void)result;
  // The wall uses the same layout and rounding as the block; the floor below does too.
  Draw3DWall(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), ArgInt(args, 6), A(args, 7),
             A(args, 8));
  return true;
}

HANDLER(F_d3d_draw_floor) {
  (void)result;
  Draw3DFloor(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), ArgInt(args, 6), A(args, 7),
              A(args, 8));
  return true;
}

// ---- projections ----

HANDLER(F_d3d_set_projection) {
  (void)result;
  // Nine unrounded reals, passed in order: the from point, the to point and the up vector.
  SetProjection(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), A(args, 6), A(args, 7),
                A(args, 8));
  return true;
}

HANDLER(F_d3d_set_projection_ext) {
  (void)result;
  // After the same nine values, this variant adds angle, aspect, znear and zfar at arguments 9 to
  // 12.
  SetProjectionExt(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), A(args, 6), A(args, 7),
                   A(args, 8), A(args, 9), A(args, 10), A(args, 11), A(args, 12));
  return true;
}

HANDLER(F_d3d_set_projection_ortho) {
  (void)result;
  // Takes x, y, w, h and angle, all unrounded; the perspective variant below takes the same five.
  SetProjectionOrtho(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4));
  return true;
}

HANDLER(F_d3d_set_projection_perspective) {
  (void)result;
  SetProjectionPerspective(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4));
  return true;
}

// ---- the world transform and its stack ----

HANDLER(F_d3d_transform_set_identity) {
  (void)args, (void)result;
  SetTransformIdentity();
  return true;
}

// Each of these macros stamps out a handler that passes its first one, three or four arguments,
// unrounded, to op and leaves the result slot untouched. In each set and add pair below, the two
// handlers differ only in the op named.
#define TRANSFORM3(name, op)        \
  HANDLER(name) {                   \
    (void)result;                   \
    op(A(args, 0), A(args, 1), A(args, 2)); \
    return true;                    \
  }
#define TRANSFORM1(name, op) \
  HANDLER(name) {            \
    (void)result;            \
    op(A(args, 0));          \
    return true;             \
  }
#define TRANSFORM4(name, op)                     \
  HANDLER(name) {                                \
    (void)result;                                \
    op(A(args, 0), A(args, 1), A(args, 2), A(args, 3)); \
    return true;                                 \
  }

// The axis variants take xa, ya and za and then the angle at argument 3. The macros are undefined
// right after these uses, so no later code can expand them.
TRANSFORM3(F_d3d_transform_set_translation, SetTransformTranslation)
TRANSFORM3(F_d3d_transform_set_scaling, SetTransformScaling)
TRANSFORM1(F_d3d_transform_set_rotation_x, SetTransformRotationX)
TRANSFORM1(F_d3d_transform_set_rotation_y, SetTransformRotationY)
TRANSFORM1(F_d3d_transform_set_rotation_z, SetTransformRotationZ)
TRANSFORM4(F_d3d_transform_set_rotation_axis, SetTransformRotationAxis)
TRANSFORM3(F_d3d_transform_add_translation, AddTransformTranslation)
TRANSFORM3(F_d3d_transform_add_scaling, AddTransformScaling)
TRANSFORM1(F_d3d_transform_add_rotation_x, AddTransformRotationX)
TRANSFORM1(F_d3d_transform_add_rotation_y, AddTransformRotationY)
TRANSFORM1(F_d3d_transform_add_rotation_z, AddTransformRotationZ)
TRANSFORM4(F_d3d_transform_add_rotation_axis, AddTransformRotationAxis)

#undef TRANSFORM3
#undef TRANSFORM1
#undef TRANSFORM4

HANDLER(F_d3d_transform_stack_clear) {
  (void)args, (void)result;
  // Clear reports nothing, while each of the other stack handlers below returns its operation's
  // bool as the script result.
  ClearTransformStack();
  return true;
}

HANDLER(F_d3d_transform_stack_empty) {
  (void)args;
  // Only reads the stack state; the bool from IsTransformStackEmpty becomes the result.
  SetResultBool(result, IsTransformStackEmpty());
  return true;
}

HANDLER(F_d3d_transform_stack_push) {
  (void)args;
  // The result is whatever PushTransform returns, passed on as a bool. Pop, top and discard below
  // do the same with their own operations.
  SetResultBool(result, PushTransform());
  return true;
}

HANDLER(F_d3d_transform_stack_pop) {
  (void)args;
  SetResultBool(result, PopTransform());
  return true;
}

HANDLER(F_d3d_transform_stack_top) {
  (void)args;
  SetResultBool(result, ApplyTransformStackTop());
  return true;
}

HANDLER(F_d3d_transform_stack_discard) {
  (void)args;
  SetResultBool(result, DiscardTransformStackTop());
  return true;
}

// ---- lights ----

HANDLER(F_d3d_light_define_direction) {
  (void)result;
  // The call order differs from the argument order. The light index at argument 0 and the colour
  // at 4 are rounded and passed first, then dx, dy and dz from arguments 1 to 3. For example,
  // d3d_light_define_direction(2, 0, 0, -1, c) becomes DefineDirectionLight(2, c, 0, 0, -1).
  DefineDirectionLight(ArgInt(args, 0), ArgInt(args, 4), A(args, 1), A(args, 2), A(args, 3));
  return true;
}

HANDLER(F_d3d_light_define_point) {
  (void)result;
  // Uses the same reordering: index 0 and colour 5 come first, then x, y, z and range from
  // arguments 1 to 4, unrounded.
  DefinePointLight(ArgInt(args, 0), ArgInt(args, 5), A(args, 1), A(args, 2), A(args, 3), A(args, 4));
  return true;
}

HANDLER(F_d3d_light_enable) {
  (void)result;
  // The light index is rounded at argument 0, and the enable flag is at argument 1.
  EnableLight(ArgInt(args, 0), ArgBool(args, 1));
  return true;
}

// ---- models ----

C3D_Model* ArgModel(const RValue* args) { return GetModel(ArgInt(args, 0)); }

HANDLER(F_d3d_model_create) {
  (void)args;
  // The new model's id goes back as a real; this is the number scripts then pass as argument 0 of
  // the other model functions.
  SetResultReal(result, CreateModel());
  return true;
}

HANDLER(F_d3d_model_destroy) {
  (void)result;
  // The id goes straight to DestroyModel, without the GetModel lookup that the other model
  // handlers make.
  DestroyModel(ArgInt(args, 0));
  return true;
}

HANDLER(F_d3d_model_clear) {
  (void)result;
  // Every handler from here on looks up the model at argument 0 through ArgModel and does nothing
  // when the lookup gives null. So an unknown id is passed over without any report.
  if (C3D_Model* m = ArgModel(args)) m->Clear();
  return true;
}

HANDLER(F_d3d_model_load) {
  (void)result;
  // The file name is argument 1, and no outcome of LoadModel is checked here.
  if (C3D_Model* m = ArgModel(args)) m->LoadModel(ArgString(args, 1));
  return true;
}

HANDLER(F_d3d_model_save) {
  (void)result;
  // Secure mode keeps the game's writes in its own folder, and a refused
  // save is reported as every other writer's is; other model failures show
  // only in the file.
  C3D_Model* m = ArgModel(args);
  // An unknown model returns before the name is read, so no secure-mode message can appear for it.
  if (m == nullptr) return true;
  const std::string& fname = ArgString(args, 1);
  // The comma expression shows the runtime error and then still returns true, and the model is not
  // saved.
  if (SecureRefusesName(fname)) return ShowRuntimeError("In secure mode you cannot write file " + fname, false), true;
  m->SaveModel(fname);
  return true;
}

HANDLER(F_d3d_model_draw) {
  (void)result;
  // The texture at argument 4 is rounded and passed before the position x, y, z taken from
  // arguments 1 to 3.
  if (const C3D_Model* m = ArgModel(args)) m->DrawModel(ArgInt(args, 4), A(args, 1), A(args, 2), A(args, 3));
  return true;
}

// Appends a record of the kind with the values of the arguments from 1 on;
// the arguments numbered in Rounded go in rounded.
template <int32_t Kind, int Values, int... Rounded>
bool F_AppendRecord(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // Uses the same lookup as the handlers above, so an unknown model gets no record.
  C3D_Model* m = ArgModel(args);
  if (m == nullptr) return true;
  // Starting from ten zeroed slots means each record carries ten values, and the slots past Values
  // stay 0.
  std::array<double, 10> v{};
  // Arguments 1 to Values go to slots 0 to Values - 1. Values must be at most 10, because
  // std::array's operator[] does not check the index.
  for (int i = 0; i < Values; ++i) v[size_t(i)] = A(args, i + 1);
  // The leading 0 keeps the array non-empty when Rounded is empty, since an array of zero length
  // is ill-formed; the check below skips it.
  constexpr int rounded[] = {0, Rounded...};  // 0 stands for none
  for (int r : rounded)
    if (r > 0) v[size_t(r - 1)] = double(ArgInt(args, r));
  // Going by the rows below, the kinds are 0 for begin, 1 for end, 2 to 9 for the vertex variants
  // and 10 to 15 for the shapes. For primitive begin, F_AppendRecord<0, 1, 1> stores the kind
  // argument, rounded, in slot 0.
  m->AddModelRecord(Kind, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
  return true;
}

// The shapes with a closed flag: the flag at argument 9, steps rounded at 10.
template <int32_t Kind>
bool F_AppendClosedShape(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // F_AppendRecord can only copy or round, so the closed flag needs this handler. Arguments 1 to 8
  // go in unrounded, the flag is stored as 1.0 or 0.0 in slot 8, and the steps are stored rounded
  // in slot 9.
  if (C3D_Model* m = ArgModel(args))
    m->AddModelRecord(Kind, {A(args, 1), A(args, 2), A(args, 3), A(args, 4), A(args, 5), A(args, 6), A(args, 7),
                             A(args, 8), ArgBool(args, 9) ? 1.0 : 0.0, double(ArgInt(args, 10))});
  return true;
}

HANDLER(F_d3d_model_primitive_end) {
  (void)result;
  // Kind 1 takes no values from the arguments; only the model id at argument 0 is read.
  if (C3D_Model* m = ArgModel(args)) m->AddModelRecord(1, {});
  return true;
}

#undef HANDLER

// In the family's order: the immediate functions, then the models.
constexpr RFunctionRow k3DRows[] = {
    {"d3d_start", F_d3d_start, 0, ""},
    {"d3d_end", F_d3d_end, 0, ""},
    {"d3d_set_perspective", F_d3d_set_perspective, 1, "enable"},
    {"d3d_set_hidden", F_d3d_set_hidden, 1, "enable"},
    {"d3d_set_depth", F_d3d_set_depth, 1, "depth"},
    {"d3d_set_lighting", F_d3d_set_lighting, 1, "enable"},
    {"d3d_set_shading", F_d3d_set_shading, 1, "smooth"},
    {"d3d_set_fog", F_d3d_set_fog, 4, "enable, colour, start, end"},
    {"d3d_set_culling", F_d3d_set_culling, 1, "cull"},
    {"d3d_primitive_begin", F_d3d_primitive_begin, 1, "kind"},
    {"d3d_primitive_begin_texture", F_d3d_primitive_begin_texture, 2, "kind, texture"},
    {"d3d_primitive_end", F_d3d_primitive_end, 0, ""},
    {"d3d_vertex", F_d3d_vertex, 3, "x, y, z"},
    {"d3d_vertex_color", F_d3d_vertex_color, 5, "x, y, z, colour, alpha"},
    {"d3d_vertex_texture", F_d3d_vertex_texture, 5, "x, y, z, xtex, ytex"},
    {"d3d_vertex_texture_color", F_d3d_vertex_texture_color, 7, "x, y, z, xtex, ytex, colour, alpha"},
    {"d3d_vertex_normal", F_d3d_vertex_normal, 6, "x, y, z, nx, ny, nz"},
    {"d3d_vertex_normal_color", F_d3d_vertex_normal_color, 8, "x, y, z, nx, ny, nz, colour, alpha"},
    {"d3d_vertex_normal_texture", F_d3d_vertex_normal_texture, 8, "x, y, z, nx, ny, nz, xtex, ytex"},
    {"d3d_vertex_normal_texture_color", F_d3d_vertex_normal_texture_color, 10, "x, y, z, nx, ny, nz, xtex, ytex, colour, alpha"},
    {"d3d_draw_block", F_d3d_draw_block, 9, "x1, y1, z1, x2, y2, z2, texture, hrepeat, vrepeat"},
    {"d3d_draw_cylinder", F_d3d_draw_cylinder, 11, "x1, y1, z1, x2, y2, z2, texture, hrepeat, vrepeat, closed, steps"},
    {"d3d_draw_cone", F_d3d_draw_cone, 11, "x1, y1, z1, x2, y2, z2, texture, hrepeat, vrepeat, closed, steps"},
    {"d3d_draw_ellipsoid", F_d3d_draw_ellipsoid, 10, "x1, y1, z1, x2, y2, z2, texture, hrepeat, vrepeat, steps"},
    {"d3d_draw_wall", F_d3d_draw_wall, 9, "x1, y1, z1, x2, y2, z2, texture, hrepeat, vrepeat"},
    {"d3d_draw_floor", F_d3d_draw_floor, 9, "x1, y1, z1, x2, y2, z2, texture, hrepeat, vrepeat"},
    {"d3d_set_projection", F_d3d_set_projection, 9, "xfrom, yfrom, zfrom, xto, yto, zto, xup, yup, zup"},
    {"d3d_set_projection_ext", F_d3d_set_projection_ext, 13, "xfrom, yfrom, zfrom, xto, yto, zto, xup, yup, zup, angle, aspect, znear, zfar"},
    {"d3d_set_projection_ortho", F_d3d_set_projection_ortho, 5, "x, y, w, h, angle"},
    {"d3d_set_projection_perspective", F_d3d_set_projection_perspective, 5, "x, y, w, h, angle"},
    {"d3d_transform_set_identity", F_d3d_transform_set_identity, 0, ""},
    {"d3d_transform_set_translation", F_d3d_transform_set_translation, 3, "xt, yt, zt"},
    {"d3d_transform_set_scaling", F_d3d_transform_set_scaling, 3, "xs, ys, zs"},
    {"d3d_transform_set_rotation_x", F_d3d_transform_set_rotation_x, 1, "angle"},
    {"d3d_transform_set_rotation_y", F_d3d_transform_set_rotation_y, 1, "angle"},
    {"d3d_transform_set_rotation_z", F_d3d_transform_set_rotation_z, 1, "angle"},
    {"d3d_transform_set_rotation_axis", F_d3d_transform_set_rotation_axis, 4, "xa, ya, za, angle"},
    {"d3d_transform_add_translation", F_d3d_transform_add_translation, 3, "xt, yt, zt"},
    {"d3d_transform_add_scaling", F_d3d_transform_add_scaling, 3, "xs, ys, zs"},
    {"d3d_transform_add_rotation_x", F_d3d_transform_add_rotation_x, 1, "angle"},
    {"d3d_transform_add_rotation_y", F_d3d_transform_add_rotation_y, 1, "angle"},
    {"d3d_transform_add_rotation_z", F_d3d_transform_add_rotation_z, 1, "angle"},
    {"d3d_transform_add_rotation_axis", F_d3d_transform_add_rotation_axis, 4, "xa, ya, za, angle"},
    {"d3d_transform_stack_clear", F_d3d_transform_stack_clear, 0, ""},
    {"d3d_transform_stack_empty", F_d3d_transform_stack_empty, 0, ""},
    {"d3d_transform_stack_push", F_d3d_transform_stack_push, 0, ""},
    {"d3d_transform_stack_pop", F_d3d_transform_stack_pop, 0, ""},
    {"d3d_transform_stack_top", F_d3d_transform_stack_top, 0, ""},
    {"d3d_transform_stack_discard", F_d3d_transform_stack_discard, 0, ""},
    {"d3d_light_define_direction", F_d3d_light_define_direction, 5, "ind, dx, dy, dz, colour"},
    {"d3d_light_define_point", F_d3d_light_define_point, 6, "ind, x, y, z, range, colour"},
    {"d3d_light_enable", F_d3d_light_enable, 2, "ind, enable"},

    {"d3d_model_create", F_d3d_model_create, 0, ""},
    {"d3d_model_destroy", F_d3d_model_destroy, 1, "model"},
    {"d3d_model_clear", F_d3d_model_clear, 1, "model"},
    {"d3d_model_load", F_d3d_model_load, 2, "model, fname"},
    {"d3d_model_save", F_d3d_model_save, 2, "model, fname"},
    {"d3d_model_draw", F_d3d_model_draw, 5, "model, x, y, z, texture"},
    {"d3d_model_primitive_begin", F_AppendRecord<0, 1, 1>, 2, "model, kind"},
    {"d3d_model_primitive_end", F_d3d_model_primitive_end, 1, "model"},
    {"d3d_model_vertex", F_AppendRecord<2, 3>, 4, "model, x, y, z"},
    {"d3d_model_vertex_color", F_AppendRecord<3, 5, 4>, 6, "model, x, y, z, colour, alpha"},
    {"d3d_model_vertex_texture", F_AppendRecord<4, 5>, 6, "model, x, y, z, xtex, ytex"},
    {"d3d_model_vertex_texture_color", F_AppendRecord<5, 7, 6>, 8, "model, x, y, z, xtex, ytex, colour, alpha"},
    {"d3d_model_vertex_normal", F_AppendRecord<6, 6>, 7, "model, x, y, z, nx, ny, nz"},
    {"d3d_model_vertex_normal_color", F_AppendRecord<7, 8, 7>, 9, "model, x, y, z, nx, ny, nz, colour, alpha"},
    {"d3d_model_vertex_normal_texture", F_AppendRecord<8, 8>, 9, "model, x, y, z, nx, ny, nz, xtex, ytex"},
    {"d3d_model_vertex_normal_texture_color", F_AppendRecord<9, 10, 9>, 11, "model, x, y, z, nx, ny, nz, xtex, ytex, colour, alpha"},
    {"d3d_model_block", F_AppendRecord<10, 8>, 9, "model, x1, y1, z1, x2, y2, z2, hrepeat, vrepeat"},
    {"d3d_model_cylinder", F_AppendClosedShape<11>, 11, "model, x1, y1, z1, x2, y2, z2, hrepeat, vrepeat, closed, steps"},
    {"d3d_model_cone", F_AppendClosedShape<12>, 11, "model, x1, y1, z1, x2, y2, z2, hrepeat, vrepeat, closed, steps"},
    {"d3d_model_ellipsoid", F_AppendRecord<13, 9, 9>, 10, "model, x1, y1, z1, x2, y2, z2, hrepeat, vrepeat, steps"},
    {"d3d_model_wall", F_AppendRecord<14, 8>, 9, "model, x1, y1, z1, x2, y2, z2, hrepeat, vrepeat"},
    {"d3d_model_floor", F_AppendRecord<15, 8>, 9, "model, x1, y1, z1, x2, y2, z2, hrepeat, vrepeat"},
};

}  // namespace

// Hands the whole table to RegisterFunctions. In the model rows the shapes have no texture
// argument, so the repeats are arguments 7 and 8 and land in slots 6 and 7 of the record.
void Register3DFunctions() { RegisterFunctions(k3DRows); }
