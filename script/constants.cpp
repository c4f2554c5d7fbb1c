// The constant table and the compile-time resolution of names.
#include "script/constants.h"

#include <memory>
#include <vector>

#include "script/interpreter.h"
#include "script/script_host.h"
#include "script/value.h"

namespace {

// Names and values are parallel arrays: entry i of one belongs to entry i of the other. The first
// kBuiltinConstantCount entries are always the built-ins, and user and extension constants follow
// in definition order.
struct ConstantTable {
  std::vector<std::string> names;
  std::vector<RValue> values;
};

// Declared ahead so Table() below can call it before its definition.
void RegisterBuiltinConstants(ConstantTable& table);

// Built on first use, so it is ready whatever order the start-up runs in.
ConstantTable& Table() {
  // The lambda runs once, on the first call to Table(), and C++ makes that first initialisation
  // thread-safe. Every later call returns the same filled table.
  static ConstantTable table = [] {
    ConstantTable t;
    RegisterBuiltinConstants(t);
    return t;
  }();
  return table;
}

// A name already present is appended again rather than replaced; FindConstant's backward scan then
// lets the newest entry win.
void Append(ConstantTable& table, const std::string& name, const RValue& value) {
  // Both arrays grow by 10 entries when full.
  if (table.names.size() == table.names.capacity()) {
    // Only the names' capacity is checked, so values must be reserved in the same step to keep
    // both arrays in step. Growth is linear: the 289 built-ins alone go through capacities 10, 20,
    // …, 290, which is 29 reservations.
    table.names.reserve(table.names.capacity() + 10);
    table.values.reserve(table.values.capacity() + 10);
  }
  table.names.push_back(name);
  table.values.push_back(value);
}

// The built-in constants in their registration order (colours as 0xBBGGRR).
const RNamedConstant kBuiltinConstants[] = {
    {"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}, {"local", -7},
    {"true", 1}, {"false", 0}, {"pi", 3.141592653589793},
    {"pr_pointlist", 1}, {"pr_linelist", 2}, {"pr_linestrip", 3}, {"pr_trianglelist", 4},
    {"pr_trianglestrip", 5}, {"pr_trianglefan", 6},
    {"c_aqua", 0xFFFF00}, {"c_black", 0x000000}, {"c_blue", 0xFF0000}, {"c_dkgray", 0x404040},
    {"c_fuchsia", 0xFF00FF}, {"c_gray", 0x808080}, {"c_green", 0x008000}, {"c_lime", 0x00FF00},
    {"c_ltgray", 0xC0C0C0}, {"c_maroon", 0x000080}, {"c_navy", 0x800000}, {"c_olive", 0x008080},
    {"c_purple", 0x800080}, {"c_red", 0x0000FF}, {"c_silver", 0xC0C0C0}, {"c_teal", 0x808000},
    {"c_white", 0xFFFFFF}, {"c_yellow", 0x00FFFF}, {"c_orange", 0x40A0FF},
    {"bm_normal", 0}, {"bm_add", 1}, {"bm_max", 2}, {"bm_subtract", 3},
    {"bm_zero", 1}, {"bm_one", 2}, {"bm_src_color", 3}, {"bm_inv_src_color", 4}, {"bm_src_alpha", 5},
    {"bm_inv_src_alpha", 6}, {"bm_dest_alpha", 7}, {"bm_inv_dest_alpha", 8}, {"bm_dest_color", 9},
    {"bm_inv_dest_color", 10}, {"bm_src_alpha_sat", 11},
    {"se_none", 0}, {"se_chorus", 1}, {"se_echo", 2}, {"se_flanger", 4}, {"se_gargle", 8},
    {"se_reverb", 16}, {"se_compressor", 32}, {"se_equalizer", 64},
    {"fa_left", 0}, {"fa_center", 1}, {"fa_right", 2}, {"fa_top", 0}, {"fa_middle", 1}, {"fa_bottom", 2},
    {"mb_any", -1}, {"mb_none", 0}, {"mb_left", 1}, {"mb_right", 2}, {"mb_middle", 3},
    {"vk_nokey", 0}, {"vk_anykey", 1}, {"vk_enter", 13}, {"vk_return", 13}, {"vk_shift", 16},
    {"vk_control", 17}, {"vk_alt", 18}, {"vk_escape", 27}, {"vk_space", 32}, {"vk_backspace", 8},
    {"vk_tab", 9}, {"vk_pause", 19}, {"vk_printscreen", 44}, {"vk_left", 37}, {"vk_right", 39},
    {"vk_up", 38}, {"vk_down", 40}, {"vk_home", 36}, {"vk_end", 35}, {"vk_delete", 46},
    {"vk_insert", 45}, {"vk_pageup", 33}, {"vk_pagedown", 34},
    {"vk_f1", 112}, {"vk_f2", 113}, {"vk_f3", 114}, {"vk_f4", 115}, {"vk_f5", 116}, {"vk_f6", 117},
    {"vk_f7", 118}, {"vk_f8", 119}, {"vk_f9", 120}, {"vk_f10", 121}, {"vk_f11", 122}, {"vk_f12", 123},
    {"vk_numpad0", 96}, {"vk_numpad1", 97}, {"vk_numpad2", 98}, {"vk_numpad3", 99}, {"vk_numpad4", 100},
    {"vk_numpad5", 101}, {"vk_numpad6", 102}, {"vk_numpad7", 103}, {"vk_numpad8", 104},
    {"vk_numpad9", 105},
    {"vk_divide", 111}, {"vk_multiply", 106}, {"vk_subtract", 109}, {"vk_add", 107}, {"vk_decimal", 110},
    {"vk_lshift", 160}, {"vk_lcontrol", 162}, {"vk_lalt", 164}, {"vk_rshift", 161}, {"vk_rcontrol", 163},
    {"vk_ralt", 165},
    {"ev_create", 0}, {"ev_destroy", 1}, {"ev_step", 3}, {"ev_alarm", 2}, {"ev_keyboard", 5},
    {"ev_mouse", 6}, {"ev_collision", 4}, {"ev_other", 7}, {"ev_draw", 8}, {"ev_keypress", 9},
    {"ev_keyrelease", 10}, {"ev_trigger", 11},
    {"ev_left_button", 0}, {"ev_right_button", 1}, {"ev_middle_button", 2}, {"ev_no_button", 3},
    {"ev_left_press", 4}, {"ev_right_press", 5}, {"ev_middle_press", 6}, {"ev_left_release", 7},
    {"ev_right_release", 8}, {"ev_middle_release", 9}, {"ev_mouse_enter", 10}, {"ev_mouse_leave", 11},
    {"ev_global_press", 12}, {"ev_global_release", 13},
    {"ev_joystick1_left", 16}, {"ev_joystick1_right", 17}, {"ev_joystick1_up", 18},
    {"ev_joystick1_down", 19},
    {"ev_joystick1_button1", 21}, {"ev_joystick1_button2", 22}, {"ev_joystick1_button3", 23},
    {"ev_joystick1_button4", 24}, {"ev_joystick1_button5", 25}, {"ev_joystick1_button6", 26},
    {"ev_joystick1_button7", 27}, {"ev_joystick1_button8", 28},
    {"ev_joystick2_left", 31}, {"ev_joystick2_right", 32}, {"ev_joystick2_up", 33},
    {"ev_joystick2_down", 34},
    {"ev_joystick2_button1", 36}, {"ev_joystick2_button2", 37}, {"ev_joystick2_button3", 38},
    {"ev_joystick2_button4", 39}, {"ev_joystick2_button5", 40}, {"ev_joystick2_button6", 41},
    {"ev_joystick2_button7", 42}, {"ev_joystick2_button8", 43},
    {"ev_global_left_button", 50}, {"ev_global_right_button", 51}, {"ev_global_middle_button", 52},
    {"ev_global_left_press", 53}, {"ev_global_right_press", 54}, {"ev_global_middle_press", 55},
    {"ev_global_left_release", 56}, {"ev_global_right_release", 57}, {"ev_global_middle_release", 58},
    {"ev_mouse_wheel_up", 60}, {"ev_mouse_wheel_down", 61},
    {"ev_outside", 0}, {"ev_boundary", 1}, {"ev_game_start", 2}, {"ev_game_end", 3}, {"ev_room_start", 4},
    {"ev_room_end", 5}, {"ev_no_more_lives", 6}, {"ev_animation_end", 7}, {"ev_end_of_path", 8},
    {"ev_no_more_health", 9},
    {"ev_user0", 10}, {"ev_user1", 11}, {"ev_user2", 12}, {"ev_user3", 13}, {"ev_user4", 14},
    {"ev_user5", 15}, {"ev_user6", 16}, {"ev_user7", 17}, {"ev_user8", 18}, {"ev_user9", 19},
    {"ev_user10", 20}, {"ev_user11", 21}, {"ev_user12", 22}, {"ev_user13", 23}, {"ev_user14", 24},
    {"ev_user15", 25},
    {"ev_close_button", 30},
    {"ev_step_normal", 0}, {"ev_step_begin", 1}, {"ev_step_end", 2},
    {"ty_real", 0}, {"ty_string", 1}, {"dll_cdecl", 0}, {"dll_stdcall", 1},
    {"fa_readonly", 1}, {"fa_hidden", 2}, {"fa_sysfile", 4}, {"fa_volumeid", 8}, {"fa_directory", 16},
    {"fa_archive", 32},
    {"cr_default", 0}, {"cr_none", -1}, {"cr_arrow", -2}, {"cr_arrrow", -2}, {"cr_cross", -3},
    {"cr_beam", -4}, {"cr_size_nesw", -6}, {"cr_size_ns", -7}, {"cr_size_nwse", -8}, {"cr_size_we", -9},
    {"cr_uparrow", -10}, {"cr_hourglass", -11}, {"cr_drag", -12}, {"cr_nodrop", -13}, {"cr_hsplit", -14},
    {"cr_vsplit", -15}, {"cr_multidrag", -16}, {"cr_sqlwait", -17}, {"cr_no", -18}, {"cr_appstart", -19},
    {"cr_help", -20}, {"cr_handpoint", -21}, {"cr_size_all", -22},
    {"pt_shape_pixel", 0}, {"pt_shape_disk", 1}, {"pt_shape_square", 2}, {"pt_shape_line", 3},
    {"pt_shape_star", 4}, {"pt_shape_circle", 5}, {"pt_shape_ring", 6}, {"pt_shape_sphere", 7},
    {"pt_shape_flare", 8}, {"pt_shape_spark", 9}, {"pt_shape_explosion", 10}, {"pt_shape_cloud", 11},
    {"pt_shape_smoke", 12}, {"pt_shape_snow", 13},
    {"ps_distr_linear", 0}, {"ps_distr_gaussian", 1}, {"ps_distr_invgaussian", 2},
    {"ps_shape_rectangle", 0}, {"ps_shape_ellipse", 1}, {"ps_shape_diamond", 2}, {"ps_shape_line", 3},
    {"ps_force_constant", 0}, {"ps_force_linear", 1}, {"ps_force_quadratic", 2},
    {"ps_deflect_vertical", 0}, {"ps_deflect_horizontal", 1},
    {"ps_change_all", 0}, {"ps_change_shape", 1}, {"ps_change_motion", 2},
    {"ef_explosion", 0}, {"ef_ring", 1}, {"ef_ellipse", 2}, {"ef_firework", 3}, {"ef_smoke", 4},
    {"ef_smokeup", 5}, {"ef_star", 6}, {"ef_spark", 7}, {"ef_flare", 8}, {"ef_cloud", 9}, {"ef_rain", 10},
    {"ef_snow", 11},
};
// Ties the array length to kBuiltinConstantCount, so adding or removing a built-in without
// updating the count fails to compile. ResetConstantsToBuiltin depends on that count to know where
// user entries start.
static_assert(std::size(kBuiltinConstants) == kBuiltinConstantCount);

void RegisterBuiltinConstants(ConstantTable& table) {
  // Every built-in becomes a real RValue, appended in array order, so its index in the table
  // equals its index in kBuiltinConstants.
  for (const RNamedConstant& constant : kBuiltinConstants) Append(table, constant.name, RValue(constant.value));
}

// Plain ASCII ranges, independent of locale, so bytes of 128 and above never count as letters or
// digits.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Spaces and control characters (bytes up to 32) at either end go.
std::string TrimBlanksAndControls(const std::string& text) {
  // For example, "  abc\t" gives "abc", and a name made only of blanks gives an empty string,
  // which IsValidIdentifier then rejects. The unsigned cast keeps bytes of 128 and above, so they
  // are not trimmed.
  size_t first = 0;
  size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

// An instance outside any room, for as long as a constant's value runs.
class CScratchInstance {
 public:
  // The host creates the instance here and the destructor hands it back, so the instance is
  // released on every return path of EvaluateConstantValue, including a failed run. Copying is
  // deleted so the instance cannot be destroyed twice.
  CScratchInstance() : instance_(ScriptHost().create_scratch_instance()) {}
  ~CScratchInstance() { ScriptHost().destroy_scratch_instance(instance_); }
  CScratchInstance(const CScratchInstance&) = delete;
  CScratchInstance& operator=(const CScratchInstance&) = delete;
  CInstance* get() const { return instance_; }

 private:
  CInstance* instance_;
};

}  // namespace

// Goes through Table(), so defining a constant before anything else has touched the table still
// registers the built-ins first.
void AddConstant(const std::string& name, const RValue& value) { Append(Table(), name, value); }

std::span<const RNamedConstant> BuiltinConstants() { return kBuiltinConstants; }

// Counts built-in, user and extension entries together; it is never below kBuiltinConstantCount.
int32_t ConstantCount() { return static_cast<int32_t>(Table().names.size()); }

void ResetConstantsToBuiltin() {
  auto& table = Table();
  // Table() has already registered the built-ins, so the size is at least kBuiltinConstantCount
  // and these calls only shrink. They drop every later entry and leave the capacity as it is.
  table.names.resize(kBuiltinConstantCount);
  table.values.resize(kBuiltinConstantCount);
}

// The first character must be a letter or underscore, and the rest letters, digits or underscores.
// For example, "_a1" passes, while "1a", "a-b" and "" fail. The loop also rechecks the first
// character, which it already knows passes.
bool IsValidIdentifier(const std::string& text) {
  if (text.empty()) return false;
  if (!IsAsciiLetter(text[0]) && text[0] != '_') return false;
  for (char c : text) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_') return false;
  }
  return true;
}

// Compiles the text as an expression and runs it with a scratch instance of
// the host.
static bool EvaluateConstantValue(const std::string& text, RValue& value) {
  // Compiled as an expression, not a program. The unique_ptr frees the code on both returns, and a
  // compile failure leaves its error text recorded by Compile.
  auto code = std::make_unique<CCode>(text, true);
  if (!code->Compile()) return false;
  // The scratch instance is made only after a successful compile and serves as both self and other
  // while the expression runs.
  CScratchInstance instance;
  return TryExecuteCode(instance.get(), instance.get(), code.get(), value);
}

bool DefineConstant(const std::string& name, const std::string& value_text) {
  // The trimmed name is what gets validated and stored, but both messages quote the name exactly
  // as it was passed in.
  std::string trimmed = TrimBlanksAndControls(name);
  if (!IsValidIdentifier(trimmed)) {
    ScriptHost().show_message("Constant name " + name + "  is not valid.");
    return false;
  }
  RValue value;
  // The value text is not trimmed; the expression compiler receives it unchanged. Nothing is added
  // unless both the name and the value succeed.
  if (!EvaluateConstantValue(value_text, value)) {
    ScriptHost().show_message("Value for constant " + name + "  is not valid.");
    return false;
  }
  AddConstant(trimmed, value);
  return true;
}

bool FindConstant(const std::string& name, RValue& value) {
  const auto& table = Table();
  // Scans from the newest entry back, so a redefinition hides earlier ones. On an empty table `i--
  // > 0` is false at once.
  for (size_t i = table.names.size(); i-- > 0;) {
    if (table.names[i] == name) {
      value = table.values[i];
      return true;
    }
  }
  return false;
}

bool ResolveIdentifier(const std::string& name, RValue& value) {
  // Resource names are tried before the constant table, so a constant sharing a resource's name is
  // never returned here, though FindConstant still finds it.
  int32_t index = ScriptHost().find_resource(name);
  if (index >= 0) {
    value = RValue(static_cast<double>(index));
    return true;
  }
  if (FindConstant(name, value)) return true;
  // An unknown name still gives a usable value, real 0, alongside the false answer.
  value = RValue(0.0);
  return false;
}
