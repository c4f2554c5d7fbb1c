// Writes the scripts section: the inverse of LoadScripts.
#include "script/script.h"
#include "tests/support/section_writers.h"

// Entries marked absent or with a null res write only a false flag; the others write the name and
// then the script's own SaveToStream record.
void WriteScriptsSection(CStream& s, const std::vector<WEntry<CScript>>& scripts) {
  s.WriteInteger(800);
  s.WriteInteger(static_cast<int32_t>(scripts.size()));
  for (const WEntry<CScript>& entry : scripts) {
    CStream block;
    bool exists = entry.exists && entry.res != nullptr;
    block.WriteBoolean(exists);
    if (exists) {
      block.WriteString(entry.name);
      entry.res->SaveToStream(block);
    }
    s.WriteCompressedStream(block);
  }
}

// Builds blocks shaped like those of WriteScriptsSection from name and source pairs, without
// CScript objects: each block is marked present and writes the literal 800 before its source.
void WriteScriptSources(CStream& s, const std::vector<std::pair<std::string, std::string>>& scripts) {
  s.WriteInteger(800);
  s.WriteInteger(static_cast<int32_t>(scripts.size()));
  for (const auto& [name, source] : scripts) {
    CStream block;
    block.WriteBoolean(true);
    block.WriteString(name);
    block.WriteInteger(800);
    block.WriteString(source);
    s.WriteCompressedStream(block);
  }
  // Rewinds s to its start after writing, so the section can be read straight back;
  // WriteScriptsSection leaves the position at the end.
  s.SetPosition(0);
}
