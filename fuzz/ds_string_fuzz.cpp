// Fuzzes the string readers of the six data structures. The input is read
// once as the text it is and once as the bytes its hexadecimal digits would
// carry, so the fuzzer reaches the counts and values behind a good tag without
// having to find hexadecimal text. Every read must either replace the content
// with something that writes back to the same text, or leave it as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/stream.h"
#include "structures/data_structures.h"
#include "structures/grid.h"
#include "structures/maps.h"
#include "structures/sequences.h"

namespace {

template <class T>
void ReadInto(T& structure, const std::string& text) {
  const std::string before = structure.WriteToString();
  const EReadResult r = structure.ReadFromString(text);
  const std::string after = structure.WriteToString();
  if (r != EReadResult::kRead && after != before) std::abort();
  if (r == EReadResult::kRead) {
    // What was read writes and reads back to itself.
    T again = structure;
    if (again.ReadFromString(after) != EReadResult::kRead || again.WriteToString() != after) std::abort();
  }
}

// Each kind, fresh and holding a value, reads the text.
void ReadAll(const std::string& text) {
  const RValue kept("kept");
  CDS_Stack stack;
  ReadInto(stack, text);
  stack.Push(kept);
  ReadInto(stack, text);
  CDS_Queue queue;
  ReadInto(queue, text);
  queue.Enqueue(kept);
  ReadInto(queue, text);
  CDS_List list;
  ReadInto(list, text);
  list.Add(kept);
  ReadInto(list, text);
  CDS_Map map;
  ReadInto(map, text);
  map.Add(kept, kept);
  ReadInto(map, text);
  CDS_Priority priority;
  ReadInto(priority, text);
  priority.Add(kept, kept);
  ReadInto(priority, text);
  CDS_Grid grid(2, 1);
  ReadInto(grid, text);
  grid.SetCell(kCombineSet, 1, 0, kept);
  ReadInto(grid, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReadAll(text);
  ReadAll(CStream(std::vector<uint8_t>(data, data + size)).ToHexString());
  return 0;
}
