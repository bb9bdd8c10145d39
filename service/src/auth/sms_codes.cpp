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

SmsCodes::Day& SmsCodes::day_of(ExpiringMap<Day>& days, const std::string& key, std::int64_t now) {
  if (auto* day = days.find(key, now)) {
    return *day;
  }
  return days.put(key, Day{}, now + kDaySeconds);
}

void SmsCodes::forget_expired(std::int64_t now) {
  codes_.forget_expired(now);
  numbers_.forget_expired(now);
  addresses_.forget_expired(now);
}

std::variant<std::string, SmsCodes::TooSoon, SmsCodes::DailyLimit> SmsCodes::issue(
    const std::string& mobile, const std::string& channel, const std::string& address,
    std::int64_t now) {
  std::lock_guard lock(mutex_);
  forget_expired(now);
  auto key = key_of(mobile, channel);
  if (auto* last = codes_.find(key, now); last && now - last->issued_at < kResendSeconds) {
    return TooSoon{kResendSeconds - (now - last->issued_at)};
  }
  Day& number = day_of(numbers_, mobile, now);
  if (number.codes >= kCodesPerNumberPerDay) {
    return DailyLimit{false};
  }
  Day& from = day_of(addresses_, address, now);
  if (from.codes >= kCodesPerAddressPerDay) {
    return DailyLimit{true};
  }
  ++number.codes;
  ++from.codes;
  auto code = generate_();
  codes_.put(key, Code{code, now, 0}, now + std::max(kValidSeconds, kResendSeconds));
  return code;
}

bool SmsCodes::consume(const std::string& mobile, const std::string& channel,
                       const std::string& code, std::int64_t now,
                       const std::function<bool()>& accept) {
  std::lock_guard lock(mutex_);
  forget_expired(now);
  auto* entry = codes_.find(key_of(mobile, channel), now);
  if (!entry || now - entry->issued_at >= kValidSeconds ||
      entry->wrong_guesses >= kMaxWrongGuesses) {
    return false;
  }
  Day& number = day_of(numbers_, mobile, now);
  if (number.wrong_guesses >= kWrongGuessesPerDay) {
    return false;
  }
  if (entry->code != code || !accept()) {
    ++entry->wrong_guesses;
    ++number.wrong_guesses;
    return false;
  }
  // Keep the entry with a spent code so the resend gap still applies after a successful use.
  entry->code.clear();
  entry->wrong_guesses = kMaxWrongGuesses;
  number.wrong_guesses = 0;
  return true;
}

std::size_t SmsCodes::size() {
  std::lock_guard lock(mutex_);
  return codes_.size() + numbers_.size() + addresses_.size();
}

}  // namespace quoril
