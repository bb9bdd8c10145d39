/*
 * Sends one JSON POST over a fresh loopback connection under a single deadline that covers
 * connecting, writing and reading, and reports any failure or timeout as status 0. Fd closes the
 * socket on every return path. left_ms turns the shared deadline into the time left for each poll,
 * and wait_for waits for one readiness event, so the steps together never take longer than
 * `timeout`.
 */
#include "timed_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quoril::test {
namespace {

using Clock = std::chrono::steady_clock;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A deadline that has already passed gives 0, so poll returns at once instead of receiving a
// negative value, which would mean waiting forever.
int left_ms(Clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool wait_for(int fd, short event, Clock::time_point deadline) {
  pollfd watched{fd, event, 0};
  // This is false on timeout or poll error. A result of 1 only means the socket reported some
  // event, possibly an error or hangup, which the following send or recv then turns into a
  // failure.
  return ::poll(&watched, 1, left_ms(deadline)) == 1;
}

}  // namespace

TimedReply post_within(std::uint16_t port, const std::string& path, const nlohmann::json& body,
                       const std::string& token, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  Fd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A nonblocking connect normally fails with EINPROGRESS. Its completion is detected when the
  // first POLLOUT wait below succeeds.
  if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
      errno != EINPROGRESS) {
    return {};
  }
  auto text = body.dump();
  std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                        "Content-Type: application/json\r\nConnection: close\r\n" +
                        (token.empty() ? "" : "Authorization: Bearer " + token + "\r\n") +
                        "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
  std::size_t sent = 0;
  while (sent < request.size()) {
    if (!wait_for(socket.get(), POLLOUT, deadline))
      return {};
    auto n = ::send(socket.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN)
      return {};
    sent += n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  std::string answer;
  char chunk[8192];
  // The request asks for Connection: close, so the server marks the end of the answer by closing,
  // and recv returning 0 means the whole reply has arrived.
  while (true) {
    if (!wait_for(socket.get(), POLLIN, deadline))
      return {};
    auto n = ::recv(socket.get(), chunk, sizeof chunk, 0);
    if (n == 0)
      break;
    if (n < 0 && errno != EAGAIN)
      return {};
    answer.append(chunk, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  }
  auto head_end = answer.find("\r\n\r\n");
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || head_end == std::string::npos)
    return {};
  TimedReply reply;
  // The status is the three characters after "HTTP/1.1 ", which the check above proves is the
  // prefix. For example, "HTTP/1.1 404 Not Found" gives 404.
  reply.status = std::stoi(answer.substr(9, 3));
  // Parsing with exceptions turned off means a body that is not JSON leaves a discarded value
  // instead of throwing.
  reply.body = nlohmann::json::parse(answer.substr(head_end + 4), nullptr, false);
  return reply;
}

}  // namespace quoril::test
