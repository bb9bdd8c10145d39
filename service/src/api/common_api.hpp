#pragma once

#include <memory>

#include "auth/sms_codes.hpp"
#include "config/config.hpp"
#include "http/router.hpp"
#include "log.hpp"
#include "mail/smtp_mailer.hpp"
#include "store/accounts.hpp"

namespace quoril {

// What the verification-code endpoints work with.
struct CommonServices {
  AccountStore& accounts;
  SmsCodes& sms_codes;
  Mode mode;
  Logger& log;  // stands in for the SMS gateway outside development mode
  SmsCodes& email_codes;
  std::shared_ptr<const SmtpMailer> mailer;  // none when no relay is configured
};

void register_common_api(Router& router, const CommonServices& services);

}  // namespace quoril
