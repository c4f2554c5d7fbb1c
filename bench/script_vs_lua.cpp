// Runs the same small programs in the game's language and in Lua 5.4 and
// prints the time ratio of each (ours / Lua), each side timed as the best of
// seven runs in processor time. Both sides are compiled before the clock
// starts and start every run from fresh state (arrays and instance variables
// rebuilt). Ours runs twice, by walking the tree and in the compiled form,
// each with its ratio to Lua. All sides must agree on a checksum; timings
// never fail the run. A second table shows the time per string append as the
// count grows (flat when appends are linear).
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/lua_comparison.h"
#include "core/world/instance.h"
#include "core/world/room_instances.h"
#include "core/variables/script_host.h"
#include "base/stream.h"
#include "functions/function_families.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/function_registry.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "script/script_table.h"
#include "script/variables.h"
#include "tests/support/section_writers.h"

namespace {

using luacompare::RWorld;

// Best of seven in processor time, setup off the clock: the machine may be
// shared, and time spent waiting for a processor is no one's cost.
double Millis(const std::function<void()>& setup, const std::function<void()>& run, int repeats = 7) {
  // Starting at 1e300 lets the first run always replace it; setup runs before the clock starts on
  // every repeat, so only run() is counted, and the result is the lowest of the repeats in
  // milliseconds of processor time.
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    setup();
    const std::clock_t start = std::clock();
    run();
    // std::clock measures processor time used by the program, not wall time, so time spent waiting
    // for a processor is left out; dividing by CLOCKS_PER_SEC and scaling by 1000 gives
    // milliseconds.
    best = std::min(best, 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
  }
  return best;
}

// The built-in behind bench_add, registered in main with two arguments; it adds the real parts of
// the first two arguments and ignores any string part.
bool BenchAdd(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  result.SetReal(args[0].real + args[1].real);
  return true;
}

// The Lua twin of bench_add: adds stack slots 1 and 2 as numbers and returns one result.
int LuaBenchAdd(lua_State* L) {
  lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
  return 1;
}

// Each getter copies one slot of g_script.arguments, so scripts can read argument0 to argument2 as
// variables.
bool ArgumentGetter0(CInstance*, int32_t, RValue& v) { v = g_script.arguments[0]; return true; }
bool ArgumentGetter1(CInstance*, int32_t, RValue& v) { v = g_script.arguments[1]; return true; }
bool ArgumentGetter2(CInstance*, int32_t, RValue& v) { v = g_script.arguments[2]; return true; }

// The scripts the programs call, loaded through the script table.
void LoadBenchScripts() {
  // Registered only when the name is not already known, so a second call or an engine that already
  // has them adds no duplicates.
  if (FindBuiltinVariable("argument0") < 0) RegisterVariable("argument0", ArgumentGetter0, nullptr, false);
  if (FindBuiltinVariable("argument1") < 0) RegisterVariable("argument1", ArgumentGetter1, nullptr, false);
  if (FindBuiltinVariable("argument2") < 0) RegisterVariable("argument2", ArgumentGetter2, nullptr, false);
  // The four scripts go into one section in the form LoadScripts reads; vec_get reads global.va
  // and global.vb, which only the "nested script calls" program fills.
  CStream section;
  WriteScriptSources(
      section,
      {{"fib", "if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2);"},
       {"tak",
        "if (argument1 >= argument0) return argument2;"
        " return tak(tak(argument0 - 1, argument1, argument2), tak(argument1 - 1, argument2, argument0),"
        " tak(argument2 - 1, argument0, argument1));"},
       {"vec_get", "return global.va[argument0] + global.vb[argument0];"},
       {"vec_sum", "var i, s; s = 0; for (i = 0; i < argument0; i += 1) s += vec_get(i) * argument1; return s;"}});
  // A failure is reported but does not stop the run; programs that call these scripts are left to
  // show it through their own errors or checksums.
  if (!LoadScripts(section) || !CompileScripts()) std::fprintf(stderr, "scripts failed: %s\n", g_errors.code_error_text.c_str());
}

// One benchmark in both languages; main compares the two checksums and prints both timings.
struct RProgram {
  std::string name;
  std::string ours;   // leaves its checksum in the variable r
  std::string lua;    // returns its checksum
  // Sets up what every run of ours starts from (after self's variables are
  // cleared); the Lua side sets up in lua_setup, run once before timing.
  std::function<void(RWorld&)> prepare;
  // Run once on the Lua state before the chunk is loaded, so any Lua state it makes persists
  // across all seven timed runs; the Lua program must reset whatever it changes.
  std::string lua_setup;
};

// The variables v0 .. v{k-1} holding 1 .. k, as our code and as Lua fields of self.
std::string LookupFields(int k, bool lua) {
  // For example k = 3 gives "v0 = 1; v1 = 2; v2 = 3; " for our code and "self.v0 = 1 self.v1 = 2
  // self.v2 = 3 " for Lua.
  std::string text;
  for (int i = 0; i < k; ++i) {
    std::string n = std::to_string(i);
    text.append(lua ? "self.v" : "v").append(n).append(" = ").append(std::to_string(i + 1)).append(lua ? " " : "; ");
  }
  return text;
}

// Every pair must compute the same checksum: ours leaves it in r, Lua returns it.
std::vector<RProgram> Programs() {
  std::vector<RProgram> p;
  // Lua's numeric for includes its upper bound, so 0, 999999 matches ours' i < 1000000; the same
  // bound shift recurs in every Lua loop below.
  p.push_back({"numeric loop",
               "var i, s; s = 0; for (i = 0; i < 1000000; i += 1) s += i * 2 mod 7; r = s;",
               "local s = 0 for i = 0, 999999 do s = s + (i * 2) % 7 end return s", nullptr, ""});
  p.push_back({"fib 27 (script calls)", "r = fib(27);",
               "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
               "return fib(27)",
               nullptr, ""});
  // A string result is checked by its length, so Lua returns the length of the joined table:
  // 100000 appends of 'ab' give 200000 on both sides.
  p.push_back({"string building (lua table.concat)",
               "var i, s; s = ''; for (i = 0; i < 100000; i += 1) s += 'ab'; r = s;",
               "local t = {} for i = 1, 100000 do t[i] = 'ab' end return #table.concat(t)", nullptr, ""});
  // Only 20000 appends here, length 40000, because each Lua .. copies the whole string built so
  // far.
  p.push_back({"string building (lua naive ..)",
               "var i, s; s = ''; for (i = 0; i < 20000; i += 1) s += 'ab'; r = s;",
               "local s = '' for i = 0, 19999 do s = s .. 'ab' end return #s", nullptr, ""});
  // The Lua tables are indexed from 0, matching the indices ours writes.
  p.push_back({"1D array fill and sum",
               "var i, k, s; s = 0; for (k = 0; k < 20; k += 1) { for (i = 0; i < 10000; i += 1) a[i] = i + k;"
               " for (i = 0; i < 10000; i += 1) s += a[i]; } r = s;",
               "local a = {} local s = 0 for k = 0, 19 do for i = 0, 9999 do a[i] = i + k end "
               "for i = 0, 9999 do s = s + a[i] end end return s",
               nullptr, ""});
  p.push_back({"1D array indexed by an expression",
               "var i, s; s = 0; for (i = 0; i < 32000; i += 1) a[i] = i;"
               " for (i = 0; i < 300000; i += 1) s += a[i mod 32000]; r = s;",
               "local a = {} local s = 0 for i = 0, 31999 do a[i] = i end "
               "for i = 0, 299999 do s = s + a[i % 32000] end return s",
               nullptr, ""});
  // Lua has no two-index arrays, so each row is a nested table, made on the first k pass and
  // reused after.
  p.push_back({"2D array fill and sum",
               "var i, j, k, s; s = 0; for (k = 0; k < 20; k += 1) { for (i = 0; i < 100; i += 1)"
               " for (j = 0; j < 100; j += 1) b[i, j] = i * j + k;"
               " for (i = 0; i < 100; i += 1) for (j = 0; j < 100; j += 1) s += b[i, j]; } r = s;",
               "local b = {} local s = 0 for k = 0, 19 do for i = 0, 99 do local row = b[i] or {} b[i] = row "
               "for j = 0, 99 do row[j] = i * j + k end end "
               "for i = 0, 99 do local row = b[i] for j = 0, 99 do s = s + row[j] end end end return s",
               nullptr, ""});
  // Each iteration adds global.g = 3 then subtracts 1, so x gains 2 per iteration: 300000
  // iterations give 600000.
  p.push_back({"built-in calls, instance and global variables",
               "var i; x = 0; global.g = 3; for (i = 0; i < 300000; i += 1) x = bench_add(x, global.g) - 1; r = x;",
               "local self = {} self.x = 0 g = 3 for i = 0, 299999 do self.x = bench_add(self.x, g) - 1 end "
               "return self.x",
               nullptr, ""});
  // For k = 1, last is "0", so the loop reads v0 twice.
  for (int k : {1, 16, 256}) {
    // v0 was made first, so a search from the newest variable back meets it
    // last; the loop counter enters the sum so that it is no constant.
    const std::string last = std::to_string(k - 1);
    p.push_back({"lookup with " + std::to_string(k) + " variables",
                 "var i, s; s = 0; for (i = 0; i < 300000; i += 1) s += v0 + v" + last + " + i; r = s;",
                 "local self = {} " + LookupFields(k, true) +
                     "local s = 0 for i = 0, 299999 do s = s + self.v0 + self.v" + last + " + i end return s",
                 [k](RWorld& world) {
                   // Compiled and run on self after fresh() has cleared its variables, so v0 to
                   // v{k-1} exist before each timed run; if compiling fails they are left unset.
                   CCode code(LookupFields(k, false), false);
                   RValue ignored;
                   if (code.Compile()) ExecuteCode(&world.self, &world.self, &code, ignored);
                 },
                 ""});
  }
  // The body first resets x on every instance, since fresh() clears only self's variables; each of
  // the 1000 Lua instances then reaches 1 to 100, summing to 1000 × 5050 = 5050000.
  p.push_back({"with over 1,000 instances",
               "var k, s; s = 0; with (all) x = 0; for (k = 0; k < 100; k += 1) with (all) { x += 1; s += x; } r = s;",
               "for _, o in ipairs(insts) do o.x = 0 end local s = 0 for k = 1, 100 do "
               "for _, o in ipairs(insts) do o.x = o.x + 1 s = s + o.x end end return s",
               [](RWorld& world) {
                 // world.others persists across the seven runs, so the 999 instances are added
                 // only on the first fresh().
                 if (world.others.empty()) world.AddInstances(999);
               },
               "insts = {} for i = 1, 1000 do insts[i] = {x = 0} end"});
  // string.sub takes an inclusive end rather than a count, so a 12-character copy from 1 + i % 7
  // ends at i % 7 + 12; string.find yields nil when absent, hence or 0.
  p.push_back({"string functions",
               "var i, s, n; n = 0; for (i = 0; i < 50000; i += 1) {"
               " s = string_copy('hello world, good morning', 1 + i mod 7, 12); n += string_pos('o', s);"
               " s = string_replace_all(s, 'o', '00'); n += string_length(s); } r = n;",
               "local n = 0 for i = 0, 49999 do local s = string.sub('hello world, good morning', 1 + i % 7, i % 7 + 12) "
               "n = n + (string.find(s, 'o', 1, true) or 0) s = string.gsub(s, 'o', '00') n = n + #s end return n",
               nullptr, ""});

  // General code: several statements, branches, compound conditions and
  // arrays, none of them a single-assignment loop body.
  p.push_back({"mandelbrot, && in a while condition",
               "var px, py, x0, y0, x, y, xt, it, n; n = 0; for (py = 0; py < 60; py += 1)"
               " for (px = 0; px < 80; px += 1) { x0 = px / 40 - 1.5; y0 = py / 30 - 1; x = 0; y = 0; it = 0;"
               " while (x * x + y * y < 4 && it < 200) { xt = x * x - y * y + x0; y = 2 * x * y + y0; x = xt;"
               " it += 1; } n += it; } r = n;",
               "local n = 0 for py = 0, 59 do for px = 0, 79 do local x0 = px / 40 - 1.5 local y0 = py / 30 - 1 "
               "local x, y, it = 0, 0, 0 while x * x + y * y < 4 and it < 200 do local xt = x * x - y * y + x0 "
               "y = 2 * x * y + y0 x = xt it = it + 1 end n = n + it end end return n",
               nullptr, ""});
  // Each of the ten passes refills the flags and counts the primes below 30000 again, so c is ten
  // times that count.
  p.push_back({"sieve in a 1D array",
               "var i, j, k, c; c = 0; for (k = 0; k < 10; k += 1) { for (i = 0; i < 30000; i += 1) f[i] = 1;"
               " for (i = 2; i < 30000; i += 1) if (f[i]) { c += 1; for (j = i * 2; j < 30000; j += i) f[j] = 0; } }"
               " r = c;",
               "local f = {} local c = 0 for k = 0, 9 do for i = 0, 29999 do f[i] = true end "
               "for i = 2, 29999 do if f[i] then c = c + 1 for j = i * 2, 29999, i do f[j] = false end end end end "
               "return c",
               nullptr, ""});
  // The kinetic energy is scaled by a million and floored, so the checksum compared is a whole
  // number.
  p.push_back({"n-body step, 5 bodies in arrays",
               "var i, j, t, dx, dy, d2, f, e; for (i = 0; i < 5; i += 1) { px[i] = i * 1.5; py[i] = i mod 2;"
               " vx[i] = 0; vy[i] = 0.1 * i; m[i] = 1 + i; }"
               " for (t = 0; t < 4000; t += 1) { for (i = 0; i < 5; i += 1) for (j = i + 1; j < 5; j += 1) {"
               " dx = px[j] - px[i]; dy = py[j] - py[i]; d2 = dx * dx + dy * dy + 0.01; f = 0.001 / (d2 * sqrt(d2));"
               " vx[i] += dx * f * m[j]; vy[i] += dy * f * m[j]; vx[j] -= dx * f * m[i]; vy[j] -= dy * f * m[i]; }"
               " for (i = 0; i < 5; i += 1) { px[i] += vx[i] * 0.01; py[i] += vy[i] * 0.01; } }"
               " e = 0; for (i = 0; i < 5; i += 1) e += m[i] * (vx[i] * vx[i] + vy[i] * vy[i]); r = floor(e * 1000000);",
               "local px, py, vx, vy, m = {}, {}, {}, {}, {} for i = 0, 4 do px[i] = i * 1.5 py[i] = i % 2 "
               "vx[i] = 0 vy[i] = 0.1 * i m[i] = 1 + i end local sqrt = math.sqrt "
               "for t = 0, 3999 do for i = 0, 4 do for j = i + 1, 4 do local dx = px[j] - px[i] "
               "local dy = py[j] - py[i] local d2 = dx * dx + dy * dy + 0.01 local f = 0.001 / (d2 * sqrt(d2)) "
               "vx[i] = vx[i] + dx * f * m[j] vy[i] = vy[i] + dy * f * m[j] vx[j] = vx[j] - dx * f * m[i] "
               "vy[j] = vy[j] - dy * f * m[i] end end for i = 0, 4 do px[i] = px[i] + vx[i] * 0.01 "
               "py[i] = py[i] + vy[i] * 0.01 end end local e = 0 for i = 0, 4 do "
               "e = e + m[i] * (vx[i] * vx[i] + vy[i] * vy[i]) end return math.floor(e * 1000000)",
               nullptr, ""});
  p.push_back({"four statements and an if, on locals",
               "var i, a, b, c; a = 0; b = 1; c = 0; for (i = 0; i < 1000000; i += 1) { a += i;"
               " if (a > 1000) a -= 999; b = b * 3 mod 1001; c += a + b; } r = c;",
               "local a, b, c = 0, 1, 0 for i = 0, 999999 do a = a + i if a > 1000 then a = a - 999 end "
               "b = b * 3 % 1001 c = c + a + b end return c",
               nullptr, ""});
  // The generator starts from s = 1, so the first value is (1 × 75 + 74) mod 65537 = 149, and a[0]
  // = 149.
  p.push_back({"insertion sort, while and break",
               "var i, j, v, s; s = 1; for (i = 0; i < 1500; i += 1) { s = (s * 75 + 74) mod 65537; a[i] = s mod 10000; }"
               " for (i = 1; i < 1500; i += 1) { v = a[i]; j = i - 1; while (j >= 0) { if (a[j] <= v) break;"
               " a[j + 1] = a[j]; j -= 1; } a[j + 1] = v; } s = 0; for (i = 0; i < 1500; i += 1) s += a[i] * (i mod 7);"
               " r = s;",
               "local a = {} local s = 1 for i = 0, 1499 do s = (s * 75 + 74) % 65537 a[i] = s % 10000 end "
               "for i = 1, 1499 do local v = a[i] local j = i - 1 while j >= 0 do if a[j] <= v then break end "
               "a[j + 1] = a[j] j = j - 1 end a[j + 1] = v end s = 0 for i = 0, 1499 do s = s + a[i] * (i % 7) end "
               "return s",
               nullptr, ""});
  // Three arguments, so tak reads argument0, argument1 and argument2 through the getters
  // registered in LoadBenchScripts.
  p.push_back({"tak 18 12 6 (script calls, three arguments)", "r = tak(18, 12, 6);",
               "local function tak(x, y, z) if y >= x then return z end "
               "return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y)) end return tak(18, 12, 6)",
               nullptr, ""});
  // The program fills global.va and global.vb itself before calling vec_sum, which calls vec_get
  // 100 times per call.
  p.push_back({"nested script calls, arrays in global",
               "var k, s; for (k = 0; k < 100; k += 1) { global.va[k] = k; global.vb[k] = k * 2; } s = 0;"
               " for (k = 0; k < 2000; k += 1) s += vec_sum(100, k mod 3); r = s;",
               "va, vb = {}, {} for k = 0, 99 do va[k] = k vb[k] = k * 2 end "
               "local function vec_get(i) return va[i] + vb[i] end "
               "local function vec_sum(n, m) local s = 0 for i = 0, n - 1 do s = s + vec_get(i) * m end return s end "
               "local s = 0 for k = 0, 1999 do s = s + vec_sum(100, k % 3) end return s",
               nullptr, ""});
  p.push_back({"matrix multiply 60x60, a[i, j]",
               "var i, j, k, s; for (i = 0; i < 60; i += 1) for (j = 0; j < 60; j += 1) { a[i, j] = (i * j) mod 7 + 1;"
               " b[i, j] = (i + j) mod 5 + 1; } for (i = 0; i < 60; i += 1) for (j = 0; j < 60; j += 1) { s = 0;"
               " for (k = 0; k < 60; k += 1) s += a[i, k] * b[k, j]; c[i, j] = s; } s = 0;"
               " for (i = 0; i < 60; i += 1) for (j = 0; j < 60; j += 1) s += c[i, j] * ((i + j) mod 3); r = s;",
               "local a, b, c = {}, {}, {} for i = 0, 59 do a[i], b[i], c[i] = {}, {}, {} end "
               "for i = 0, 59 do for j = 0, 59 do a[i][j] = (i * j) % 7 + 1 b[i][j] = (i + j) % 5 + 1 end end "
               "for i = 0, 59 do local ai, ci = a[i], c[i] for j = 0, 59 do local s = 0 "
               "for k = 0, 59 do s = s + ai[k] * b[k][j] end ci[j] = s end end local s = 0 "
               "for i = 0, 59 do for j = 0, 59 do s = s + c[i][j] * ((i + j) % 3) end end return s",
               nullptr, ""});
  return p;
}

// A string counts by its length ('abab' gives 4); anything else by its real part.
double Checksum(const RValue& v) { return v.IsString() ? static_cast<double>(v.Str().size()) : v.real; }

// Nanoseconds per `s += 'ab'` at each count, best of three; a count is skipped
// when the last one, grown quadratically, would take over ten seconds.
void MeasureAppends(RWorld& world) {
  std::printf("\n%-46s %10s\n", "appends", "ns each");
  double last_ns = 0;
  int64_t last_n = 0;
  for (int64_t n : {10000, 100000, 1000000}) {
    // Estimates the next count's time assuming the cost per append grows with the count: last_n
    // 100000 at 50 ns predicts 50e-9 × 1000000 × 10 = 0.5 s and runs; at 2000 ns it predicts 20 s
    // and is skipped.
    if (last_n > 0 && last_ns * 1e-9 * n * (static_cast<double>(n) / last_n) > 10.0) {
      std::printf("%-46lld %10s\n", static_cast<long long>(n), "skipped");
      continue;
    }
    CCode code("var i, s; s = ''; for (i = 0; i < " + std::to_string(n) + "; i += 1) s += 'ab'; r = s;", false);
    // A compile failure ends the table without a message.
    if (!code.Compile()) return;
    // No setup is needed: s is a local that the code resets to '' on every run.
    double ms = Millis([] {}, [&] {
      RValue ignored;
      ExecuteCode(&world.self, &world.self, &code, ignored);
    }, 3);
    // Milliseconds times 1e6 gives nanoseconds, divided by the count: 5 ms over 100000 appends is
    // 50 ns each.
    last_ns = ms * 1e6 / static_cast<double>(n);
    last_n = n;
    std::printf("%-46lld %10.1f\n", static_cast<long long>(n), last_ns);
  }
}

}  // namespace

// An argument, when given, runs only the programs whose name contains it; a
// second, "tree" or "compiled", then runs only that form of ours, many times
// over and untimed (for profiling one program in one form).
int main(int argc, char** argv) {
  // Empty when no argument is given, which runs every program.
  const std::string only = argc > 1 ? argv[1] : "";
  const std::string profile_form = argc > 2 ? argv[2] : "";
  InstallGameScriptHost();
  RegisterAllFunctions();
  // Registered after RegisterAllFunctions and before the programs compile, since both the numeric
  // loop and the scripts may call it.
  RegisterFunction("bench_add", BenchAdd, 2);
  LoadBenchScripts();
  bool all_agree = true;
  std::printf("%-46s %10s %10s %10s %7s %7s  %s\n", "program", "tree ms", "compiled", "lua ms", "tree", "compiled",
              "checksum");
  for (const RProgram& program : Programs()) {
    if (!only.empty() && program.name.find(only) == std::string::npos) continue;
    // A fresh world for each program, so instances and variables from one never reach the next.
    RWorld world;
    CCode code(program.ours, false);
    // A compile error counts as a disagreement and makes the exit status 1.
    if (!code.Compile()) {
      std::printf("%-46s compile error: %s\n", program.name.c_str(), g_errors.code_error_text.c_str());
      all_agree = false;
      continue;
    }
    // Used as the off-clock setup before every timed run: self's variables cleared, globals
    // reinitialised, then the program's own preparation.
    auto fresh = [&] {
      world.self.variables.Clear();
      InitGlobalVariables();
      if (program.prepare) program.prepare(world);
    };
    // Profiling mode: 200 untimed runs in one form, with no Lua side and no checksum; any word
    // other than "compiled" selects tree walking.
    if (!profile_form.empty()) {
      g_script.compiled_programs = profile_form == "compiled";
      for (int i = 0; i < 200; ++i) {
        fresh();
        RValue ignored;
        ExecuteCode(&world.self, &world.self, &code, ignored);
      }
      // Reset so that later programs start in tree-walking form.
      g_script.compiled_programs = false;
      continue;
    }
    // Ours twice: walking the tree, then in the compiled form (made on the
    // first run, which the best of five leaves out).
    double ours_ms[2] = {0, 0};
    double ours_sum[2] = {0, 0};
    for (int form = 0; form < 2; ++form) {
      // Form 0 walks the tree; form 1 runs compiled.
      g_script.compiled_programs = form == 1;
      RValue ours_result;
      ours_ms[form] = Millis(fresh, [&] {
        RValue ignored;
        if (!ExecuteCode(&world.self, &world.self, &code, ignored))
          std::printf("run error: %s\n", g_errors.code_error_text.c_str());
      });
      // r is read after the last of the seven runs; when r was never set, ours_result keeps its
      // default.
      world.self.variables.GetValue(GetUserVariableId("r"), 0, ours_result);
      ours_sum[form] = Checksum(ours_result);
    }
    g_script.compiled_programs = false;

    // A new Lua state for each program, so globals such as insts or va never carry over between
    // programs.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "bench_add", LuaBenchAdd);
    if (!program.lua_setup.empty() && luaL_dostring(L, program.lua_setup.c_str()) != LUA_OK)
      std::printf("lua error: %s\n", lua_tostring(L, -1));
    // Empties the stack so the loaded chunk lands at index 1.
    lua_settop(L, 0);
    // On failure the error message sits at index 1 instead of a function, and each run's pcall
    // then reports an error.
    if (luaL_loadstring(L, program.lua.c_str()) != LUA_OK) std::printf("lua error: %s\n", lua_tostring(L, -1));
    double lua_sum = 0;
    // The setup trims the stack back to the chunk, discarding the previous result, and pushes a
    // copy, because lua_pcall pops the function it calls.
    double lua_ms = Millis([&] { lua_settop(L, 1); lua_pushvalue(L, 1); }, [&] {
      if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
        std::printf("lua error: %s\n", lua_tostring(L, -1));
      } else {
        // lua_tonumber gives 0 for a result that is not a number.
        lua_sum = lua_tonumber(L, -1);
      }
    });
    lua_close(L);

    // The two forms of ours must match exactly; Lua may differ by a relative 1e-9 (absolute below
    // 1), so 5050000 tolerates 0.00505.
    bool agree = ours_sum[0] == ours_sum[1] &&
                 std::fabs(ours_sum[0] - lua_sum) <= 1e-9 * std::max(1.0, std::fabs(lua_sum));
    all_agree = all_agree && agree;
    std::printf("%-46s %10.2f %10.2f %10.2f %7.2f %7.2f  %s (%.0f)\n", program.name.c_str(), ours_ms[0], ours_ms[1],
                lua_ms, ours_ms[0] / lua_ms, ours_ms[1] / lua_ms, agree ? "agree" : "DIFFER", ours_sum[0]);
  }
  // The appends table runs with no filter, or when the filter is exactly "appends".
  if (only.empty() || only == "appends") {
    RWorld world;
    MeasureAppends(world);
  }
  // Exit status 1 when any program failed to compile or disagreed; timings never affect it.
  return all_agree ? 0 : 1;
}
