/*
 * Tests the precedence of read_settings_override: a file named by the first argument wins, then
 * QuorilIM/settings.js under the second, then nullopt. The fixture gives each test a private
 * temporary directory.
 */
#include "settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quoril {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Seed plus test name keeps separate tests and runs from sharing files; TearDown deletes the
    // whole tree.
    dir_ = fs::temp_directory_path() /
           ("quoril-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // std::ofstream does not create directories, so the user file's parent must exist before
    // write() is called.
    fs::create_directories(dir_ / "QuorilIM");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

  fs::path dir_;
};

TEST_F(SettingsFileTest, EnvironmentFileWinsThenUserConfigThenNone) {
  const auto env_file = dir_ / "env.js";
  const auto user_file = dir_ / "QuorilIM" / "settings.js";
  EXPECT_EQ(read_settings_override(nullptr, dir_.string()), std::nullopt);

  write(user_file, "user");
  EXPECT_EQ(read_settings_override(nullptr, dir_.string()), "user");
  // An empty path counts as no path and falls through to the user file.
  EXPECT_EQ(read_settings_override("", dir_.string()), "user");

  write(env_file, "env");
  EXPECT_EQ(read_settings_override(env_file.c_str(), dir_.string()), "env");
  // A named file that is missing falls back instead of leaving the page without settings.
  EXPECT_EQ(read_settings_override((dir_ / "missing.js").c_str(), dir_.string()), "user");
}

}  // namespace
}  // namespace quoril
