/*
 * Turns command-line arguments into a Config, starting from the struct's defaults and the
 * machine's thread count. parse_config walks the arguments once, and each flag takes its value
 * through the value lambda. Helpers handle sizes, proxy networks and the listen address. Flags it
 * does not know go to OutsideServices, whose finish runs after the loop, before its settings are
 * moved in. The result is then checked as a whole, and every error is a std::invalid_argument
 * naming the flag.
 */
#include "config/config.hpp"

#include <limits>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "config/flag_values.hpp"
#include "config/outside_services.hpp"
#include "realtime/redis_link.hpp"
#include "security/password.hpp"
#include "utf8.hpp"

namespace quoril {
namespace {

// Bytes, or a whole number of KiB, MiB, GiB or TiB with the suffix K, M, G or T.
std::int64_t parse_size(const std::string& flag, const std::string& text) {
  // The suffix's position in this string picks the power of 1024: K sits at 0 and gives shift 10,
  // T sits at 3 and gives shift 40.
  constexpr std::string_view kUnits = "KMGT";
  // An empty text has no last character, so it is handed whole to parse_number.
  auto unit = text.empty() ? std::string_view::npos : kUnits.find(text.back());
  auto digits = unit == std::string_view::npos ? text : text.substr(0, text.size() - 1);
  auto number = parse_number<std::int64_t>(flag, digits, 1);
  // For "10G": digits "10", unit 2, shift 30, giving 10 << 30 = 10737418240 bytes. "512" has no
  // unit, so the shift is 0.
  auto shift = unit == std::string_view::npos ? 0 : 10 * (static_cast<int>(unit) + 1);
  // Comparing against the maximum shifted right keeps the left shift from overflowing. With T, the
  // number may be at most 8388607.
  if (number > (std::numeric_limits<std::int64_t>::max() >> shift)) {
    throw std::invalid_argument(flag + ": too large: " + text);
  }
  return number << shift;
}

// One or more CIDRs, comma-separated; the flag may also be repeated.
void add_trusted_proxies(Config& config, const std::string& text) {
  std::string_view rest = text;
  while (true) {
    // With no comma, find returns npos and substr takes the rest, so a single network needs no
    // separator. A trailing comma leaves an empty item, which goes to parse_ip_network like any
    // other.
    auto comma = rest.find(',');
    auto item = rest.substr(0, comma);
    auto network = parse_ip_network(item);
    if (!network) {
      throw std::invalid_argument(
          "--trusted-proxy takes networks such as 10.0.0.0/8 or fd00::/8, got: " +
          std::string(item));
    }
    // Commas and repeated flags both append, so the list holds every network in the order given.
    config.trusted_proxies.push_back(*network);
    if (comma == std::string_view::npos) {
      return;
    }
    // Skips the item and its comma. The loop ends only at an item with no comma after it.
    rest.remove_prefix(comma + 1);
  }
}

void parse_listen(Config& config, const std::string& text) {
  // The last colon splits host from port, so an IPv6 host such as [::1]:9503 keeps its own colons.
  auto colon = text.rfind(':');
  // Text with no colon, or nothing before it, is refused. An empty port after the colon is left to
  // parse_number.
  if (colon == std::string::npos || colon == 0) {
    throw std::invalid_argument("--listen expects HOST:PORT, got: " + text);
  }
  config.host = text.substr(0, colon);
  // Brackets are stripped only when something sits between them: "[::1]" becomes "::1", while "[]"
  // stays as it is.
  if (config.host.size() > 2 && config.host.front() == '[' && config.host.back() == ']') {
    config.host = config.host.substr(1, config.host.size() - 2);
  }
  auto port = parse_number<unsigned>("--listen", text.substr(colon + 1), 0);
  // The port is parsed as unsigned, so the 16-bit range is checked here before the narrowing cast.
  // Usage documents 0 as picking a port, and 0 passes.
  if (port > 65535) {
    throw std::invalid_argument("--listen: port out of range: " + text);
  }
  config.port = static_cast<std::uint16_t>(port);
}

}  // namespace

std::chrono::seconds Config::refresh_window() const {
  // Without an explicit window, the window is a quarter of the lifetime: 7200 s gives 1800 s.
  return token_refresh_window.value_or(token_ttl / 4);
}

std::string Config::database_address() const {
  // An empty database names a SQLite file in the data directory, such as quoril-data/quoril.db by
  // default.
  return database.empty() ? (data_dir / "quoril.db").string() : database;
}

std::string usage() {
  // Text only: nothing here is parsed, so the defaults it names come from Config and parse_config,
  // not from this string.
  return "usage: quoril-service [options]\n"
         "  --listen HOST:PORT          address to serve on (default 127.0.0.1:9503; port 0 picks "
         "one)\n"
         "  --data DIR                  database, keys and files (default ./quoril-data); in\n"
         "                              a deployment of several instances, storage they share\n"
         "  --database ADDRESS          a SQLite file (default DIR/quoril.db) or\n"
         "                              postgresql://USER@HOST:PORT/NAME (password from\n"
         "                              ~/.pgpass or PGPASSFILE, never the command line)\n"
         "  --database-pool N           PostgreSQL connections at most (default 8)\n"
         "  --bus redis://HOST:PORT     share live events and presence with the other\n"
         "                              instances through Redis (password from\n"
         "                              QUORIL_REDIS_PASSWORD)\n"
         "  --trusted-proxy CIDR[,CIDR]  reverse proxies whose X-Forwarded-For names the\n"
         "                              client (repeatable; default none: the TCP peer)\n"
         "  --ui DIR                    built interface to serve for browsers\n"
         "  --emoticons DIR             system emoticon pictures N.gif (default: emoticons/\n"
         "                              beside the executable, drawn by the build)\n"
         "  --public-url URL            address clients use (default http://HOST:PORT)\n"
         "  --seed demo                 create the demo organization once\n"
         "  --seed bench-contacts       create once a user with 5000 friends and a group of 2000\n"
         "                              members, for benchmarks (repeat --seed for several)\n"
         "  --seed bench-organize       create once an organization of 20000 members in 500\n"
         "                              departments, for benchmarks\n"
         "  --demo-password PW          password of the demo accounts (default: generated)\n"
         "  --dev                       development mode: replies carry SMS codes; only on a\n"
         "                              loopback address (default: production)\n"
         "  --token-ttl SECONDS         access token lifetime (default 7200)\n"
         "  --token-refresh-window SECONDS  reissue tokens this close to expiry (default ttl/4)\n"
         "  --session-lifetime SECONDS  sign in again this long after signing in (default "
         "2592000, 30 days)\n"
         "  --password-hash interactive|minimal  hashing cost (minimal only for tests)\n"
         "  --hash-threads N            threads for password hashing (default 2)\n"
         "  --hash-queue N              sign-ins that may wait for them; more are refused "
         "(default 64)\n"
         "  --threads N                 I/O threads, and as many request workers (default: CPU "
         "count)\n"
         "  --http-timeout-ms MS        header and keep-alive idle time-out (default 30000)\n"
         "  --ws-ping-after-ms MS       ping a silent socket after this long (default 30000)\n"
         "  --ws-idle-timeout-ms MS     close a socket silent this long (default 60000)\n"
         "  --ack-retry-ms MS           resend an unacknowledged event after (default 3000)\n"
         "  --ack-retry-max N           resend at most N times (default 3)\n"
         "  --ws-write-timeout-ms MS    close a socket that takes no frame this long (default "
         "15000)\n"
         "  --ws-frame-rate N           frames per second a socket may send (default 50)\n"
         "  --ws-queue-max N            frames waiting for one socket (to be written or\n"
         "                              acknowledged) before it is closed (default 1024)\n"
         "  --max-connections N         open connections at most; more are closed (default "
         "20000)\n"
         "  --user-quota SIZE           what each user may store: files, media, note\n"
         "                              attachments; bytes, or with K, M, G or T (default 10G)\n"
         "  --smtp-url URL              relay for e-mail codes: smtp://HOST:PORT (STARTTLS) or\n"
         "                              smtps://HOST:PORT\n"
         "  --smtp-from ADDRESS         sender of e-mail codes\n"
         "  --smtp-user NAME            relay login; the password from --smtp-password-file\n"
         "                              FILE or the environment variable QUORIL_SMTP_PASSWORD\n"
         "  --livekit-url URL           media server for calls, as clients reach it (ws(s)://)\n"
         "  --livekit-api-key KEY       its API key; the secret from --livekit-secret-file FILE\n"
         "                              or the environment variable QUORIL_LIVEKIT_API_SECRET\n"
         "  --insight-endpoint URL      chat-completion endpoint (http(s)://) that answers the\n"
         "                              conversation insight instead of the built-in extraction\n"
         "  --insight-model NAME        the model it is asked for; its key from\n"
         "                              --insight-key-file FILE or the environment variable\n"
         "                              QUORIL_INSIGHT_API_KEY\n"
         "  --insight-timeout-s S       give up on the endpoint after (default 100)\n"
         "  --insight-threads N         insights worked out at once, on threads of their own;\n"
         "                              more are refused (default 2)\n";
}

Config parse_config(const std::vector<std::string>& args) {
  Config config;
  OutsideServices outside;
  // hardware_concurrency may report 0 when it cannot tell, and max keeps at least one thread. A
  // later --threads overrides this.
  config.threads = std::max(1u, std::thread::hardware_concurrency());
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Consumes the next argument by advancing i, so the loop does not treat it as a flag. A flag
    // given last throws instead of reading past args.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) {
        throw std::invalid_argument(flag + " needs a value");
      }
      return args[++i];
    };
    if (flag == "--listen") {
      parse_listen(config, value());
    } else if (flag == "--data") {
      config.data_dir = value();
    } else if (flag == "--database") {
      config.database = value();
      // An explicit empty value is refused, because an empty database means the default file in
      // database_address.
      if (config.database.empty()) {
        throw std::invalid_argument("--database needs a file or a postgresql:// address");
      }
    } else if (flag == "--database-pool") {
      config.database_pool = parse_number<std::size_t>(flag, value(), 1);
    } else if (flag == "--bus") {
      config.bus = value();
      // The address is only validated here; the text is kept as given.
      if (!parse_redis_address(config.bus)) {
        throw std::invalid_argument("--bus takes a redis://HOST:PORT address, got: " + config.bus);
      }
    } else if (flag == "--trusted-proxy") {
      add_trusted_proxies(config, value());
    } else if (flag == "--ui") {
      config.ui_dir = std::filesystem::path(value());
    } else if (flag == "--emoticons") {
      config.emoticons_dir = std::filesystem::path(value());
    } else if (flag == "--public-url") {
      config.public_url = value();
      // Every trailing slash is removed, so the same URL given with or without one ends up stored
      // alike.
      while (!config.public_url.empty() && config.public_url.back() == '/') {
        config.public_url.pop_back();
      }
    } else if (flag == "--seed") {
      const auto& what = value();
      // Each --seed sets one flag, so several kinds need the flag repeated. An unknown kind is
      // refused.
      if (what == "demo") {
        config.seed_demo = true;
      } else if (what == "bench-contacts") {
        config.seed_bench_contacts = true;
      } else if (what == "bench-organize") {
        config.seed_bench_organize = true;
      } else {
        throw std::invalid_argument("--seed knows 'demo', 'bench-contacts' and 'bench-organize'");
      }
    } else if (flag == "--demo-password") {
      config.demo_password = value();
      // Length is counted in UTF-8 characters, not bytes, against kMinPasswordLength.
      if (utf8_length(*config.demo_password) < kMinPasswordLength) {
        throw std::invalid_argument("--demo-password needs at least 6 characters");
      }
    } else if (flag == "--dev") {
      // Only recorded here. Whether the host allows it is checked after all flags, so the order of
      // --dev and --listen does not matter.
      config.mode = Mode::Development;
    } else if (flag == "--password-hash") {
      const auto& strength = value();
      if (strength == "interactive") {
        config.hash_strength = HashStrength::Interactive;
      } else if (strength == "minimal") {
        config.hash_strength = HashStrength::Minimal;
      } else {
        throw std::invalid_argument("--password-hash is interactive or minimal, got: " + strength);
      }
    } else if (flag == "--token-ttl") {
      config.token_ttl = std::chrono::seconds(parse_number<long>(flag, value(), 1));
    } else if (flag == "--token-refresh-window") {
      // Setting the optional stops refresh_window from deriving it from the token lifetime,
      // whether this flag comes before or after --token-ttl.
      config.token_refresh_window = std::chrono::seconds(parse_number<long>(flag, value(), 0));
    } else if (flag == "--session-lifetime") {
      config.session_lifetime = std::chrono::seconds(parse_number<long>(flag, value(), 1));
    } else if (flag == "--hash-threads") {
      config.hash_threads = parse_number<unsigned>(flag, value(), 1);
    } else if (flag == "--hash-queue") {
      config.hash_queue = parse_number<std::size_t>(flag, value(), 1);
    } else if (flag == "--threads") {
      config.threads = parse_number<unsigned>(flag, value(), 1);
    } else if (flag == "--http-timeout-ms") {
      config.http_timeout = std::chrono::milliseconds(parse_number<long>(flag, value(), 1));
    } else if (flag == "--ws-ping-after-ms") {
      config.ws_ping_after = std::chrono::milliseconds(parse_number<long>(flag, value(), 1));
    } else if (flag == "--ws-idle-timeout-ms") {
      config.ws_idle_timeout = std::chrono::milliseconds(parse_number<long>(flag, value(), 1));
    } else if (flag == "--ack-retry-ms") {
      config.ack_retry = std::chrono::milliseconds(parse_number<long>(flag, value(), 1));
    } else if (flag == "--ack-retry-max") {
      config.ack_retry_max = parse_number<int>(flag, value(), 0);
    } else if (flag == "--ws-write-timeout-ms") {
      config.ws_write_timeout = std::chrono::milliseconds(parse_number<long>(flag, value(), 1));
    } else if (flag == "--ws-frame-rate") {
      config.ws_frame_rate = parse_number<unsigned>(flag, value(), 1);
    } else if (flag == "--ws-queue-max") {
      config.ws_queue_max = parse_number<std::size_t>(flag, value(), 1);
    } else if (flag == "--max-connections") {
      config.max_connections = parse_number<std::size_t>(flag, value(), 1);
    } else if (flag == "--user-quota") {
      // Sizes go through parse_size, so "10G" gives the same value as the default.
      config.user_quota = parse_size(flag, value());
    } else if (flag == "--insight-threads") {
      config.insight_threads = parse_number<unsigned>(flag, value(), 1);
    } else if (!outside.take(flag, value)) {
      throw std::invalid_argument("unknown option: " + flag);
    }
  }
  // finish is called once every flag has been seen, before its three settings are moved into
  // config.
  outside.finish();
  config.smtp = std::move(outside.smtp);
  config.livekit = std::move(outside.livekit);
  config.insight_endpoint = std::move(outside.insight_endpoint);
  // Development mode hands a verification code to whoever asks for one; that must never be
  // reachable from another machine.
  if (config.mode == Mode::Development && !is_loopback_host(config.host)) {
    throw std::invalid_argument(
        "--dev is only allowed on a loopback address (127.0.0.1, ::1 or localhost), because "
        "development mode returns verification codes to any caller; got " +
        config.host);
  }
  // Compares the effective window: an explicit one is checked, and the default quarter never
  // exceeds the lifetime. For example, --token-ttl 600 with --token-refresh-window 900 is refused.
  if (config.refresh_window() > config.token_ttl) {
    throw std::invalid_argument("--token-refresh-window cannot exceed --token-ttl");
  }
  return config;
}

}  // namespace quoril
