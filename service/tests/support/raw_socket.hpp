#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quoril::test {

// A plain TCP connection to the service on loopback for clients that misbehave: ones that
// read slowly or not at all, or only hold a connection open.
class RawConnection {
 public:
  // `receive_buffer` > 0 shrinks this side's kernel receive buffer (before connecting), so the
  // service's writes block soon once this side stops reading.
  explicit RawConnection(std::uint16_t port, int receive_buffer = 0);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  void send_all(std::string_view bytes);
  // Whatever arrives within `timeout` (empty if nothing did); nothing once the service closed.
  std::optional<std::string> receive(std::chrono::milliseconds timeout,
                                     std::size_t at_most = 65536);
  // True once the service has closed the connection, waiting at most `timeout`.
  bool closed_within(std::chrono::milliseconds timeout);

  // Opens a socket on this connection; the status line's code (101 when accepted).
  int upgrade(const std::string& target);
  // Sends `frame` (see text_frame) again and again without reading anything; true once the
  // service dropped the connection, false if it still took frames after `timeout`.
  bool dropped_while_flooding(const std::string& frame, std::chrono::milliseconds timeout);

  // One client text frame (masked, as clients must send them).
  static std::string text_frame(std::string_view text);

 private:
  int fd_ = -1;
};

// The service's answer to the header of an upload whose body never comes.
struct HeaderOnlyAnswer {
  std::string reply;  // everything it sent until it closed, or until it fell silent
  bool closed = false;
  bool stored_nothing = false;  // DATA/tmp was empty while the connection was open
  int status() const;
};

// POSTs only the header of a multipart upload to `target`, declaring `declared` bytes of body,
// with `authorization` as the Authorization header unless it is empty.
HeaderOnlyAnswer answer_to_upload_header(std::uint16_t port, const std::filesystem::path& data_dir,
                                         const std::string& target,
                                         const std::string& authorization, std::uint64_t declared);

}  // namespace quoril::test
