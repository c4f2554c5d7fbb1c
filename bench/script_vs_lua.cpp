// Runs the same small programs in the game's language and in Lua 5.4 and
// prints the time ratio of each (ours / Lua), each side timed as the best of
// five runs. Both sides must agree on a checksum; timings never fail the run.
#include <string>
#include <vector>

#include "base/stream.h"
#include "bench/lua_comparison.h"
#include "script/function_registry.h"
#include "script/script_table.h"

namespace {

using luacompare::RProgram;

bool BenchAdd(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  result.SetReal(args[0].real + args[1].real);
  return true;
}

int LuaBenchAdd(lua_State* L) {
  lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
  return 1;
}

bool ArgumentGetter0(CInstance*, int32_t, RValue& v) { v = ScriptArguments[0]; return true; }

// The scripts the programs call, loaded through the script table.
void LoadBenchScripts() {
  if (FindBuiltinVariable("argument0") < 0) RegisterVariable("argument0", ArgumentGetter0, nullptr, false);
  CStream section;
  section.WriteInteger(800);
  section.WriteInteger(1);
  CStream slot;
  slot.WriteBoolean(true);
  slot.WriteString("fib");
  slot.WriteInteger(800);
  slot.WriteString("if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2);");
  section.WriteCompressedStream(slot);
  section.SetPosition(0);
  if (!LoadScripts(section) || !CompileScripts()) std::fprintf(stderr, "scripts failed: %s\n", CodeErrorText.c_str());
}

std::vector<RProgram> Programs() {
  std::vector<RProgram> p;
  p.push_back({"numeric loop",
               "var i, s; s = 0; for (i = 0; i < 1000000; i += 1) s += i * 2 mod 7; r = s;",
               "local s = 0 for i = 0, 999999 do s = s + (i * 2) % 7 end return s", nullptr});
  p.push_back({"fib 27 (script calls)", "r = fib(27);",
               "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
               "return fib(27)",
               nullptr});
  p.push_back({"string building",
               "var i, s; s = ''; for (i = 0; i < 20000; i += 1) s += 'ab'; r = s;",
               "local s = '' for i = 0, 19999 do s = s .. 'ab' end return #s", nullptr});
  p.push_back({"1D array fill and sum",
               "var i, k, s; s = 0; for (k = 0; k < 20; k += 1) { for (i = 0; i < 10000; i += 1) a[i] = i + k;"
               " for (i = 0; i < 10000; i += 1) s += a[i]; } r = s;",
               "local a = {} local s = 0 for k = 0, 19 do for i = 0, 9999 do a[i] = i + k end "
               "for i = 0, 9999 do s = s + a[i] end end return s",
               nullptr});
  p.push_back({"2D array fill and sum",
               "var i, j, k, s; s = 0; for (k = 0; k < 20; k += 1) { for (i = 0; i < 100; i += 1)"
               " for (j = 0; j < 100; j += 1) b[i, j] = i * j + k;"
               " for (i = 0; i < 100; i += 1) for (j = 0; j < 100; j += 1) s += b[i, j]; } r = s;",
               "local b = {} local s = 0 for k = 0, 19 do for i = 0, 99 do local row = b[i] or {} b[i] = row "
               "for j = 0, 99 do row[j] = i * j + k end end "
               "for i = 0, 99 do local row = b[i] for j = 0, 99 do s = s + row[j] end end end return s",
               nullptr});
  p.push_back({"built-in calls, instance and global variables",
               "var i; x = 0; global.g = 3; for (i = 0; i < 300000; i += 1) x = bench_add(x, global.g) - 1; r = x;",
               "local self = {} self.x = 0 g = 3 for i = 0, 299999 do self.x = bench_add(self.x, g) - 1 end "
               "return self.x",
               nullptr});
  for (int k : {1, 16, 256}) {
    std::string name = "lookup with " + std::to_string(k) + " variables";
    std::string fields, lua_fields;
    for (int i = 0; i < k; ++i) {
      std::string n = std::to_string(i);
      fields.append("v").append(n).append(" = ").append(n).append("; ");
      lua_fields.append("self.v").append(n).append(" = ").append(n).append(" ");
    }
    // v0 was made first, so a search from the newest variable back meets it last.
    p.push_back({name,
                 "var i, s; s = 0; for (i = 0; i < 300000; i += 1) s += v0 + v" + std::to_string(k - 1) + "; r = s;",
                 "local self = {} " + lua_fields +
                     "local s = 0 for i = 0, 299999 do s = s + self.v0 + self.v" + std::to_string(k - 1) +
                     " end return s",
                 [fields](CInstance& self) {
                   CCode code(fields, false);
                   RValue ignored;
                   if (code.Compile()) ExecuteCode(&self, &self, &code, ignored);
                 }});
  }
  return p;
}

double Checksum(const RValue& v) { return v.kind == 1 ? static_cast<double>(v.str.size()) : v.real; }

}  // namespace

// An argument, when given, runs only the programs whose name contains it
// (for profiling one program).
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  RegisterFunction("bench_add", BenchAdd, 2);
  LoadBenchScripts();
  bool all_agree = true;
  luacompare::PrintHeader();
  for (const RProgram& program : Programs()) {
    if (!only.empty() && program.name.find(only) == std::string::npos) continue;
    all_agree = luacompare::CompareProgram(program, Checksum,
                                           [](lua_State* L) { lua_register(L, "bench_add", LuaBenchAdd); }) &&
                all_agree;
  }
  return all_agree ? 0 : 1;
}
