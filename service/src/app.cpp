/*
 * Builds the application object. It prepares the data directory, constructs every service-wide
 * part, fills the router, and starts indexing older messages in the background. When a bus address
 * is configured, it also connects to Redis and attaches the bus to the hub. Whether config.bus is
 * empty decides both whether the limits live in memory or in Redis and whether a bus is created.
 */
#include "app.hpp"

#include <sys/stat.h>

#include <chrono>

#include "auth/memory_limits_store.hpp"
#include "auth/redis_limits_store.hpp"

namespace quoril {
namespace {

// Creating the subdirectories also creates data_dir itself, which must exist before the keys are
// loaded from it; the directory is then limited to its owner (mode 0700).
Config prepared(Config config) {
  std::filesystem::create_directories(config.data_dir / "files");
  std::filesystem::create_directories(config.data_dir / "downloads");
  ::chmod(config.data_dir.c_str(), 0700);
  return config;
}

// With a bus, the limits share its Redis under the "quoril:limits:" key prefix and log through the
// app's logger.
std::unique_ptr<LimitsStore> limits_store(const Config& config, Logger& log) {
  if (config.bus.empty()) {
    return std::make_unique<MemoryLimitsStore>();
  }
  return std::make_unique<RedisLimitsStore>(*parse_redis_address(config.bus), "quoril:limits:",
                                            [&log](const std::string& line) { log(line); });
}

}  // namespace

// Members are constructed in their declaration order in app.hpp, not in the order written here.
// That order makes keys exist before tokens, tokens and store before auth, and limits before the
// code stores and the throttle that use it.
App::App(Config cfg, RouteWiring wire_routes)
    : config(prepared(std::move(cfg))),
      keys(ServiceKeys::load_or_create(config.data_dir / "keys")),
      store(config.database_address(), config.database_pool),
      passwords(config.hash_strength),
      hashing(config.hash_threads, config.hash_queue),
      // Never more waiting than running: a job only queues in the moment between one insight
      // answering (its slot free again) and its thread taking the next.
      insights(config.insight_threads, config.insight_threads),
      indexing(1, 1),
      tokens(keys.token_secret(), config.token_ttl, config.refresh_window(),
             config.session_lifetime),
      auth(tokens, store.accounts),
      limits(limits_store(config, log)),
      sms_codes(*limits, "sms"),
      email_codes(*limits, "email"),
      login_throttle(*limits),
      realtime(hub, store.contacts),
      quota(store.storage, config.user_quota),
      http(HttpDispatcher::Parts{
          router, auth, tokens, hashing, log, store.uploads, quota,
          Site(SiteFiles{config.data_dir / "files", config.data_dir / "downloads",
                         config.emoticons_dir, config.ui_dir},
               public_url_, keys.public_pem()),
          &App::now_seconds}) {
  // Routes are wired only once every member exists, and before the bus starts feeding events to
  // the hub.
  wire_routes(router, *this);
  index_earlier_messages();
  if (!config.bus.empty()) {
    RedisBus::Options options;
    options.address = *parse_redis_address(config.bus);
    // Events arriving from the other instances are handed to hub.receive; log lines from the bus
    // go to the app's logger.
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

// One batch per job, each job posting the next: stopping the queue drops the rest, and the
// next start goes on where this one stopped.
void App::index_earlier_messages() {
  constexpr int kBatch = 500;
  // The indexing queue has one thread and one slot, so at most one batch runs at a time.
  indexing.try_post([this] {
    try {
      // index_earlier returning true means there is more to index, so another job is posted
      // instead of looping here.
      if (store.message_search.index_earlier(kBatch)) {
        index_earlier_messages();
      }
    } catch (const std::exception& error) {
      // After an error the chain stops until the next start; nothing is retried in this run.
      log(std::string("search index: earlier messages not indexed: ") + error.what());
    }
  });
}

// Wall-clock seconds since the Unix epoch, the `now` that requests carry.
std::int64_t App::now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace quoril
