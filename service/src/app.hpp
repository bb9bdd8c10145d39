#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "auth/authenticator.hpp"
#include "auth/login_throttle.hpp"
#include "auth/sms_codes.hpp"
#include "config/config.hpp"
#include "files/storage_quota.hpp"
#include "http/dispatch.hpp"
#include "http/router.hpp"
#include "job_queue.hpp"
#include "log.hpp"
#include "realtime/dispatcher.hpp"
#include "realtime/hub.hpp"
#include "realtime/redis_bus.hpp"
#include "security/keys.hpp"
#include "security/password.hpp"
#include "security/tokens.hpp"
#include "store/store.hpp"
#include "talk/send_kinds.hpp"

namespace quoril {

// The application object: owns every service-wide part; the network layer holds a reference.
// API handlers never see it: each area gets the few services it uses (api/routes.cpp).
class App {
 public:
  // Fills the router with the API's routes once every part stands, handing each area the parts
  // it uses: register_api_routes (api/routes.hpp) in the service.
  using RouteWiring = void (*)(Router&, App&);

  App(Config config, RouteWiring wire_routes);

  // Called once the listening port is known, before any request is served.
  void set_bound_address(const std::string& host, std::uint16_t port);
  const std::string& public_url() const { return public_url_; }

  static std::int64_t now_seconds();

  Config config;
  Logger log;
  ServiceKeys keys;
  Store store;
  PasswordHasher passwords;
  // Password hashing is deliberately slow and memory-hungry: sign-ins wait here.
  JobQueue hashing;
  // The conversation insight reads and ranks a lot of text or waits on a remote model; at
  // most config.insight_threads run at once (api/insight_api.cpp), here.
  JobQueue insights;
  // Messages stored before search existed are indexed here, one short transaction at a time,
  // while the service already serves.
  JobQueue indexing;
  TokenService tokens;
  Authenticator auth;
  // Codes and throttles: in memory when alone, in the bus's Redis when there are several.
  std::unique_ptr<LimitsStore> limits;
  SmsCodes sms_codes;
  SmsCodes email_codes;  // the same rules, keyed by address
  LoginThrottle login_throttle;
  Hub hub;
  std::unique_ptr<RedisBus> bus;  // the other instances of a deployment; none when alone
  RealtimeDispatcher realtime;
  StorageQuota quota;    // each user's, for the upload routes and the check before a body
  SendKinds send_kinds;  // filled by the API areas in api/routes.cpp
  Router router;
  HttpDispatcher http;

 private:
  void index_earlier_messages();

  std::string public_url_;
};

}  // namespace quoril
