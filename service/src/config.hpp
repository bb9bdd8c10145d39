#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "http/client_address.hpp"

namespace quoril {

enum class Mode { Development, Production };
enum class HashStrength { Interactive, Minimal };

// The operator's SMTP relay for e-mail verification codes. The password comes from a file or
// the environment, never the command line (where any local user could read it).
struct SmtpSettings {
  std::string url;  // smtp://host:port (STARTTLS) or smtps://host:port
  std::string from;
  std::string user;
  std::string password;
};

// The media server a deployer runs for calls. The secret comes from a file or the environment,
// never the command line, and is never printed.
struct LiveKitSettings {
  std::string url;  // what clients connect to: ws(s)://host:port, or http(s)://
  std::string api_key;
  std::string api_secret;
};

// A chat-completion endpoint a deployer runs, which then answers the conversation insight in
// place of the service's own extraction. The key comes from a file or the environment, never
// the command line, and is never printed.
struct InsightEndpointSettings {
  std::string url;  // http(s)://host[:port]/path, taking {"model", "messages"}
  std::string model;
  std::string api_key;  // sent as a bearer token; may be empty for an endpoint without one
  // Below the clients' own 120 s, so they get the service's answer rather than their time-out.
  std::chrono::seconds timeout{100};
};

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

// 127.0.0.0/8, ::1 (also IPv4-mapped) and "localhost": addresses only this machine can reach.
bool is_loopback_host(const std::string& host);

}  // namespace quoril
