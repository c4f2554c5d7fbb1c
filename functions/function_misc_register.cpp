// The miscellaneous family: its groups (events and code, external library
// functions, program settings, variables, the clipboard, dates) interleave in
// the family's fixed name order, so each group hands over its table and the
// family registers the names in that order.
#include <span>

#include "functions/function_clipboard.h"
#include "functions/function_code.h"
#include "functions/function_date.h"
#include "functions/function_external.h"
#include "functions/function_families.h"
#include "functions/function_program_settings.h"
#include "script/function_registry.h"

namespace {

// This list is the registration order; the group tables give each name its handler, count and
// argument text. The event and execute names are kept apart, with the 21 external names placed
// between them.
constexpr const char* kOrder[] = {
    "event_inherited", "event_perform", "event_user", "event_perform_object",
    "external_define", "external_call", "external_free", "external_define0", "external_call0", "external_define1",
    "external_call1", "external_define2", "external_call2", "external_define3", "external_call3", "external_define4",
    "external_call4", "external_define5", "external_call5", "external_define6", "external_call6", "external_define7",
    "external_call7", "external_define8", "external_call8",
    "execute_string", "execute_file",
    "window_handle", "show_debug_message", "set_program_priority", "set_application_title",
    "variable_global_exists", "variable_global_get", "variable_global_array_get", "variable_global_array2_get",
    "variable_global_set", "variable_global_array_set", "variable_global_array2_set", "variable_local_exists",
    "variable_local_get", "variable_local_array_get", "variable_local_array2_get", "variable_local_set",
    "variable_local_array_set", "variable_local_array2_set",
    "clipboard_has_text", "clipboard_set_text", "clipboard_get_text",
    "date_current_datetime", "date_current_date", "date_current_time", "date_create_datetime", "date_create_date",
    "date_create_time", "date_valid_datetime", "date_valid_date", "date_valid_time", "date_inc_year",
    "date_inc_month", "date_inc_week", "date_inc_day", "date_inc_hour", "date_inc_minute", "date_inc_second",
    "date_get_year", "date_get_month", "date_get_week", "date_get_day", "date_get_hour", "date_get_minute",
    "date_get_second", "date_get_weekday", "date_get_day_of_year", "date_get_hour_of_year",
    "date_get_minute_of_year", "date_get_second_of_year", "date_year_span", "date_month_span", "date_week_span",
    "date_day_span", "date_hour_span", "date_minute_span", "date_second_span", "date_compare_datetime",
    "date_compare_date", "date_compare_time", "date_date_of", "date_time_of", "date_datetime_string",
    "date_date_string", "date_time_string", "date_days_in_month", "date_days_in_year", "date_leap_year",
    "date_is_today"};

}  // namespace

void RegisterMiscFunctions() {
  // The five row tables are gathered into one array, so RegisterFunctionsInOrder receives all of
  // them together with the name order.
  const std::span<const RFunctionRow> groups[] = {CodeExecutionRows(), ExternalFunctionRows(), ProgramSettingRows(),
                                                  ClipboardRows(), DateRows()};
  RegisterFunctionsInOrder(kOrder, groups);
}
