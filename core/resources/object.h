// An object: the template of instances, with its events by type and number.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/events/event.h"
#include "core/events/event_types.h"

class CStream;

constexpr int32_t kObjectVersion = 430;

class CObject {
 public:
  CObject();
  ~CObject();
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

  void Clear();
  bool LoadFromStream(CStream& s);

  CEvent* GetOrAddEvent(int32_t type, int32_t number);
  CEvent* GetEvent(int32_t type, int32_t number) const;
  bool HasEventType(int32_t type) const;
  bool HasEventTypeInherited(int32_t type) const;
  bool HasAncestor(int32_t index) const;
  // Compiles every event, type by type and number by number, setting the
  // event context so compile errors name their place.
  bool CompileActions();

  int32_t sprite = -1;
  bool solid = false;
  bool visible = true;
  int32_t depth = 0;
  bool persistent = false;
  int32_t parent = -1;
  int32_t mask = -1;
  // One array per event type, indexed by event number; every slot up to the
  // highest number holds an event, possibly without actions.
  std::array<std::vector<std::unique_ptr<CEvent>>, kEventTypeCount> events;
};
