// Small builders shared by the resource-logic tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/event.h"
#include "base/stream.h"
#include "core/action.h"
#include "tests/support/section_writers.h"
#include "tests/support/test_parts.h"

// A stream positioned at its start holding what the writer produced.
template <class F>
CStream Written(F&& write) {
  CStream s;
  write(s);
  s.SetPosition(0);
  return s;
}

// A reader refuses data when it answers false or raises the stream error that
// the loader turns into its corrupted-data message; anything else (a crash, a
// true answer) is a fault.
template <class F>
bool Refused(F&& read) {
  try {
    return !read();
  } catch (const EStreamError&) {
    return true;
  }
}

inline void AddAction(CEvent& e, std::unique_ptr<CAction> a) { e.actions.push_back(std::move(a)); }

template <class T>
WEntry<T> Entry(const std::string& name, std::shared_ptr<T> res) {
  return WEntry<T>{true, name, std::move(res)};
}

template <class T>
WEntry<T> Missing() {
  return WEntry<T>{false, "", nullptr};
}
