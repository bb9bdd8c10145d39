#pragma once

#include <memory>

namespace quoril {

class App;

// The listening socket and its HTTP sessions. Binding happens in the constructor so the
// bound address (port 0 picks one) is known before run() prints it.
class HttpServer {
 public:
  explicit HttpServer(App& app);
  ~HttpServer();

  // Serves until SIGINT or SIGTERM, then closes the sockets and returns.
  void run();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quoril
