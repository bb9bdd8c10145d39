#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app.hpp"
#include "http/router.hpp"

namespace quoril::fuzz {

// The whole service without its network: SQLite in a temporary directory, development mode,
// the demo organisation seeded. Fuzz targets call its API handlers directly.
class SeededApp {
 public:
  SeededApp();
  ~SeededApp();
  SeededApp(const SeededApp&) = delete;
  SeededApp& operator=(const SeededApp&) = delete;

  App& app() { return *app_; }
  const std::filesystem::path& dir() const { return dir_; }
  // Demo user n (1…5).
  std::int64_t demo_uid(int n);

 private:
  std::filesystem::path dir_;
  std::unique_ptr<App> app_;
};

// Calls the handler of `path` as `uid` with `body` (and `upload` for the upload routes). A
// refusal (ApiError) is a fine answer to bad input; anything else escaping a handler would
// reach the client as an internal error, so the target aborts with the route and the reason.
// The answer, or null when refused.
nlohmann::json answer_or_refusal(const Route& route, const std::string& path, std::int64_t uid,
                                 const nlohmann::json& body, const UploadedBody* upload = nullptr);

}  // namespace quoril::fuzz
