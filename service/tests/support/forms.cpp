/*
 * Builds multipart/form-data bodies by hand and posts them with an optional bearer token. It also
 * makes repeatable filler bytes for uploads.
 */
#include "forms.hpp"

namespace quoril::test {

std::string Form::body() const {
  std::string out;
  auto open = [&](const std::string& disposition) {
    out += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; " + disposition +
           "\r\n";
  };
  // The file part comes before the plain fields, which follow in vector order. An empty file_name
  // drops the file part even when file_bytes is set.
  if (!file_name.empty()) {
    open("name=\"" + file_field + "\"; filename=\"" + file_name + "\"");
    out += "Content-Type: application/octet-stream\r\n\r\n" + file_bytes + "\r\n";
  }
  for (const auto& [name, value] : fields) {
    open("name=\"" + name + "\"");
    out += "\r\n" + value + "\r\n";
  }
  return out + "--" + kBoundary + "--\r\n";
}

std::string Form::content_type() const {
  return std::string("multipart/form-data; boundary=") + kBoundary;
}

HttpReply post_form(std::uint16_t port, const std::string& path, const std::string& token,
                    const Form& form) {
  Headers headers{{"Content-Type", form.content_type()}};
  if (!token.empty()) {
    headers.emplace_back("Authorization", "Bearer " + token);
  }
  return http_request(port, "POST", path, form.body(), headers);
}

std::string some_bytes(std::size_t count, unsigned seed) {
  std::string bytes(count, '\0');
  // The seed is mixed into the start state. Each byte is the top eight bits of the next linear
  // congruential step, so the same seed and count give the same bytes.
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<char>(state >> 24);
  }
  return bytes;
}

}  // namespace quoril::test
