#pragma once

#include <optional>
#include <string>

#include "config.hpp"

namespace quoril {

// Sends plain-text mail through the operator's SMTP relay with libcurl. Credentials travel only
// inside TLS (smtps://, or STARTTLS required on smtp://), except to a relay on this machine.
class SmtpMailer {
 public:
  explicit SmtpMailer(SmtpSettings settings);

  // Nothing on success; else what went wrong, for the operator's log (never the password).
  std::optional<std::string> send(const std::string& to, const std::string& subject,
                                  const std::string& text) const;

 private:
  SmtpSettings settings_;
  bool require_tls_;
};

// The message as it goes on the wire: headers (the subject encoded for UTF-8) and the text.
std::string mail_message(const std::string& from, const std::string& to, const std::string& subject,
                         const std::string& text);

}  // namespace quoril
