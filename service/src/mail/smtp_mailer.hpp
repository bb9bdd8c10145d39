#pragma once

#include <optional>
#include <string>

namespace quoril {

// The operator's SMTP relay for e-mail verification codes. The password comes from a file or
// the environment, never the command line (where any local user could read it).
struct SmtpSettings {
  std::string url;  // smtp://host:port (STARTTLS) or smtps://host:port
  std::string from;
  std::string user;
  std::string password;
};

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
