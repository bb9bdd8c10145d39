#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client.hpp"

namespace quoril::test {

// A multipart/form-data body as a browser builds it for FormData.
struct Form {
  std::vector<std::pair<std::string, std::string>> fields;
  std::string file_name;  // empty: no file part
  std::string file_bytes;
  std::string file_field = "file";  // the name of the file part

  static constexpr const char* kBoundary = "----QuorilTestBoundary7MA4YWxkTrZu0gW";
  std::string body() const;
  std::string content_type() const;
};

HttpReply post_form(std::uint16_t port, const std::string& path, const std::string& token,
                    const Form& form);

// Pseudo-random bytes, the same for the same seed.
std::string some_bytes(std::size_t count, unsigned seed = 1);

}  // namespace quoril::test
