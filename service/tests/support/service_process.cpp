/*
 * Runs the service executable as a child process for tests and collects its standard output.
 * Unless --database was passed, the constructor adds a TestDatabase, and unless a data directory
 * was given, it makes a temporary one. start then forks the service with stdout on a pipe. A
 * reader thread splits the pipe into lines under mutex_ and wakes changed_ for each line. start
 * returns only after the listening line has appeared and the port has been read from it. stop and
 * kill end the child, after which the reader thread sees end of file and is joined.
 */
#include "service_process.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "temp_dir.hpp"

namespace quoril::test {
namespace fs = std::filesystem;

// An unset or empty variable falls back to built. Either way the path must name a regular file.
std::string chosen_executable(const char* variable, const std::string& built) {
  const char* chosen = std::getenv(variable);
  std::string path = chosen && *chosen ? chosen : built;
  if (!fs::is_regular_file(path)) {
    throw std::runtime_error("no executable at " + path + ": build it or set " + variable);
  }
  return path;
}

// more is appended after the defaults, so its flags follow the shared ones on the command line.
std::vector<std::string> test_args(std::vector<std::string> more) {
  std::vector<std::string> args{"--dev",      "--password-hash", "minimal", "--threads",
                                "2",          "--seed",          "demo",    "--demo-password",
                                kDemoPassword};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// googletest takes ownership of the registered environment, so the returned reference stays valid
// for the whole run.
SharedService& share_service(std::vector<std::string> args) {
  return *static_cast<SharedService*>(
      ::testing::AddGlobalTestEnvironment(new SharedService(std::move(args))));
}

ServiceProcess::ServiceProcess(std::vector<std::string> extra_args, fs::path data_dir)
    : args_(std::move(extra_args)), data_dir_(std::move(data_dir)) {
  // A --database among the extra arguments means the caller supplies the store. Otherwise a
  // TestDatabase is made, and --database is added only when it is on PostgreSQL, leaving the
  // service to keep SQLite in data_dir_.
  if (std::find(args_.begin(), args_.end(), "--database") == args_.end()) {
    own_database_ = std::make_unique<TestDatabase>();
    if (own_database_->on_postgres()) {
      args_.insert(args_.end(), {"--database", own_database_->address()});
    }
  }
  if (data_dir_.empty()) {
    data_dir_ = make_temp_dir("quoril-service-test");
    owns_data_dir_ = true;
  }
  start();
}

ServiceProcess::~ServiceProcess() {
  stop();
  if (owns_data_dir_) {
    std::error_code ec;
    fs::remove_all(data_dir_, ec);
  }
}

void ServiceProcess::start() {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> argv_text{chosen_executable("QUORIL_SERVICE_BIN", QUORIL_SERVICE_EXE),
                                     "--listen", "127.0.0.1:0", "--data", data_dir_.string()};
  argv_text.insert(argv_text.end(), args_.begin(), args_.end());
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    std::vector<char*> argv;
    for (auto& arg : argv_text) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  {
    std::lock_guard lock(mutex_);
    // Lines from an earlier run are cleared, so a restart cannot match a stale listening line.
    lines_.clear();
  }
  reader_ = std::thread([this, fd = pipe_fds[0]] { read_output(fd); });
  const std::string marker = "listening on http://127.0.0.1:";
  // Generous: seeding on a loaded machine, against a database server, takes its time.
  if (!wait_for_line(marker, std::chrono::seconds(90))) {
    // stop joins the reader thread before the throw. A joinable std::thread member destroyed
    // during unwinding would call std::terminate.
    stop();
    throw std::runtime_error("the service did not start");
  }
  // stoi stops at the first non-digit, so text after the port number is ignored. If several lines
  // match, the last one wins.
  for (const auto& line : lines()) {
    if (auto at = line.find(marker); at != std::string::npos) {
      port_ = static_cast<std::uint16_t>(std::stoi(line.substr(at + marker.size())));
    }
  }
}

// Returns the raw waitpid status, so 0 means the service exited with code 0. Returns -1 when no
// child is running.
int ServiceProcess::stop() {
  if (pid_ <= 0) {
    return -1;
  }
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  if (reader_.joinable()) {
    reader_.join();
  }
  return status;
}

void ServiceProcess::kill() {
  if (pid_ <= 0) {
    return;
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  if (reader_.joinable()) {
    reader_.join();
  }
}

// Without a --database flag followed by a value, the store is the SQLite file in the data
// directory.
std::string ServiceProcess::database() const {
  auto flag = std::find(args_.begin(), args_.end(), "--database");
  return flag != args_.end() && flag + 1 != args_.end() ? *(flag + 1)
                                                        : (data_dir_ / "quoril.db").string();
}

// pending holds a partial line between reads. A final fragment with no newline is dropped at end
// of file. The closing notify wakes any waiter once output ends.
void ServiceProcess::read_output(int fd) {
  std::string pending;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) {
    pending.append(chunk, static_cast<std::size_t>(n));
    std::size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      std::lock_guard lock(mutex_);
      lines_.push_back(pending.substr(0, newline));
      pending.erase(0, newline + 1);
      changed_.notify_all();
    }
  }
  ::close(fd);
  std::lock_guard lock(mutex_);
  changed_.notify_all();
}

bool ServiceProcess::wait_for_line(const std::string& text, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate scans every line seen so far, so a line printed before the call also counts.
  return changed_.wait_for(lock, timeout, [&] {
    for (const auto& line : lines_) {
      if (line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  });
}

std::vector<std::string> ServiceProcess::lines() {
  std::lock_guard lock(mutex_);
  return lines_;
}

}  // namespace quoril::test
