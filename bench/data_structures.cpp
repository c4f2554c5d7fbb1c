// Runs the same work on the data structures in the game's language and on
// Lua 5.4 tables and prints the time ratio of each (ours / Lua), each side
// timed as the best of five runs. Both sides must agree on a checksum;
// timings never fail the run. The map keeps its keys sorted (its walk is in
// key order), where the Lua table hashes them.
//
// Both sides share one allocator, whose default policy hands large blocks
// back to the system and takes them again as fresh pages, each page costing
// a fault: then whether a side's runs reuse warm memory depends on what the
// rows before it happened to free. The benchmark keeps freed memory in the
// process for both sides alike, so best of five times warm work.
#include <malloc.h>

#include <string>
#include <vector>

#include "bench/lua_comparison.h"
#include "functions/function_families.h"

namespace {

using luacompare::RProgram;

// The keys: 0 to 100002 in a scattered order (whole numbers, which both
// sides keep in a table by position; the fractional row shows the hashed
// path of each).
std::vector<RProgram> Programs() {
  return {
      {"list: 100000 adds and a sort",
       "var l, i; l = ds_list_create(); for (i = 0; i < 100000; i += 1) ds_list_add(l, (i * 7919) mod 100003);"
       " ds_list_sort(l, 1); r = ds_list_find_value(l, 50000) + ds_list_find_value(l, 99999); ds_list_destroy(l);",
       "local t = {} for i = 0, 99999 do table.insert(t, (i * 7919) % 100003) end table.sort(t)"
       " return t[50001] + t[100000]",
       nullptr},
      {"map: 100000 real keys added and found",
       "var m, i, s; m = ds_map_create(); for (i = 0; i < 100000; i += 1) ds_map_add(m, (i * 7919) mod 100003, i);"
       " s = 0; for (i = 0; i < 100000; i += 1) s += ds_map_find_value(m, (i * 7919) mod 100003); r = s;"
       " ds_map_destroy(m);",
       "local t = {} for i = 0, 99999 do t[(i * 7919) % 100003] = i end"
       " local s = 0 for i = 0, 99999 do s = s + t[(i * 7919) % 100003] end return s",
       nullptr},
      {"map: 100000 string keys added and found",
       "var m, i, s; m = ds_map_create(); for (i = 0; i < 100000; i += 1)"
       " ds_map_add(m, 'k' + string((i * 7919) mod 100003), i); s = 0;"
       " for (i = 0; i < 100000; i += 1) s += ds_map_find_value(m, 'k' + string((i * 7919) mod 100003)); r = s;"
       " ds_map_destroy(m);",
       "local t = {} for i = 0, 99999 do t['k' .. ((i * 7919) % 100003)] = i end"
       " local s = 0 for i = 0, 99999 do s = s + t['k' .. ((i * 7919) % 100003)] end return s",
       nullptr},
      {"map: 100000 fractional real keys, the same",
       "var m, i, s; m = ds_map_create(); for (i = 0; i < 100000; i += 1) ds_map_add(m, (i * 7919) mod 100003 + 0.5, i);"
       " s = 0; for (i = 0; i < 100000; i += 1) s += ds_map_find_value(m, (i * 7919) mod 100003 + 0.5); r = s;"
       " ds_map_destroy(m);",
       "local t = {} for i = 0, 99999 do t[(i * 7919) % 100003 + 0.5] = i end"
       " local s = 0 for i = 0, 99999 do s = s + t[(i * 7919) % 100003 + 0.5] end return s",
       nullptr},
      {"grid: 1000 x 1000 filled, summed by regions",
       "var g, i, j, s; g = ds_grid_create(1000, 1000); for (i = 0; i < 1000; i += 1)"
       " for (j = 0; j < 1000; j += 1) ds_grid_set(g, i, j, i + j); s = 0;"
       " for (i = 0; i < 1000; i += 100) for (j = 0; j < 1000; j += 100) s += ds_grid_get_sum(g, i, j, i + 99, j + 99);"
       " r = s; ds_grid_destroy(g);",
       "local a = {} for i = 0, 999 do for j = 0, 999 do a[i * 1000 + j + 1] = i + j end end local s = 0"
       " for bi = 0, 900, 100 do for bj = 0, 900, 100 do for i = bi, bi + 99 do for j = bj, bj + 99 do"
       " s = s + a[i * 1000 + j + 1] end end end end return s",
       nullptr},
  };
}

}  // namespace

// An argument, when given, runs only the programs whose name contains it.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  RegisterAllFunctions();
  bool all_agree = true;
  luacompare::PrintHeader();
  for (const RProgram& program : Programs()) {
    if (!only.empty() && program.name.find(only) == std::string::npos) continue;
    all_agree = luacompare::CompareProgram(program, [](const RValue& r) { return r.real; }) && all_agree;
  }
  return all_agree ? 0 : 1;
}
