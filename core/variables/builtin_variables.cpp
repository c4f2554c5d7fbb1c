// Registration of the built-in variables and the accessors of the instance
// variables. Plain fields are read and written directly; everything that has
// derived state (position and bounding box, motion, sprite and mask, scales,
// angle, alarms, path position) goes through the instance's operations.
#include "core/variables/builtin_variables.h"

#include "core/world/instance.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "core/variables/builtin_value.h"
#include "script/variables.h"

using builtin_value::IndexOrZero;
using builtin_value::PutBool;
using builtin_value::PutReal;
using builtin_value::RoundBool;

namespace {

// The variable store always hands an instance; a missing one reads 0 and
// ignores writes rather than crash.

template <double CInstance::*F>
bool GetRealField(CInstance* inst, int32_t, RValue& out) {
  // The member pointer is a template argument, so each table row gets its own function with the
  // TVariableGetter signature; the index argument is ignored.
  PutReal(out, inst ? inst->*F : 0.0);
  return true;
}

template <double CInstance::*F>
bool SetRealField(CInstance* inst, int32_t, const RValue& value) {
  // Stores the real as it is, with no rounding and no instance operation, so only fields without
  // derived state use this setter.
  if (inst) inst->*F = value.real;
  return true;
}

template <int32_t CInstance::*F>
bool GetIntField(CInstance* inst, int32_t, RValue& out) {
  // An int32_t field converts to double exactly, so object_index 7 reads back as 7.0.
  PutReal(out, inst ? inst->*F : 0);
  return true;
}

template <int32_t RBoundingBox::*F>
bool GetBoxEdge(CInstance* inst, int32_t, RValue& out) {
  // The edge is read through BoundingBox() on every call; nothing is cached here.
  PutReal(out, inst ? inst->BoundingBox().*F : 0);
  return true;
}

// The id lives in the language's record that the instance extends.
bool GetId(CInstance* inst, int32_t, RValue& out) {
  PutReal(out, inst ? inst->id : 0);
  return true;
}

template <int32_t CInstance::*F>
bool SetIntField(CInstance* inst, int32_t, const RValue& value) {
  // The real goes through RoundToLow32 before the store, and nothing here checks the range, so
  // path_endaction and timeline_index take whatever integer that yields.
  if (inst) inst->*F = RoundToLow32(value.real);
  return true;
}

template <bool CInstance::*F>
bool GetBoolField(CInstance* inst, int32_t, RValue& out) {
  // The && short-circuits, so a missing instance reads false (0) without being dereferenced.
  PutBool(out, inst && inst->*F);
  return true;
}

template <bool CInstance::*F>
bool SetBoolField(CInstance* inst, int32_t, const RValue& value) {
  // RoundBool compares the rounded value with 1, so 0.7 stores true and -3 stores false.
  if (inst) inst->*F = RoundBool(value.real);
  return true;
}

// Setters that pass the real to an operation of the instance.
template <void (CInstance::*Op)(double)>
bool SetRealThrough(CInstance* inst, int32_t, const RValue& value) {
  // Unlike SetRealField, the field is not written here; the operation receives the unrounded real.
  if (inst) (inst->*Op)(value.real);
  return true;
}

// Setters that pass the rounded value to an operation of the instance.
template <void (CInstance::*Op)(int32_t)>
bool SetIntThrough(CInstance* inst, int32_t, const RValue& value) {
  // sprite_index and mask_index use this path. SetSpriteIndex or SetMaskIndex receives the rounded
  // index, and the field itself is not written here.
  if (inst) (inst->*Op)(RoundToLow32(value.real));
  return true;
}

bool SetX(CInstance* inst, int32_t, const RValue& value) {
  // x goes through SetPosition with the current y instead of a plain store, so the position
  // operation always sees both coordinates; SetY does the same with the current x.
  if (inst) inst->SetPosition(value.real, inst->y);
  return true;
}

bool SetY(CInstance* inst, int32_t, const RValue& value) {
  if (inst) inst->SetPosition(inst->x, value.real);
  return true;
}

// alarm[i]: an index outside 0 to 11 (alarm[12], alarm[1, 0]) means alarm 0.
bool GetAlarm(CInstance* inst, int32_t index, RValue& out) {
  // An index of -3 also reads alarm 0, and a missing instance reads 0.
  PutReal(out, inst ? inst->GetAlarm(IndexOrZero(index, kAlarmCount)) : 0);
  return true;
}

bool SetAlarm(CInstance* inst, int32_t index, const RValue& value) {
  // Writes use the same fallback, so alarm[20] = 5 overwrites alarm 0 instead of being rejected.
  if (inst) inst->SetAlarm(IndexOrZero(index, kAlarmCount), RoundToLow32(value.real));
  return true;
}

// image_single: the frame shown while the animation stands still, else -1.
bool GetImageSingle(CInstance* inst, int32_t, RValue& out) {
  // Any nonzero image_speed, negative ones too, reads -1. An instance frozen on frame 2 reads 2,
  // and one running at speed -0.5 reads -1.
  PutReal(out, inst && inst->image_speed == 0 ? inst->image_index : -1.0);
  return true;
}

bool SetImageSingle(CInstance* inst, int32_t, const RValue& value) {
  if (!inst) return true;
  // NaN fails this test and takes the else branch.
  if (value.real >= 0) {
    // Setting 3 makes image_index 3 and image_speed 0, so GetImageSingle then reads 3.
    inst->image_index = value.real;
    inst->image_speed = 0;
  } else {
    // A negative value starts the animation again at speed 1 and leaves image_index where it was.
    inst->image_speed = 1;
  }
  return true;
}

bool GetImageNumber(CInstance* inst, int32_t, RValue& out) {
  PutReal(out, inst ? inst->GetImageNumber() : 0);
  return true;
}

// The sprite sizes use sprite_index (not the mask) and the instance's scales.
enum class SpriteMeasure { kWidth, kHeight, kXOffset, kYOffset };

template <SpriteMeasure M>
bool GetSpriteMeasure(CInstance* inst, int32_t, RValue& out) {
  // Only sprite_index is used. A missing instance, or no sprite found for the index, leaves sprite
  // null, and the getter reads 0.
  const CSprite* sprite = inst ? GetSprite(inst->sprite_index) : nullptr;
  if (!sprite) {
    PutReal(out, 0);
    return true;
  }
  // M is a template argument, so each instantiation always takes one fixed branch.
  switch (M) {
    // The raw sprite values are multiplied by the scales, so a 32-pixel-wide sprite with
    // image_xscale -2 reads sprite_width -64. Negative scales give negative sizes and offsets.
    case SpriteMeasure::kWidth: PutReal(out, sprite->GetWidth() * inst->image_xscale); break;
    case SpriteMeasure::kHeight: PutReal(out, sprite->GetHeight() * inst->image_yscale); break;
    case SpriteMeasure::kXOffset: PutReal(out, sprite->xorigin * inst->image_xscale); break;
    case SpriteMeasure::kYOffset: PutReal(out, sprite->yorigin * inst->image_yscale); break;
  }
  return true;
}

// image_blend is kept unsigned: -1 reads back as 4294967295.
bool GetImageBlend(CInstance* inst, int32_t, RValue& out) {
  // Converting from uint32_t gives a value from 0 to 4294967295.
  PutReal(out, inst ? static_cast<double>(inst->image_blend) : 0.0);
  return true;
}

bool SetImageBlend(CInstance* inst, int32_t, const RValue& value) {
  // The rounded int32_t converts to uint32_t modulo 2^32, so negative results wrap and colours
  // above 2147483647 keep their bits.
  if (inst) inst->image_blend = static_cast<uint32_t>(RoundToLow32(value.real));
  return true;
}

// One registration row: the script-visible name and its two accessors.
struct RVariableEntry {
  const char* name;
  TVariableGetter getter;
  // A null setter also decides the writable flag passed to RegisterVariable in
  // RegisterInstanceVariables.
  TVariableSetter setter;  // none: read-only
};

// In registration order; the position is the variable id.
const RVariableEntry kInstanceVariables[] = {
    {"x", GetRealField<&CInstance::x>, SetX},
    {"y", GetRealField<&CInstance::y>, SetY},
    {"xprevious", GetRealField<&CInstance::xprevious>, SetRealField<&CInstance::xprevious>},
    {"yprevious", GetRealField<&CInstance::yprevious>, SetRealField<&CInstance::yprevious>},
    {"xstart", GetRealField<&CInstance::xstart>, SetRealField<&CInstance::xstart>},
    {"ystart", GetRealField<&CInstance::ystart>, SetRealField<&CInstance::ystart>},
    {"hspeed", GetRealField<&CInstance::hspeed>, SetRealThrough<&CInstance::SetHspeed>},
    {"vspeed", GetRealField<&CInstance::vspeed>, SetRealThrough<&CInstance::SetVspeed>},
    {"direction", GetRealField<&CInstance::direction>, SetRealThrough<&CInstance::SetDirection>},
    {"speed", GetRealField<&CInstance::speed>, SetRealThrough<&CInstance::SetSpeed>},
    {"friction", GetRealField<&CInstance::friction>, SetRealField<&CInstance::friction>},
    {"gravity", GetRealField<&CInstance::gravity>, SetRealField<&CInstance::gravity>},
    {"gravity_direction", GetRealField<&CInstance::gravity_direction>,
     SetRealField<&CInstance::gravity_direction>},
    {"object_index", GetIntField<&CInstance::object_index>, nullptr},
    {"id", GetId, nullptr},
    {"alarm", GetAlarm, SetAlarm},
    {"solid", GetBoolField<&CInstance::solid>, SetBoolField<&CInstance::solid>},
    {"visible", GetBoolField<&CInstance::visible>, SetBoolField<&CInstance::visible>},
    {"persistent", GetBoolField<&CInstance::persistent>, SetBoolField<&CInstance::persistent>},
    {"depth", GetRealField<&CInstance::depth>, SetRealField<&CInstance::depth>},
    {"bbox_left", GetBoxEdge<&RBoundingBox::left>, nullptr},
    {"bbox_right", GetBoxEdge<&RBoundingBox::right>, nullptr},
    {"bbox_top", GetBoxEdge<&RBoundingBox::top>, nullptr},
    {"bbox_bottom", GetBoxEdge<&RBoundingBox::bottom>, nullptr},
    {"sprite_index", GetIntField<&CInstance::sprite_index>, SetIntThrough<&CInstance::SetSpriteIndex>},
    {"image_index", GetRealField<&CInstance::image_index>, SetRealField<&CInstance::image_index>},
    {"image_single", GetImageSingle, SetImageSingle},
    {"image_number", GetImageNumber, nullptr},
    {"sprite_width", GetSpriteMeasure<SpriteMeasure::kWidth>, nullptr},
    {"sprite_height", GetSpriteMeasure<SpriteMeasure::kHeight>, nullptr},
    {"sprite_xoffset", GetSpriteMeasure<SpriteMeasure::kXOffset>, nullptr},
    {"sprite_yoffset", GetSpriteMeasure<SpriteMeasure::kYOffset>, nullptr},
    {"image_xscale", GetRealField<&CInstance::image_xscale>, SetRealThrough<&CInstance::SetXScale>},
    {"image_yscale", GetRealField<&CInstance::image_yscale>, SetRealThrough<&CInstance::SetYScale>},
    {"image_angle", GetRealField<&CInstance::image_angle>, SetRealThrough<&CInstance::SetImageAngle>},
    {"image_alpha", GetRealField<&CInstance::image_alpha>, SetRealField<&CInstance::image_alpha>},
    {"image_blend", GetImageBlend, SetImageBlend},
    {"image_speed", GetRealField<&CInstance::image_speed>, SetRealField<&CInstance::image_speed>},
    {"mask_index", GetIntField<&CInstance::mask_index>, SetIntThrough<&CInstance::SetMaskIndex>},
    {"path_index", GetIntField<&CInstance::path_index>, nullptr},
    {"path_position", GetRealField<&CInstance::path_position>, SetRealThrough<&CInstance::SetPathPosition>},
    {"path_positionprevious", GetRealField<&CInstance::path_positionprevious>,
     SetRealThrough<&CInstance::SetPathPositionPrevious>},
    {"path_speed", GetRealField<&CInstance::path_speed>, SetRealThrough<&CInstance::SetPathSpeed>},
    {"path_scale", GetRealField<&CInstance::path_scale>, SetRealField<&CInstance::path_scale>},
    {"path_orientation", GetRealField<&CInstance::path_orientation>, SetRealField<&CInstance::path_orientation>},
    {"path_endaction", GetIntField<&CInstance::path_endaction>, SetIntField<&CInstance::path_endaction>},
    {"timeline_index", GetIntField<&CInstance::timeline_index>, SetIntField<&CInstance::timeline_index>},
    {"timeline_position", GetRealField<&CInstance::timeline_position>, SetRealField<&CInstance::timeline_position>},
    {"timeline_speed", GetRealField<&CInstance::timeline_speed>, SetRealField<&CInstance::timeline_speed>},
    {"timeline_running", GetBoolField<&CInstance::timeline_running>, SetBoolField<&CInstance::timeline_running>},
    {"timeline_loop", GetBoolField<&CInstance::timeline_loop>, SetBoolField<&CInstance::timeline_loop>},
};

// The row count must equal kInstanceVariableCount, so adding or removing a row without changing
// the constant stops the build.
static_assert(sizeof(kInstanceVariables) / sizeof(kInstanceVariables[0]) == kInstanceVariableCount);

}  // namespace

static void RegisterInstanceVariables() {
  // Rows are registered in table order, and a row is writable only when it has a setter.
  for (const RVariableEntry& e : kInstanceVariables) RegisterVariable(e.name, e.getter, e.setter, e.setter != nullptr);
}

void RegisterBuiltinVariables() {
  static bool g_registered = false;
  if (g_registered) return;
  // The flag is set before anything is registered, so a call made while registration is running
  // returns at once instead of registering twice.
  g_registered = true;
  RegisterInstanceVariables();
  // Instance variables go first and the globals second, matching the order
  // RegisterBuiltinVariables is declared to follow.
  RegisterGlobalVariables();
}
