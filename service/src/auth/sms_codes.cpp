#include "auth/sms_codes.hpp"

#include <cstdio>

#include "security/random.hpp"

namespace quoril {
namespace {

std::string six_digits() {
  char text[8];
  std::snprintf(text, sizeof text, "%06u", static_cast<unsigned>(random_below(1000000)));
  return text;
}

std::string key_of(const std::string& mobile, const std::string& channel) {
  return channel + "\n" + mobile;
}

}  // namespace

SmsCodes::SmsCodes(std::function<std::string()> generate)
    : generate_(generate ? std::move(generate) : std::function<std::string()>(six_digits)) {}

void SmsCodes::forget_stale(std::int64_t now) {
  std::erase_if(entries_, [now](const auto& item) {
    return now - item.second.issued_at >= std::max(kValidSeconds, kResendSeconds);
  });
}

std::variant<std::string, SmsCodes::TooSoon> SmsCodes::issue(const std::string& mobile,
                                                             const std::string& channel,
                                                             std::int64_t now) {
  std::lock_guard lock(mutex_);
  forget_stale(now);
  auto key = key_of(mobile, channel);
  if (auto it = entries_.find(key);
      it != entries_.end() && now - it->second.issued_at < kResendSeconds) {
    return TooSoon{kResendSeconds - (now - it->second.issued_at)};
  }
  auto code = generate_();
  entries_[key] = Entry{code, now, 0};
  return code;
}

bool SmsCodes::consume(const std::string& mobile, const std::string& channel,
                       const std::string& code, std::int64_t now) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key_of(mobile, channel));
  if (it == entries_.end()) {
    return false;
  }
  Entry& entry = it->second;
  if (now - entry.issued_at >= kValidSeconds || entry.wrong_guesses >= kMaxWrongGuesses) {
    return false;
  }
  if (entry.code != code) {
    ++entry.wrong_guesses;
    return false;
  }
  // Keep the entry with a spent code so the resend gap still applies after a successful use.
  entry.code.clear();
  entry.wrong_guesses = kMaxWrongGuesses;
  return true;
}

}  // namespace quoril
