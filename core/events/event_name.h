// Display texts of events, used by run-time error messages.
#pragma once

#include <cstdint>
#include <string>

std::string EventName(int32_t event_type, int32_t event_number);
