/*
 * Loads a game's shared library, looks up its exports and calls them through libffi with a
 * signature built at run time. OpenSharedLibrary tries each candidate file name in the named
 * folder, and only for a bare name falls back to dlopen's own search. The handle it returns is
 * what FindSharedSymbol and CloseSharedLibrary take. CallNative passes each argument as a double
 * or a pointer.
 */
#include "platform/process/shared_library.h"

#include <dlfcn.h>
#include <ffi.h>

#include <vector>

#include "platform/files/file_ops.h"
#include "platform/files/path_translate.h"

namespace platform {
namespace {

bool EndsWithDll(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  // Only ASCII letters are lowered, so "X.DLL" matches but other bytes compare as they are.
  for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".dll";
}

// The file names a game's library name may stand for, in the order tried.
std::vector<std::string> CandidateNames(const std::string& name) {
  // The name as given always comes first: "Foo.dll" gives "Foo.dll", "Foo.so", then "libFoo.so".
  std::vector<std::string> names{name};
  if (EndsWithDll(name)) {
    const std::string base = name.substr(0, name.size() - 4);
    names.push_back(base + ".so");
    names.push_back("lib" + base + ".so");
  }
  return names;
}

void* OpenFile(const std::string& path) {
  // Every symbol is bound at once, so a library missing one fails here and
  // not in the middle of a call.
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

void* OpenSharedLibrary(const std::string& game_name) {
  // An embedded '\0' is refused because c_str would cut the name short there.
  if (game_name.empty() || game_name.find('\0') != std::string::npos) return nullptr;
  const std::string native = NativeSeparators(game_name);
  const size_t slash = native.rfind('/');
  // "a/b.dll" splits into folder "a" and file "b.dll"; "/x.so" gives an empty folder, so the
  // joined path is "/x.so" again.
  const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash);
  const std::string file = slash == std::string::npos ? native : native.substr(slash + 1);
  // NativePath matches each component without regard to case when the exact
  // name does not exist; a path with a folder keeps the dlopen search off.
  for (const std::string& candidate : CandidateNames(file)) {
    const std::string path = NativePath(folder + "/" + candidate);
    if (PathExists(path) && !IsFolder(path))
      if (void* library = OpenFile(path)) return library;
  }
  // A name with a folder never reaches dlopen's library-path search.
  if (slash != std::string::npos) return nullptr;
  for (const std::string& candidate : CandidateNames(file))
    if (void* library = OpenFile(candidate)) return library;
  return nullptr;
}

void* FindSharedSymbol(void* library, const std::string& name) {
  if (library == nullptr || name.find('\0') != std::string::npos) return nullptr;
  return dlsym(library, name.c_str());
}

void CloseSharedLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

bool CallNative(void* function, const RNativeSignature& signature, const RNativeArgument* arguments,
                RNativeResult& result) {
  // Reset first, so a false return leaves real 0 and text null.
  result = RNativeResult{};
  const int n = signature.count;
  if (function == nullptr || n < 0 || n > kMaxNativeArguments) return false;
  ffi_type* types[kMaxNativeArguments];
  void* values[kMaxNativeArguments];
  for (int i = 0; i < n; ++i) {
    const bool text = signature.arguments[i] == NativeKind::kText;
    types[i] = text ? &ffi_type_pointer : &ffi_type_double;
    // libffi takes the address of each value; for text, the address of the pointer field, so
    // arguments must outlive the call.
    values[i] = text ? const_cast<void*>(static_cast<const void*>(&arguments[i].text))
                     : const_cast<void*>(static_cast<const void*>(&arguments[i].real));
  }
  const bool text_result = signature.result == NativeKind::kText;
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, unsigned(n), text_result ? &ffi_type_pointer : &ffi_type_double,
                   types) != FFI_OK)
    return false;
  if (text_result) {
    void* returned = nullptr;
    ffi_call(&cif, FFI_FN(function), &returned, values);
    result.text = static_cast<const char*>(returned);
  } else {
    double returned = 0.0;
    ffi_call(&cif, FFI_FN(function), &returned, values);
    result.real = returned;
  }
  return true;
}

}  // namespace platform
