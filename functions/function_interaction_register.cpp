// The interaction family's registration. Its groups interleave in the
// family's fixed name order, so each group hands over its rows and the
// family registers the names in that order.
#include <span>

#include "functions/function_families.h"
#include "functions/function_interaction.h"
#include "functions/function_interaction_message.h"
#include "script/function_registry.h"

namespace {

// Rows for the message and information built-ins, which hand over no row function of their own.
// They are grouped here so their names can be placed among the other groups' names in kOrder.
constexpr RFunctionRow kWindowRows[] = {
    {"show_message", F_show_message, 1, "str"},
    {"show_question", F_show_question, 1, "str"},
    {"show_error", F_show_error, 2, "message, abort"},
    {"show_info", F_show_info, 0, ""},
    {"load_info", F_load_info, 1, "fname"},
    {"show_message_ext", F_show_message_ext, 4, "str, but1, but2, but3"},
    {"message_background", F_message_background, 1, "back"},
    {"message_button", F_message_button, 1, "sprite"},
    {"message_alpha", F_message_alpha, 1, "alpha"},
    {"message_text_font", F_message_text_font, 4, "name, size, colour, style"},
    {"message_button_font", F_message_button_font, 4, "name, size, colour, style"},
    {"message_input_font", F_message_input_font, 4, "name, size, colour, style"},
    {"message_mouse_color", F_message_mouse_color, 1, "colour"},
    {"message_input_color", F_message_input_color, 1, "colour"},
    {"message_position", F_message_position, 2, "x, y"},
    {"message_size", F_message_size, 2, "width, height"},
    {"message_caption", F_message_caption, 2, "show, caption"},
    {"get_integer", F_get_integer, 2, "prompt, default"},
    {"get_string", F_get_string, 2, "prompt, default"},
};

// Each name of the family in registration order; the groups' rows supply the handler, argument
// count and argument names for each name. The order here differs from the groups' own: the
// highscore rows list highscore_show_ext second, but it is registered seventh among them.
constexpr const char* kOrder[] = {
    "splash_set_caption", "splash_set_fullscreen", "splash_set_border", "splash_set_size", "splash_set_position",
    "splash_set_adapt", "splash_set_top", "splash_set_color", "splash_set_main", "splash_set_scale",
    "splash_set_cursor", "splash_set_interrupt", "splash_set_stop_key", "splash_set_close_button",
    "splash_set_stop_mouse", "splash_show_video", "splash_show_image", "splash_show_text", "splash_show_web",
    "show_image", "show_video", "show_text",
    "show_message", "show_question", "show_error",
    "show_info", "load_info",
    "highscore_show", "highscore_set_background", "highscore_set_border", "highscore_set_font",
    "highscore_set_strings", "highscore_set_colors", "highscore_show_ext", "highscore_clear", "highscore_add",
    "highscore_add_current", "highscore_value", "highscore_name", "draw_highscore",
    "show_message_ext", "message_background", "message_button", "message_alpha", "message_text_font",
    "message_button_font", "message_input_font", "message_mouse_color", "message_input_color",
    "message_position", "message_size", "message_caption",
    "show_menu", "show_menu_pos",
    "get_integer", "get_string",
    "get_color", "get_open_filename", "get_save_filename", "get_directory", "get_directory_alt",
    "keyboard_get_numlock", "keyboard_set_numlock", "keyboard_key_press", "keyboard_key_release",
    "keyboard_set_map", "keyboard_get_map", "keyboard_unset_map", "keyboard_check", "keyboard_check_pressed",
    "keyboard_check_released", "keyboard_check_direct", "mouse_check_button", "mouse_check_button_pressed",
    "mouse_check_button_released", "mouse_wheel_up", "mouse_wheel_down", "joystick_exists",
    "joystick_direction", "joystick_name", "joystick_axes", "joystick_buttons", "joystick_has_pov",
    "joystick_check_button", "joystick_xpos", "joystick_ypos", "joystick_zpos", "joystick_rpos",
    "joystick_upos", "joystick_vpos", "joystick_pov", "keyboard_clear", "mouse_clear", "io_clear", "io_handle",
    "keyboard_wait", "mouse_wait"};

}  // namespace

void RegisterInteractionFunctions() {
  // The groups are gathered as spans over their constant tables, so no rows are copied.
  const std::span<const RFunctionRow> groups[] = {InteractionInputRows(), InteractionHighscoreRows(),
                                                  InteractionDialogRows(),
                                                  InteractionSplashRows(), kWindowRows};
  // The names go in the order of kOrder, not in the order of the groups or of their rows.
  RegisterFunctionsInOrder(kOrder, groups);
}
