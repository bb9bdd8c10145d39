#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "http/client_address.hpp"
#include "mail/smtp_mailer.hpp"
#include "rtc/livekit_token.hpp"
#include "security/password.hpp"
#include "talk/insight_endpoint.hpp"

namespace quoril {

enum class Mode { Development, Production };

// Every knob of the service; defaults are the production values, tests shorten the timers.
struct Config {
  std::string host = "127.0.0.1";
  std::uint16_t port = 9503;
  std::filesystem::path data_dir = "quoril-data";
  // A SQLite file or a postgresql:// address; empty: quoril.db in the data directory.
  std::string database;
  std::size_t database_pool = 8;  // PostgreSQL connections at most
  std::string bus;                // redis://HOST:PORT carrying events between instances
  // Reverse proxies whose X-Forwarded-For names the client; none: the TCP peer is the client.
  std::vector<IpNetwork> trusted_proxies;
  std::optional<std::filesystem::path> ui_dir;
  // The system emoticon pictures (N.gif); empty: emoticons/ beside the executable, where the
  // build draws them.
  std::filesystem::path emoticons_dir;
  std::string public_url;  // empty: derived from the bound address
  bool seed_demo = false;
  bool seed_bench_contacts = false;  // a user with thousands of friends, for benchmarks
  bool seed_bench_organize = false;  // an organization of 20000 members, for benchmarks
  std::optional<std::string> demo_password;
  Mode mode = Mode::Production;  // development only when asked for, and only on loopback
  HashStrength hash_strength = HashStrength::Interactive;
  unsigned threads = 2;
  unsigned hash_threads = 2;     // password hashing, apart from the request workers
  std::size_t hash_queue = 64;   // sign-ins waiting for a hashing thread; more get 503
  unsigned insight_threads = 2;  // conversation insights at once, apart from the workers

  std::chrono::seconds token_ttl{7200};
  std::optional<std::chrono::seconds> token_refresh_window;  // default: the last quarter
  std::chrono::seconds session_lifetime{30 * 24 * 3600};     // refreshes never reach past it

  std::size_t max_json_body = 1024 * 1024;
  std::chrono::milliseconds http_timeout{30000};
  std::chrono::milliseconds ws_ping_after{30000};
  std::chrono::milliseconds ws_idle_timeout{60000};
  std::chrono::milliseconds ack_retry{3000};
  int ack_retry_max = 3;
  std::size_t ws_queue_max = 1024;
  std::chrono::milliseconds ws_write_timeout{15000};  // one frame, and the closing handshake
  unsigned ws_frame_rate = 50;                        // per second; bursts of four times that
  std::size_t max_connections = 20000;
  // Bytes each user may store: media, note attachments and file uploads.
  std::int64_t user_quota = std::int64_t{10} << 30;
  std::optional<SmtpSettings> smtp;        // none: e-mail codes only in development mode
  std::optional<LiveKitSettings> livekit;  // none: calls are refused as not set up
  // none: the service works out the conversation insight itself
  std::optional<InsightEndpointSettings> insight_endpoint;

  std::chrono::seconds refresh_window() const;
  std::string database_address() const;
};

// Parses the command line (without the program name); reads QUORIL_SMTP_PASSWORD when no
// --smtp-password-file is given, QUORIL_LIVEKIT_API_SECRET when no --livekit-secret-file is and
// QUORIL_INSIGHT_API_KEY when no --insight-key-file is;
// throws std::invalid_argument with a message meant for the person who typed it.
Config parse_config(const std::vector<std::string>& args);

std::string usage();

}  // namespace quoril
