/*
 * Starts a private redis-server child for tests and tears it down again. The constructor picks a
 * free loopback port, forks and execs the server with its working directory in a fresh temporary
 * directory, then sends PING until the server answers or the tries run out. The destructor sends
 * SIGTERM, reaps the child and removes the directory. A failed start cleans up by itself before
 * throwing, because the destructor does not run for a constructor that throws.
 */
#include "redis_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "realtime/redis_link.hpp"
#include "temp_dir.hpp"

namespace quoril::test {
namespace fs = std::filesystem;
namespace {

constexpr const char* kServer = "/usr/bin/redis-server";

// Binding to port 0 lets the kernel pick an unused loopback port, which getsockname reads back.
// The socket is closed before returning so that redis-server can bind the same port.
std::uint16_t free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no free loopback port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace

RedisServer::RedisServer() {
  if (::access(kServer, X_OK) != 0) {
    throw std::runtime_error("redis-server is not installed (run scripts/setup)");
  }
  dir_ = make_temp_dir("quoril-redis");
  port_ = free_loopback_port();
  // An empty argument after --save turns off snapshots. Together with appendonly no, the server
  // writes nothing into dir_.
  std::vector<std::string> args{kServer,   "--port",       std::to_string(port_),
                                "--bind",  "127.0.0.1",    "--save",
                                "",        "--appendonly", "no",
                                "--dir",   dir_.string(),  "--loglevel",
                                "warning", "--daemonize",  "no"};
  pid_ = ::fork();
  // In the child, argv points into the copy of args that the fork made. _exit(127) reports an exec
  // failure without running the parent's atexit handlers or destructors.
  if (pid_ == 0) {
    std::vector<char*> argv;
    for (auto& arg : args) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    ::execv(kServer, argv.data());
    ::_exit(127);
  }
  // Ready once it takes a connection; it starts in milliseconds, ten seconds is plenty.
  auto address = *parse_redis_address(this->address());
  // 200 tries with 50 ms between failures give the ten seconds. Each try may also spend up to 200
  // ms connecting.
  for (int attempt = 0; attempt < 200; ++attempt) {
    try {
      RedisLink probe(address, std::chrono::milliseconds(200));
      probe.command({"PING"});
      return;
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  fs::remove_all(dir_);
  throw std::runtime_error("redis-server did not start on port " + std::to_string(port_));
}

RedisServer::~RedisServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // The error_code overload keeps remove_all from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

}  // namespace quoril::test
