// The time-line table.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"

class CTimeLine;

constexpr int32_t kTimeLineSectionVersion = 800;

void ClearTimeLines();
// Fills the table from a whole time-line section of the stream.
bool LoadTimeLines(CStream& s);
// Stops at the first time line that fails to compile.
bool CompileTimeLineActions();
int32_t GetTimeLineCount();
bool TimeLineExists(int32_t index);
CTimeLine* GetTimeLine(int32_t index);
std::string GetTimeLineName(int32_t index);
int32_t FindTimeLineByName(const std::string& name);
int32_t AddTimeLine();
// False when no time line exists at the index.
bool DeleteTimeLine(int32_t index);
