// Display texts of events, used by run-time error messages.
#pragma once

#include <cstdint>
#include <string>

std::string EventName(int32_t event_type, int32_t event_number);
std::string KeyName(int32_t key);
std::string MouseEventName(int32_t number);
std::string OtherEventName(int32_t number);
std::string StepKindName(int32_t number);
