#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_database.hpp"

namespace quoril::test {

// The real quoril-service executable on a free loopback port, with its own temporary data
// directory unless one is given, and its own database (TestDatabase) unless one is passed
// with --database. Stopped with SIGTERM like an operator would.
class ServiceProcess {
 public:
  explicit ServiceProcess(std::vector<std::string> extra_args = {},
                          std::filesystem::path data_dir = {});
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  void start();
  // SIGTERM and wait; returns the exit status.
  int stop();
  // SIGKILL, as a crash would end it: nothing is flushed or closed.
  void kill();

  std::uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  // The SQLite file or postgresql:// address the service stores in.
  std::string database() const;
  // True once a stdout line containing `text` was printed, waiting at most `timeout`.
  bool wait_for_line(const std::string& text, std::chrono::milliseconds timeout);
  std::vector<std::string> lines();

 private:
  void read_output(int fd);

  std::vector<std::string> args_;
  std::unique_ptr<TestDatabase> own_database_;
  std::filesystem::path data_dir_;
  bool owns_data_dir_ = false;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

// The instance a whole test binary shares. Stopping it is part of the run, so a crash or a
// sanitizer report at exit fails the tests instead of passing unnoticed.
class SharedService : public ::testing::Environment {
 public:
  explicit SharedService(std::vector<std::string> args) : args_(std::move(args)) {}
  void SetUp() override { process_ = std::make_unique<ServiceProcess>(args_); }
  void TearDown() override {
    EXPECT_EQ(process_->stop(), 0) << "the service did not exit cleanly";
    process_.reset();
  }
  ServiceProcess& process() { return *process_; }

 private:
  std::vector<std::string> args_;
  std::unique_ptr<ServiceProcess> process_;
};

// Registers the shared instance of a test binary with these arguments.
SharedService& share_service(std::vector<std::string> args);

// Arguments most test instances use: development mode (codes in replies), cheap password
// hashing, demo data, a known password.
inline constexpr const char* kDemoPassword = "demo-pass-1";
std::vector<std::string> test_args(std::vector<std::string> more = {});

// The executable that the environment variable `variable` names, else `built` (this build's):
// a run that builds only the desktop shell borrows another build's service and tools this way.
// Throws when there is no such file.
std::string chosen_executable(const char* variable, const std::string& built);

}  // namespace quoril::test
