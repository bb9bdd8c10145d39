#include "auth/sms_codes.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "security/random.hpp"

namespace quoril {
namespace {

using Lifetime = LimitsStore::Lifetime;
using Put = LimitsStore::Put;

std::string six_digits() {
  char text[8];
  std::snprintf(text, sizeof text, "%06u", static_cast<unsigned>(random_below(1000000)));
  return text;
}

}  // namespace

SmsCodes::SmsCodes(LimitsStore& store, std::string kind, std::function<std::string()> generate)
    : store_(store),
      kind_(std::move(kind)),
      generate_(generate ? std::move(generate) : std::function<std::string()>(six_digits)) {}

std::variant<std::string, SmsCodes::TooSoon, SmsCodes::DailyLimit> SmsCodes::issue(
    const std::string& mobile, const std::string& channel, const std::string& address,
    std::int64_t now, bool make_code) {
  auto code_key = kind_ + ":" + channel + ":" + mobile;
  // The resend gap has an entry of its own: it outlives a code that was used up.
  if (!store_.put(code_key + ":sent", std::to_string(now), kResendSeconds, Put::IfAbsent, now)) {
    auto sent = store_.get(code_key + ":sent", now);
    auto left = sent ? kResendSeconds - (now - std::stoll(*sent)) : 1;
    return TooSoon{std::max<std::int64_t>(left, 1)};
  }
  // Counted first and given back when refused, so that racing requests cannot both pass.
  auto from_key = kind_ + ":address-codes:" + address;
  auto number_key = kind_ + ":number-codes:" + mobile;
  std::optional<DailyLimit> refused;
  if (store_.add(from_key, 1, kDaySeconds, Lifetime::FromFirst, now) > kCodesPerAddressPerDay) {
    refused = DailyLimit{true};
  } else if (store_.add(number_key, 1, kDaySeconds, Lifetime::FromFirst, now) >
             kCodesPerNumberPerDay) {
    store_.add(number_key, -1, kDaySeconds, Lifetime::FromFirst, now);
    refused = DailyLimit{false};
  }
  if (refused) {
    store_.add(from_key, -1, kDaySeconds, Lifetime::FromFirst, now);
    store_.erase(code_key + ":sent", now);
    return *refused;
  }
  // A new code replaces the last one, with a fresh count of guesses.
  store_.erase(code_key + ":guesses", now);
  if (!make_code) {
    store_.erase(code_key, now);
    return std::string();
  }
  auto code = generate_();
  store_.put(code_key, code, kValidSeconds, Put::Replace, now);
  return code;
}

bool SmsCodes::consume(const std::string& mobile, const std::string& channel,
                       const std::string& code, std::int64_t now,
                       const std::function<bool()>& accept) {
  auto code_key = kind_ + ":" + channel + ":" + mobile;
  auto record = store_.get(code_key, now);
  if (!record) {
    return false;
  }
  // Every attempt counts before the comparison, so parallel guesses cannot overrun the limits;
  // the day's count starts over once a code is used.
  if (store_.add(code_key + ":guesses", 1, kValidSeconds, Lifetime::FromFirst, now) >
      kMaxWrongGuesses) {
    return false;
  }
  auto day_key = kind_ + ":wrong-guesses:" + mobile;
  if (store_.add(day_key, 1, kDaySeconds, Lifetime::FromFirst, now) > kWrongGuessesPerDay) {
    return false;
  }
  if (*record != code || !accept()) {
    return false;
  }
  // Of two requests with the right code, the one that removes it wins.
  if (!store_.erase(code_key, now)) {
    return false;
  }
  store_.erase(code_key + ":guesses", now);
  store_.erase(day_key, now);
  return true;
}

}  // namespace quoril
