/*
 * Keeps the table of shared-library exports that games define and then call by index.
 * ExternalDefine reuses the module already bound to the library name or opens it, finds the export
 * and appends an entry. ExternalCall passes script values in the defined kinds through the
 * platform's native call. ExternalFree closes a library and nulls the module of its entries, which
 * calls then skip.
 */
#include "script/external_functions.h"

#include "platform/process/shared_library.h"

namespace {

std::vector<RFunction> g_external_functions;

// Only ASCII A to Z are folded (adding 32 turns 'A' into 'a'); other bytes must be equal, and the
// lengths must match.
bool SameLibrary(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The module of the last entry naming the library; null when none or when
// that entry's library was freed.
void* BoundModule(const std::string& library) {
  void* module = nullptr;
  // The last match wins: after a library is freed and defined again, the newer entry's module is
  // found.
  for (const RFunction& f : g_external_functions)
    if (SameLibrary(f.library_name, library)) module = f.module;
  return module;
}

// Up to four arguments may mix reals and strings; five to sixteen must all be real, so five
// arguments with one string fail.
bool TypesFit(int32_t argument_count, const int32_t* argument_types) {
  if (argument_count > kExternalMaxArguments) return false;
  if (argument_count < 5) return true;
  for (int32_t i = 0; i < argument_count; ++i)
    if (argument_types[i] != kExternalTypeReal) return false;
  return true;
}

// Every type other than real passes as text.
platform::NativeKind KindOf(int32_t type) {
  return type == kExternalTypeReal ? platform::NativeKind::kReal : platform::NativeKind::kText;
}

}  // namespace

int32_t ExternalDefine(const std::string& library, const std::string& function_name, int32_t call_convention,
                       int32_t argument_count, const int32_t* argument_types, int32_t result_type) {
  if (!TypesFit(argument_count, argument_types)) return -1;
  void* module = BoundModule(library);
  if (module == nullptr) module = platform::OpenSharedLibrary(library);
  if (module == nullptr) return -1;
  // A library that loads but lacks the export stays loaded: other entries
  // may come to use it.
  void* procedure = platform::FindSharedSymbol(module, function_name);
  if (procedure == nullptr) return -1;
  RFunction f;
  f.library_name = library;
  f.module = module;
  f.function_name = function_name;
  f.procedure = procedure;
  f.call_convention = call_convention;
  f.argument_count = argument_count;
  for (int32_t i = 0; i < argument_count; ++i) f.argument_types[size_t(i)] = argument_types[i];
  f.result_type = result_type;
  g_external_functions.push_back(std::move(f));
  return int32_t(g_external_functions.size()) - 1;
}

void ExternalCall(int32_t id, int32_t argc, const RValue* args, RValue& result) {
  // Set first so that each early return yields real 0.
  result.SetReal(0.0);
  if (id < 0 || id >= ExternalFunctionCount()) return;
  const RFunction& f = g_external_functions[size_t(id)];
  // A freed library leaves a null module; argc must equal the defined count.
  if (f.argument_count != argc || f.module == nullptr || argc < 0 || argc > kExternalMaxArguments) return;
  platform::RNativeSignature signature;
  platform::RNativeArgument native[platform::kMaxNativeArguments];
  signature.count = argc;
  for (int32_t i = 0; i < argc; ++i) {
    signature.arguments[i] = KindOf(f.argument_types[size_t(i)]);
    native[i].real = args[i].real;  // a string passes its real part
    // Both parts are filled for every argument; the kind set in the signature says which one is
    // meant.
    native[i].text = args[i].Str().c_str();
  }
  signature.result = KindOf(f.result_type);
  platform::RNativeResult answer;
  // A failed native call leaves the real 0 from the start.
  if (!platform::CallNative(f.procedure, signature, native, answer)) return;
  if (signature.result == platform::NativeKind::kText) {
    // The text stays the library's: copied, never freed here.
    result.SetString(answer.text != nullptr ? std::string(answer.text) : std::string());
  } else {
    result.SetReal(answer.real);
  }
}

void ExternalFree(const std::string& library) {
  void* freed = nullptr;
  for (RFunction& f : g_external_functions) {
    if (f.module == nullptr || !SameLibrary(f.library_name, library)) continue;
    // Closed once, through the first bound match: the other bound entries of the name hold the
    // same module, since ExternalDefine reuses it.
    if (freed == nullptr) {
      freed = f.module;
      platform::CloseSharedLibrary(freed);
    }
    f.module = nullptr;
  }
}

// ExternalFree for every library still bound.
static void ExternalFreeAll() {
  // Entries unbound by an earlier pass are skipped, so each library is closed once.
  for (size_t i = 0; i < g_external_functions.size(); ++i)
    if (g_external_functions[i].module != nullptr) ExternalFree(std::string(g_external_functions[i].library_name));
}

int32_t ExternalFunctionCount() { return int32_t(g_external_functions.size()); }

const RFunction* GetExternalFunction(int32_t id) {
  return id >= 0 && id < ExternalFunctionCount() ? &g_external_functions[size_t(id)] : nullptr;
}

void ResetExternalFunctions() {
  ExternalFreeAll();
  g_external_functions.clear();
}
