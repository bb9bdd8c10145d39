#pragma once

#include "api/router.hpp"
#include "auth/sms_codes.hpp"
#include "config.hpp"
#include "log.hpp"
#include "store/accounts.hpp"

namespace quoril {

// What the verification-code endpoint works with.
struct CommonServices {
  AccountStore& accounts;
  SmsCodes& sms_codes;
  Mode mode;
  Logger& log;  // stands in for the SMS gateway outside development mode
};

void register_common_api(Router& router, const CommonServices& services);

}  // namespace quoril
