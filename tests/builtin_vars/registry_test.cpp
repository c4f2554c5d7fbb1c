// The built-in variables as the registry holds them: names, ids and which
// ones code may assign; read-only ones refuse assignment from code.
#include <sstream>

#include "tests/support/fixtures/vars_fixture.h"

namespace varstest {
namespace {

// Every built-in variable in id order; "!" marks a read-only one.
const char* const kExpected =
    // instance variables, ids 0 to 50
    "x y xprevious yprevious xstart ystart hspeed vspeed direction speed friction gravity gravity_direction "
    "!object_index !id alarm solid visible persistent depth !bbox_left !bbox_right !bbox_top !bbox_bottom "
    "sprite_index image_index image_single !image_number !sprite_width !sprite_height !sprite_xoffset "
    "!sprite_yoffset image_xscale image_yscale image_angle image_alpha image_blend image_speed mask_index "
    "!path_index path_position path_positionprevious path_speed path_scale path_orientation path_endaction "
    "timeline_index timeline_position timeline_speed timeline_running timeline_loop "
    // global variables, ids 51 to 154
    "!argument_relative argument argument0 argument1 argument2 argument3 argument4 argument5 argument6 "
    "argument7 argument8 argument9 argument10 argument11 argument12 argument13 argument14 argument15 "
    "room !room_first !room_last transition_kind transition_steps score lives health !game_id "
    "!working_directory !temp_directory !program_directory !instance_count !instance_id !room_width "
    "!room_height room_caption room_speed room_persistent background_color background_showcolor "
    "background_visible background_foreground background_index background_x background_y !background_width "
    "!background_height background_htiled background_vtiled background_xscale background_yscale "
    "background_hspeed background_vspeed background_blend background_alpha view_enabled !view_current "
    "view_visible view_xview view_yview view_wview view_hview view_xport view_yport view_wport view_hport "
    "view_angle view_hborder view_vborder view_hspeed view_vspeed view_object !mouse_x !mouse_y mouse_button "
    "mouse_lastbutton keyboard_key keyboard_lastkey keyboard_lastchar keyboard_string cursor_sprite "
    "show_score show_lives show_health caption_score caption_lives caption_health !fps !current_time "
    "!current_year !current_month !current_day !current_weekday !current_hour !current_minute "
    "!current_second !event_type !event_number !event_object !event_action !secure_mode !debug_mode "
    "error_occurred error_last !vantrel_version";

// One expected registry entry: the name without its "!" and whether code may assign it.
struct RExpected {
  std::string name;
  bool settable;
};

// kExpected is split at whitespace, and a leading "!" is stripped and marks the entry read-only.
// Words come out in list order, so a word's position in the vector is its expected id.
std::vector<RExpected> ExpectedVariables() {
  std::vector<RExpected> list;
  std::istringstream in(kExpected);
  std::string word;
  while (in >> word) {
    const bool read_only = word[0] == '!';
    list.push_back({read_only ? word.substr(1) : word, !read_only});
  }
  return list;
}

// Registering twice must leave exactly the listed entries, with no entry at the first id past
// them. Each id must carry the listed name. The settable flag must agree with having a setter, and
// every entry must have a getter.
TEST(BuiltinVariableRegistry, InstanceThenGlobalVariablesInOrderOnce) {
  RegisterBuiltinVariables();
  RegisterBuiltinVariables();  // a second call adds nothing
  const std::vector<RExpected> expected = ExpectedVariables();
  // If the list length differed from the two counts, the per-id comparisons below would line up
  // the wrong ids.
  ASSERT_EQ(expected.size(), size_t(kInstanceVariableCount + kGlobalVariableCount));
  EXPECT_EQ(GetBuiltinVariable(int32_t(expected.size())), nullptr) << "no entry past the expected ones";
  for (size_t id = 0; id < expected.size(); ++id) {
    const RBuiltinVariable* entry = GetBuiltinVariable(int32_t(id));
    ASSERT_NE(entry, nullptr) << id;
    EXPECT_EQ(entry->name, expected[id].name) << id;
    EXPECT_EQ(entry->settable, expected[id].settable) << entry->name;
    EXPECT_EQ(entry->setter != nullptr, expected[id].settable) << entry->name;
    EXPECT_NE(entry->getter, nullptr) << entry->name;
  }
  // These lookups pin the boundaries: 50 is the last instance variable, 51 the first global and
  // 154 the last.
  EXPECT_EQ(FindBuiltinVariable("timeline_loop"), 50);
  EXPECT_EQ(FindBuiltinVariable("argument_relative"), 51);
  EXPECT_EQ(FindBuiltinVariable("vantrel_version"), 154);
}

// Assigning 1 from code to each read-only name must fail with "Cannot assign to the variable".
// Setting through a target must fail too, both for an instance id and for kTargetAll.
TEST_F(VarsTest, ReadOnlyVariablesRefuseAssignmentAndKeepTheirValue) {
  for (const RExpected& v : ExpectedVariables()) {
    if (v.settable) continue;
    const RRun run = Run(v.name + " = 1");
    EXPECT_FALSE(run.ok) << v.name;
    EXPECT_NE(run.text.find("Cannot assign to the variable"), std::string::npos) << v.name << ": " << run.text;
  }
  // The fixture sets LastInstanceId to 100000, so self_ got 100001. These checks show that the
  // refused assignments left id and object_index alone.
  EXPECT_EQ(self_->id, 100001);
  EXPECT_EQ(self_->object_index, object_);
  // Through a target as well: an instance id and all.
  EXPECT_FALSE(SetVariableByTarget(self_->id, FindBuiltinVariable("id"), 0, RValue(5.0)));
  EXPECT_FALSE(SetVariableByTarget(kTargetAll, FindBuiltinVariable("bbox_left"), 0, RValue(5.0)));
}

// Only the listed names give strings. The argument slots are skipped because they return whatever
// was last stored in them.
TEST_F(VarsTest, GettersGiveRealsExceptTheStringVariables) {
  for (const RExpected& v : ExpectedVariables()) {
    const bool text = v.name == "working_directory" || v.name == "temp_directory" || v.name == "program_directory" ||
                      v.name == "room_caption" || v.name == "keyboard_lastchar" || v.name == "keyboard_string" ||
                      v.name.rfind("caption_", 0) == 0 || v.name == "error_last";
    if (v.name.rfind("argument", 0) == 0 && v.name != "argument_relative") continue;  // whatever was stored
    EXPECT_EQ(Get(v.name).IsString(), text) << v.name;
  }
}

}  // namespace
}  // namespace varstest
