// Shared helpers of the drawing and text tests: calling drawing built-ins by
// name, and small sprites whose frames are solid blocks, so that drawn text
// and shapes have exact pixel geometry.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/resource_table.h"
#include "core/sprite.h"
#include "core/sprite_table.h"
#include "functions/function_families.h"
#include "graphics/bitmap.h"
#include "graphics/textures.h"
#include "tests/registry/registry_support.h"

namespace drawtest {

// The drawing family, registered once: by RegisterAllFunctions when it calls
// it, else here (the ids then follow whatever was registered before).
inline void EnsureDrawingRegistered() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterAllFunctions();
  int32_t id = -1;
  if (!FindBuiltinFunction("display_get_width", id)) RegisterDrawingFunctions();
}

inline RValue Call(const std::string& name, std::vector<RValue> arguments = {}, CInstance* self = nullptr) {
  EnsureDrawingRegistered();
  int32_t id = -1;
  EXPECT_TRUE(FindBuiltinFunction(name, id)) << name;
  const RBuiltinFunction* entry = GetBuiltinFunction(id);
  RValue slots[kMaxCallArguments];
  const int argc = static_cast<int>(arguments.size());
  for (int i = 0; i < argc && i < kMaxCallArguments; ++i) slots[i] = arguments[static_cast<size_t>(i)];
  RValue result(0.0);
  if (entry != nullptr && entry->handler != nullptr) entry->handler(self, nullptr, argc, slots, result);
  return result;
}

// The message the last call reported ("" when none since the reset).
inline void StartRecordingErrors() { registry_test::UseRecordingReporter(); }
inline std::string LastError() { return registry_test::LastMessage(); }
inline size_t ErrorCount() { return registry_test::Recorder().shown.size(); }

// A sprite of `frames` frames of w x h pixels appended to the sprite table.
// Frame k is opaque white in the columns [ink_left[k], ink_right[k]] (all
// columns when no ink columns are given) and transparent elsewhere. Textures
// are made when `textures` is set (a device must exist).
inline int32_t AddBlockSprite(int32_t frames, int32_t w, int32_t h, bool textures,
                              const std::vector<std::pair<int32_t, int32_t>>& ink = {}) {
  auto sprite = std::make_unique<CSprite>();
  sprite->frame_count = frames;
  for (int32_t k = 0; k < frames; ++k) {
    auto frame = std::make_unique<TBitmap32>(w, h);
    const int32_t left = ink.empty() ? 0 : ink[size_t(k)].first;
    const int32_t right = ink.empty() ? w - 1 : ink[size_t(k)].second;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = left; x <= right && x < w; ++x) frame->SetPixel(x, y, 0xFFFFFFFFu);
    sprite->textures.push_back(textures ? CreateTextureFromBitmap(frame.get()) : -1);
    sprite->frames.push_back(std::move(frame));
  }
  const int32_t index = SpriteTable().Count();
  return SpriteTable().Append(std::move(sprite), "block" + std::to_string(index));
}

}  // namespace drawtest
