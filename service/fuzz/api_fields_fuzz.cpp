// Request bodies through the API's field readers: each must return a value or refuse with
// ApiError, whatever the JSON holds (wrong types, odd numbers, passwords that do not decrypt).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "api_error.hpp"
#include "http/fields.hpp"

namespace {

namespace fs = std::filesystem;

struct Keys {
  Keys() {
    std::string pattern = (fs::temp_directory_path() / "quoril-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::abort();
    }
    dir = pattern;
    keys.emplace(quoril::ServiceKeys::load_or_create(dir));
  }
  ~Keys() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
  std::optional<quoril::ServiceKeys> keys;
};

template <typename Read>
void refused_or_read(Read read) {
  try {
    read();
  } catch (const quoril::ApiError& error) {
    if (error.status != 400) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Keys keys;
  auto body = nlohmann::json::parse(data, data + size, nullptr, false);
  if (!body.is_object()) {
    return 0;
  }
  refused_or_read([&] { (void)quoril::require_string(body, "nickname"); });
  refused_or_read([&] {
    if (!quoril::is_mobile(quoril::require_mobile(body))) {
      std::abort();  // accepted a number the rules refuse
    }
  });
  refused_or_read([&] { (void)quoril::require_encrypted(body); });
  refused_or_read([&] {
    // At least six characters, so never fewer than six bytes.
    if (quoril::decrypt_new_password(*keys.keys, quoril::require_encrypted(body)).size() < 6) {
      std::abort();
    }
  });
  return 0;
}
