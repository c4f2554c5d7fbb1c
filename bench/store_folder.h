// The key-store benchmarks' own store: a fresh folder under the temporary
// folder is the configuration home for the whole run, so no benchmark reads
// or writes the user's store; it is removed at the end.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline int RunWithOwnStore(int argc, char** argv, const char* name) {
  std::error_code ec;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path(ec) / (std::string(name) + "_" + std::to_string(getpid()));
  if (ec || !std::filesystem::create_directory(folder, ec)) {
    std::fprintf(stderr, "%s: cannot make a folder for the store under the temporary folder\n", name);
    return 1;
  }
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder, ec);
  return 0;
}
