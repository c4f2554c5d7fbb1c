// A time line: moments at ascending, unique steps, each with an event.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/events/event.h"

class CStream;

// The only version LoadFromStream accepts at the head of a time line's data.
constexpr int32_t kTimeLineVersion = 500;

// Not copyable because each moment's event is owned through a unique_ptr.
class CTimeLine {
 public:
  CTimeLine();
  ~CTimeLine();
  CTimeLine(const CTimeLine&) = delete;
  CTimeLine& operator=(const CTimeLine&) = delete;

  void Clear();
  bool LoadFromStream(CStream& s);
  int32_t MomentCount() const { return int32_t(moments.size()); }
  CEvent* GetMomentEvent(int32_t i) const;
  int32_t GetMomentStep(int32_t i) const;
  int32_t FindMoment(int32_t step) const;
  int32_t FirstMomentAtOrAfter(double position) const;
  int32_t LastMomentAtOrBefore(double position) const;
  void AddMoment(int32_t step);
  void DeleteMoment(int32_t step);
  bool CompileActions();

  // Public, but parallel to steps: an edit to one vector must be matched at the same index in the
  // other.
  std::vector<std::unique_ptr<CEvent>> moments;
  std::vector<int32_t> steps;
};
