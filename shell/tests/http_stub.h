#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quoril::test {

// A plain HTTP/1.1 server on 127.0.0.1 for tests: each connection gets one request and the
// reply the test's handler writes to the socket (well-formed or not, fast, slow or endless).
class HttpStub {
 public:
  using Handler = std::function<void(int fd, const std::string& path)>;

  explicit HttpStub(Handler handler);
  ~HttpStub();
  HttpStub(const HttpStub&) = delete;
  HttpStub& operator=(const HttpStub&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const;
  std::vector<std::string> requested() const;

  // Writes all of `bytes`; false once the client has gone.
  static bool send(int fd, std::string_view bytes);
  // A complete reply with Content-Length.
  static void reply(int fd, int status, std::string_view body, const std::string& headers = "");

 private:
  void serve(int fd);

  Handler handler_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::vector<std::string> requested_;
};

}  // namespace quoril::test
