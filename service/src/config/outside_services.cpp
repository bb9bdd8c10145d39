/*
 * Collects the flags of the three optional outside services into their settings, then checks each
 * service that some flag started. take is called once per command-line flag and claims only its
 * own, creating a service's settings on the first flag that names it. Secret files are read at
 * that moment. finish must run after every flag, because the environment fallbacks and the checks
 * depend on which flags were seen; the two private booleans record whether a file already supplied
 * the SMTP password or the insight key.
 */
#include "config/outside_services.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "config/flag_values.hpp"

namespace quoril {
namespace {

// The settings of a service, begun by the first of its flags.
template <typename Settings>
Settings& begun(std::optional<Settings>& settings) {
  // Whichever flag of a service comes first creates its default settings, and later flags fill the
  // same object, so the order of flags does not matter.
  if (!settings) {
    settings.emplace();
  }
  return *settings;
}

std::string read_secret_file(const std::string& flag, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::invalid_argument(flag + ": cannot read " + path);
  }
  std::stringstream text;
  text << in.rdbuf();
  auto secret = text.str();
  // Trailing line endings are dropped, so a file holding "abc\r\n" yields "abc"; other whitespace
  // is kept.
  while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) {
    secret.pop_back();
  }
  return secret;
}

void finish_smtp(SmtpSettings& smtp, bool password_from_file) {
  if (!smtp.url.starts_with("smtp://") && !smtp.url.starts_with("smtps://")) {
    throw std::invalid_argument("--smtp-url must start with smtp:// or smtps://");
  }
  if (smtp.from.empty()) {
    throw std::invalid_argument("--smtp-url needs --smtp-from, the sender address");
  }
  // The environment is read only when no password file was given, and an unset variable leaves the
  // password as it was.
  if (!password_from_file) {
    if (const char* env = std::getenv("QUORIL_SMTP_PASSWORD")) {
      smtp.password = env;
    }
  }
}

// LiveKit refuses API secrets shorter than this.
constexpr std::size_t kMinLiveKitSecret = 32;

void finish_livekit(LiveKitSettings& livekit) {
  // The test here is on the secret itself rather than on a flag, so an empty secret file also
  // falls back to the environment; the length check below runs after this fallback.
  if (livekit.api_secret.empty()) {
    if (const char* env = std::getenv("QUORIL_LIVEKIT_API_SECRET")) {
      livekit.api_secret = env;
    }
  }
  const auto& url = livekit.url;
  if (!url.starts_with("ws://") && !url.starts_with("wss://") && !url.starts_with("http://") &&
      !url.starts_with("https://")) {
    throw std::invalid_argument("--livekit-url must start with ws://, wss://, http:// or https://");
  }
  if (livekit.api_key.empty()) {
    throw std::invalid_argument("--livekit-url needs --livekit-api-key");
  }
  if (livekit.api_secret.size() < kMinLiveKitSecret) {
    throw std::invalid_argument(
        "--livekit-url needs the API secret (at least 32 characters) from --livekit-secret-file "
        "FILE or the environment variable QUORIL_LIVEKIT_API_SECRET");
  }
}

void finish_insight(InsightEndpointSettings& insight, bool key_from_file) {
  if (!insight.url.starts_with("http://") && !insight.url.starts_with("https://")) {
    throw std::invalid_argument("--insight-endpoint must start with http:// or https://");
  }
  if (insight.model.empty()) {
    throw std::invalid_argument("--insight-endpoint needs --insight-model, the model to ask");
  }
  if (!key_from_file) {
    if (const char* env = std::getenv("QUORIL_INSIGHT_API_KEY")) {
      insight.api_key = env;
    }
  }
}

}  // namespace

bool OutsideServices::take(const std::string& flag,
                           const std::function<const std::string&()>& value) {
  // value is invoked only inside a matching branch, so a flag that is not claimed reads nothing
  // through it.
  if (flag == "--smtp-url") {
    begun(smtp).url = value();
  } else if (flag == "--smtp-from") {
    begun(smtp).from = value();
  } else if (flag == "--smtp-user") {
    begun(smtp).user = value();
  } else if (flag == "--smtp-password-file") {
    begun(smtp).password = read_secret_file(flag, value());
    smtp_password_from_file_ = true;
  } else if (flag == "--livekit-url") {
    begun(livekit).url = value();
  } else if (flag == "--livekit-api-key") {
    begun(livekit).api_key = value();
  } else if (flag == "--livekit-secret-file") {
    begun(livekit).api_secret = read_secret_file(flag, value());
  } else if (flag == "--insight-endpoint") {
    begun(insight_endpoint).url = value();
  } else if (flag == "--insight-model") {
    begun(insight_endpoint).model = value();
  } else if (flag == "--insight-key-file") {
    begun(insight_endpoint).api_key = read_secret_file(flag, value());
    insight_key_from_file_ = true;
  } else if (flag == "--insight-timeout-s") {
    // The whole value must be a number of at least 1, so both "0" and "30s" throw.
    begun(insight_endpoint).timeout = std::chrono::seconds(parse_number<long>(flag, value(), 1));
  } else {
    return false;
  }
  return true;
}

void OutsideServices::finish() {
  // Only services started by some flag are checked, so giving --smtp-user alone still demands
  // --smtp-url and --smtp-from.
  if (smtp) {
    finish_smtp(*smtp, smtp_password_from_file_);
  }
  if (livekit) {
    finish_livekit(*livekit);
  }
  if (insight_endpoint) {
    finish_insight(*insight_endpoint, insight_key_from_file_);
  }
}

}  // namespace quoril
