#include "app.hpp"

#include <sys/stat.h>

#include <chrono>

#include "api/routes.hpp"

namespace quoril {
namespace {

Config prepared(Config config) {
  std::filesystem::create_directories(config.data_dir / "files");
  std::filesystem::create_directories(config.data_dir / "downloads");
  ::chmod(config.data_dir.c_str(), 0700);
  return config;
}

}  // namespace

App::App(Config cfg)
    : config(prepared(std::move(cfg))),
      keys(ServiceKeys::load_or_create(config.data_dir / "keys")),
      store(config.database_address(), config.database_pool),
      passwords(config.hash_strength),
      hashing(config.hash_threads, config.hash_queue),
      tokens(keys.token_secret(), config.token_ttl, config.refresh_window(),
             config.session_lifetime),
      auth(tokens, store.accounts),
      realtime(hub, store.contacts),
      http(*this) {
  register_api_routes(router, *this);
  if (!config.bus.empty()) {
    RedisBus::Options options;
    options.address = *parse_redis_address(config.bus);
    bus = std::make_unique<RedisBus>(
        std::move(options), [this](const BusEvent& event) { hub.receive(event); },
        [this](const std::string& line) { log(line); });
    hub.attach(bus.get());
    log("sharing events through " + config.bus + " as instance " + bus->instance());
  }
}

void App::set_bound_address(const std::string& host, std::uint16_t port) {
  if (!config.public_url.empty()) {
    public_url_ = config.public_url;
    return;
  }
  auto shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  public_url_ = "http://" + shown + ":" + std::to_string(port);
}

std::int64_t App::now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace quoril
