// Raw request bytes through the parser the service uses, then everything its session does
// with the target before a handler runs: splitting off the query, the socket token, the body
// limit, and the mapping of the path onto a file under a root, which must never leave it.
#include <unistd.h>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "http/body_limits.hpp"
#include "http/request_target.hpp"
#include "http/static_files.hpp"

namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;

// A served root with one file, beside a secret the requests must never reach.
struct Roots {
  Roots() {
    std::string pattern = (fs::temp_directory_path() / "quoril-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::abort();
    }
    base = pattern;
    root = base / "root";
    fs::create_directories(root / "assets");
    std::ofstream(root / "assets" / "app.js") << "1";
    std::ofstream(base / "secret.txt") << "2";
    fs::create_directory_symlink(base, root / "up");
    canonical_root = fs::canonical(root);
  }
  ~Roots() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
  fs::path base, root, canonical_root;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Roots roots;
  http::request_parser<http::string_body> parser;
  parser.header_limit(16 * 1024);
  parser.body_limit(1024 * 1024);
  parser.eager(true);
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(data, size), ec);
  if (ec || !parser.is_header_done()) {
    return 0;
  }
  const auto& req = parser.get();
  auto target = quoril::split_target(std::string_view(req.target().data(), req.target().size()));
  (void)quoril::query_value(target.query, "token");
  (void)quoril::body_limit_for(
      std::string_view(req.method_string().data(), req.method_string().size()), target.path,
      1024 * 1024);
  (void)quoril::looks_like_asset(target.path);
  if (auto file = quoril::resolve_static(roots.root, target.path)) {
    auto relative = file->lexically_relative(roots.canonical_root);
    if (relative.empty() || *relative.begin() == "..") {
      std::abort();  // escaped the root
    }
  }
  return 0;
}
