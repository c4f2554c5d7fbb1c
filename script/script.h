// One script of the game: its source text and, once compiled, its code.
#pragma once

#include <memory>
#include <string>

#include "base/stream.h"

class CCode;

class CScript {
 public:
  CScript();
  ~CScript();
  CScript(const CScript&) = delete;
  CScript& operator=(const CScript&) = delete;

  void Clear();
  // Clears, then reads version 800 and the source; false for another version.
  bool LoadFromStream(CStream& s);
  // The inverse of LoadFromStream (the game-data writer and saved resources).
  void SaveToStream(CStream& s) const;
  // Makes the code from the source as a program and compiles it.
  bool Compile();

  std::string source;
  std::unique_ptr<CCode> code;  // none until compiled
};

constexpr int32_t kScriptRecordVersion = 800;
