// A trigger: a condition tested at one of the step moments; when it holds, the
// trigger event of its number fires.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CCode;
class CStream;

constexpr int32_t kTriggerVersion = 800;

class CTrigger {
 public:
  CTrigger();
  ~CTrigger();
  CTrigger(const CTrigger&) = delete;
  CTrigger& operator=(const CTrigger&) = delete;

  void Clear();
  bool LoadFromStream(CStream& s);
  bool Compile();

  std::string name;
  std::string condition;
  std::unique_ptr<CCode> compiled_condition;
  std::string constant_name;
  int32_t moment = 1;  // 0 step, 1 begin step, 2 end step
};
