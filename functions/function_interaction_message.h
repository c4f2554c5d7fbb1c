// The message dialog's built-ins: the messages, questions and input boxes
// that show it, its look settings, and show_error, which reports through the
// error reporter instead.
#pragma once

#include "script/value.h"

#define MESSAGE_HANDLER(name) bool name(CInstance*, CInstance*, int, RValue* a, RValue& result)

MESSAGE_HANDLER(F_show_message);
MESSAGE_HANDLER(F_show_question);
MESSAGE_HANDLER(F_show_error);
MESSAGE_HANDLER(F_show_message_ext);
MESSAGE_HANDLER(F_message_background);
MESSAGE_HANDLER(F_message_button);
MESSAGE_HANDLER(F_message_alpha);
MESSAGE_HANDLER(F_message_text_font);
MESSAGE_HANDLER(F_message_button_font);
MESSAGE_HANDLER(F_message_input_font);
MESSAGE_HANDLER(F_message_mouse_color);
MESSAGE_HANDLER(F_message_input_color);
MESSAGE_HANDLER(F_message_position);
MESSAGE_HANDLER(F_message_size);
MESSAGE_HANDLER(F_message_caption);
MESSAGE_HANDLER(F_get_integer);
MESSAGE_HANDLER(F_get_string);

#undef MESSAGE_HANDLER

// A reply as a 32-bit integer: optional leading blanks and sign, then
// decimal digits only; false for anything else or a value out of range.
bool ReplyToInt32(const std::string& reply, int32_t& value);
