#pragma once

#include <functional>
#include <optional>
#include <string>

#include "mail/smtp_mailer.hpp"
#include "rtc/livekit_token.hpp"
#include "talk/insight_endpoint.hpp"

namespace quoril {

// The services a deployer may plug in: an SMTP relay for e-mail codes, a media server for
// calls, a chat-completion endpoint for the conversation insight. Each is asked for by its
// flags; its secret comes from a file or the environment, never the command line.
class OutsideServices {
 public:
  // Takes `flag` when it is one of theirs, reading its value through `value`; false otherwise.
  bool take(const std::string& flag, const std::function<const std::string&()>& value);
  // Once every flag is read: completes the secrets from the environment (QUORIL_SMTP_PASSWORD,
  // QUORIL_LIVEKIT_API_SECRET, QUORIL_INSIGHT_API_KEY) where no file gave them, and checks each
  // service asked for. Throws std::invalid_argument naming the flag to mend.
  void finish();

  std::optional<SmtpSettings> smtp;
  std::optional<LiveKitSettings> livekit;
  std::optional<InsightEndpointSettings> insight_endpoint;

 private:
  bool smtp_password_from_file_ = false;
  bool insight_key_from_file_ = false;
};

}  // namespace quoril
