// An event of an object, or a moment of a time line: a list of actions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAction;
class CStream;

constexpr int32_t kEventVersion = 400;

class CEvent {
 public:
  CEvent();
  ~CEvent();
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  int32_t ActionCount() const { return int32_t(actions.size()); }
  CAction* GetAction(int32_t i) const;
  void AddCodeAction(const std::string& code);
  void Clear();
  bool LoadFromStream(CStream& s);
  // Compiles every action in order with event_action set to its index.
  bool Compile();

  std::vector<std::unique_ptr<CAction>> actions;
};
