/*
 * Works at the byte level on plain loopback TCP sockets. It sends exact bytes, polls with
 * time-outs, performs a hand-written WebSocket upgrade, floods until the service drops the socket,
 * and sends only an upload's headers. Everything rests on receive. An empty string means nothing
 * arrived in time, and nullopt means the peer closed or the read failed; closed_within, upgrade
 * and answer_to_upload_header tell these apart.
 */
#include "raw_socket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace quoril::test {
namespace {

using Clock = std::chrono::steady_clock;

bool wait_for(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd entry{fd, events, 0};
  // A time-out (0) and a poll error (-1) both give false.
  return ::poll(&entry, 1, static_cast<int>(timeout.count())) > 0;
}

}  // namespace

RawConnection::RawConnection(std::uint16_t port, int receive_buffer) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) {
    throw std::runtime_error("socket failed");
  }
  // The size is set before connecting. Zero or less keeps the system default.
  if (receive_buffer > 0) {
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    throw std::runtime_error("connect failed");
  }
}

RawConnection::~RawConnection() {
  ::close(fd_);
}

void RawConnection::send_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, so the loop sends the rest. MSG_NOSIGNAL turns a
    // closed peer into an error instead of SIGPIPE.
    auto sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      throw std::runtime_error("send failed");
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

std::optional<std::string> RawConnection::receive(std::chrono::milliseconds timeout,
                                                  std::size_t at_most) {
  if (!wait_for(fd_, POLLIN, timeout)) {
    return std::string();
  }
  std::string data(at_most, '\0');
  auto got = ::recv(fd_, data.data(), data.size(), 0);
  if (got <= 0) {
    return std::nullopt;
  }
  data.resize(static_cast<std::size_t>(got));
  return data;
}

bool RawConnection::closed_within(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Data that arrives is read and thrown away. Only a close or a read error ends the wait early.
    if (!receive(left)) {
      return true;
    }
  }
  return false;
}

int RawConnection::upgrade(const std::string& target) {
  send_all("GET " + target +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
           "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
  std::string reply;
  while (reply.find("\r\n\r\n") == std::string::npos) {
    auto part = receive(std::chrono::seconds(5), 1);  // byte by byte: frames may follow
    if (!part || part->empty()) {
      return 0;
    }
    reply += *part;
  }
  // The status is the three characters after the first space, so "HTTP/1.1 101 Switching
  // Protocols" gives 101.
  return std::stoi(reply.substr(reply.find(' ') + 1, 3));
}

bool RawConnection::dropped_while_flooding(const std::string& frame,
                                           std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  std::string_view pending;
  // The frame is sent over and over. A partial send leaves the rest in pending, so a new copy
  // starts only after the previous one is fully out. The 20 ms poll keeps the deadline checked.
  while (Clock::now() < deadline) {
    if (pending.empty()) {
      pending = frame;
    }
    if (!wait_for(fd_, POLLOUT, std::chrono::milliseconds(20))) {
      continue;
    }
    auto sent = ::send(fd_, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        continue;
      }
      return true;  // EPIPE or ECONNRESET: the service closed it
    }
    pending.remove_prefix(static_cast<std::size_t>(sent));
  }
  return false;
}

std::string RawConnection::text_frame(std::string_view text) {
  // The frame is 0x81, then the mask bit with the length in seven bits, then four mask bytes.
  // Lengths of 126 or more need an extended length field, so they are refused.
  if (text.size() >= 126) {
    throw std::invalid_argument("text_frame takes short texts only");
  }
  // Masking key zero: the payload stays readable and the frame is still a valid masked one.
  std::string frame{'\x81', static_cast<char>(0x80 | text.size()), 0, 0, 0, 0};
  frame += text;
  return frame;
}

int HeaderOnlyAnswer::status() const {
  // "HTTP/1.1 " is nine characters, so the status sits at 9 through 11.
  return reply.size() > 12 ? std::stoi(reply.substr(9, 3)) : 0;
}

HeaderOnlyAnswer answer_to_upload_header(std::uint16_t port, const std::filesystem::path& data_dir,
                                         const std::string& target,
                                         const std::string& authorization, std::uint64_t declared) {
  RawConnection connection(port);
  std::string header = "POST " + target +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                       "Content-Type: multipart/form-data; boundary=x\r\n"
                       "Content-Length: " +
                       std::to_string(declared) + "\r\n";
  if (!authorization.empty()) {
    header += "Authorization: " + authorization + "\r\n";
  }
  connection.send_all(header + "\r\n");
  HeaderOnlyAnswer answer;
  // Nothing for this long means the service is waiting for the body.
  while (auto part = connection.receive(std::chrono::seconds(10))) {
    if (part->empty()) {
      break;
    }
    answer.reply += *part;
  }
  // With a zero time-out, receive gives nullopt only after a close. An empty string or leftover
  // data counts as still open.
  answer.closed = !connection.receive(std::chrono::milliseconds(0));
  auto tmp = data_dir / "tmp";
  // Nothing was stored when the tmp folder is missing or empty.
  answer.stored_nothing = !std::filesystem::exists(tmp) || std::filesystem::is_empty(tmp);
  return answer;
}

}  // namespace quoril::test
