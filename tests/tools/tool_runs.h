// Shared by the tools' end-to-end tests: a folder of its own per test, files
// written into it, and the tools and packed games run as child processes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/process/process_capture.h"

namespace toolstest {

class ToolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() / ("tools_" + std::string(info->test_suite_name()) + "_" +
                                                     info->name() + "_" + std::to_string(std::random_device()()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "tmp");
  }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  // Runs a program in the test's folder, headless, with its own temporary and
  // configuration folders; messages go to standard error.
  platform::RChildResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& more_env = {},
                             int timeout_ms = 120000) const {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                    "VANTREL_MESSAGES=stderr",   "TMPDIR=" + PathOf("tmp"),
                                    "XDG_CONFIG_HOME=" + PathOf("config")};
    // A variable given again replaces the default (the first of two would win).
    for (const std::string& e : more_env) {
      const std::string name = e.substr(0, e.find('='));
      std::erase_if(env, [&](const std::string& d) { return d.substr(0, d.find('=')) == name; });
    }
    env.insert(env.end(), more_env.begin(), more_env.end());
    std::vector<std::string> unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    bool limited = false;
    for (const std::string& e : more_env) limited = limited || e.rfind("VANTREL_MAX_STEPS=", 0) == 0;
    if (!limited) unset.push_back("VANTREL_MAX_STEPS");
    return platform::RunAndCapture(argv, env, unset, dir_.string(), timeout_ms);
  }

  std::filesystem::path dir_;
};

}  // namespace toolstest
