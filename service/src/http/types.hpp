#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quoril {

// Plain request and reply structs, so nothing outside the network layer needs Beast.
struct HttpRequest {
  std::string method;
  std::string path;  // still percent-encoded, without the query
  std::string query;
  std::string body;
  // Routes that take files get the body here instead of in `body`: a temporary file in the
  // data directory, removed once the reply is made (a handler keeps it by moving it away).
  std::optional<std::filesystem::path> body_file;
  std::string content_type;
  std::string range;  // the Range header, for stored files
  std::string authorization;
  std::string origin;
  std::string access_control_request_headers;
  std::string forwarded_for;  // every X-Forwarded-For value, in order, comma-joined
  // The client's IP address: the TCP peer, or behind a trusted proxy the address it names
  // (http/client_address.hpp).
  std::string remote_address;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "application/json; charset=utf-8";
  std::string body;
  std::optional<std::filesystem::path> file;  // sent instead of `body` when set
  std::vector<std::pair<std::string, std::string>> headers;
};

}  // namespace quoril
