/*
 * Runs a loopback HTTP server for tests. One acceptor thread gives each connection its own thread,
 * which reads the request head, records the path and lets the handler write any reply. The
 * destructor wakes the blocked accept by shutting the listening socket down, then joins the
 * acceptor before the connection threads.
 */
#include "http_stub.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace quoril::test {

HttpStub::HttpStub(Handler handler) : handler_(std::move(handler)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  // The port stays zero so the kernel picks a free one, which getsockname reads back.
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      ::listen(listen_fd_, 16) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] {
    while (!stopping_) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      // accept fails once the destructor has shut down the listening socket, ending the loop.
      if (fd < 0)
        break;
      std::lock_guard lock(mutex_);
      connections_.emplace_back([this, fd] { serve(fd); });
    }
  });
}

HttpStub::~HttpStub() {
  stopping_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  ::close(listen_fd_);
  acceptor_.join();
  std::lock_guard lock(mutex_);
  for (auto& t : connections_)
    t.join();
}

std::string HttpStub::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpStub::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

void HttpStub::serve(int fd) {
  std::string head;
  char buf[4096];
  // Reads until the blank line that ends the headers; any body is ignored, and a client that
  // closes first gets no handler call.
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      ::close(fd);
      return;
    }
    head.append(buf, static_cast<std::size_t>(n));
  }
  // The path is the request line's second token, so GET /a?b HTTP/1.1 gives /a?b.
  const auto start = head.find(' ') + 1;
  const std::string path = head.substr(start, head.find(' ', start) - start);
  {
    std::lock_guard lock(mutex_);
    requested_.push_back(path);
  }
  handler_(fd, path);
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

bool HttpStub::send(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; the loop
    // resends what a partial write left.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void HttpStub::reply(int fd, int status, std::string_view body, const std::string& headers) {
  // headers goes in verbatim before the closing blank line, so each header in it must end with
  // CRLF.
  send(fd, "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n" + headers + "\r\n");
  send(fd, body);
}

}  // namespace quoril::test
