/*
 * Builds one development-mode App in a fresh temporary directory, with the demo accounts seeded,
 * for the fuzz targets to share. demo_uid finds a demo user's id by mobile number.
 * answer_or_refusal runs one route's handler, turns ApiError into null and aborts on any other
 * exception so the fuzzer records it. The destructor resets the app before deleting the directory
 * that holds its data.
 */
#include "seeded_app.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "api/routes.hpp"
#include "api_error.hpp"
#include "seed/demo.hpp"

namespace quoril::fuzz {

namespace fs = std::filesystem;

SeededApp::SeededApp() {
  std::string pattern = (fs::temp_directory_path() / "quoril-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::abort();
  }
  dir_ = pattern;
  Config config;
  config.data_dir = dir_;
  config.mode = Mode::Development;
  config.hash_strength = HashStrength::Minimal;
  config.demo_password = "fuzz-pass-1";
  config.seed_demo = true;
  app_ = std::make_unique<App>(std::move(config), register_api_routes);
  app_->set_bound_address("127.0.0.1", 9503);
  seed_demo(*app_);
}

SeededApp::~SeededApp() {
  app_.reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::int64_t SeededApp::demo_uid(int n) {
  // Demo accounts are looked up by the mobile 1380000000 followed by n; a missing one aborts the
  // run.
  auto user = app_->store.accounts.user_by_mobile("1380000000" + std::to_string(n));
  if (!user) {
    std::abort();
  }
  return user->id;
}

nlohmann::json answer_or_refusal(const Route& route, const std::string& path, std::int64_t uid,
                                 const nlohmann::json& body, const UploadedBody* upload) {
  static const std::string address = "127.0.0.1";
  try {
    ApiCall call{uid, App::now_seconds(), body, address, upload};
    // A slow route's remainder runs here at once, in place of its runner's thread.
    return route.handler ? route.handler(call) : route.slow(call)();
  } catch (const ApiError&) {
    return nullptr;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s answered an internal error: %s\n", path.c_str(), error.what());
    std::abort();
  }
}

}  // namespace quoril::fuzz
