/*
 * Builds and sends plain-text mail through an SMTP relay with libcurl. mail_message assembles RFC
 * 2822 headers and a base64 body with CRLF line ends; SmtpMailer decides once, from the relay's
 * host, whether TLS is required, and send hands the message to libcurl through a read callback
 * that copies it out piece by piece. Each send uses a fresh curl handle, so calls from several
 * threads share no connection state.
 */
#include "mail/smtp_mailer.hpp"

#include <curl/curl.h>
#include <sodium.h>

#include <cstring>
#include <ctime>
#include <memory>

#include "http/client_address.hpp"

namespace quoril {
namespace {

// The encoded length libsodium reports includes a terminating NUL, which is dropped below.
std::string base64(const std::string& raw) {
  std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                    raw.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

// Current time in UTC, formatted for the Date header; gmtime_r is the thread-safe POSIX form.
std::string rfc2822_date() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return text;
}

// The host part of an smtp:// or smtps:// address.
std::string host_of(const std::string& url) {
  auto start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  auto at = url.find('@', start);
  if (at != std::string::npos && at < url.find('/', start)) {
    start = at + 1;
  }
  if (start < url.size() && url[start] == '[') {
    return url.substr(start + 1, url.find(']', start) - start - 1);
  }
  return url.substr(start, url.find_first_of(":/", start) - start);
}

// Refers to the message rather than copying it, so the message must outlive curl_easy_perform.
struct Reader {
  const std::string& data;
  std::size_t offset = 0;
};

// Copies at most what libcurl's buffer holds; returning 0 once the offset reaches the end tells
// libcurl the message is complete.
std::size_t read_message(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* reader = static_cast<Reader*>(user);
  std::size_t n = std::min(size * count, reader->data.size() - reader->offset);
  std::memcpy(buffer, reader->data.data() + reader->offset, n);
  reader->offset += n;
  return n;
}

}  // namespace

std::string mail_message(const std::string& from, const std::string& to, const std::string& subject,
                         const std::string& text) {
  std::string body;
  // A bare "\n" becomes "\r\n" before the body is base64-encoded.
  for (char c : text) {  // SMTP wants CRLF line ends
    if (c == '\n') {
      body += '\r';
    }
    body += c;
  }
  // The subject goes as a UTF-8 encoded word, so non-ASCII subjects survive headers that must be
  // ASCII.
  return "Date: " + rfc2822_date() + "\r\nFrom: " + from + "\r\nTo: " + to +
         "\r\nSubject: =?UTF-8?B?" + base64(subject) +
         "?=\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" +
         base64(body) + "\r\n";
}

// require_tls_ reads settings_.url, not the moved-from argument; this works because settings_ is
// declared, and so initialized, first.
SmtpMailer::SmtpMailer(SmtpSettings settings)
    : settings_(std::move(settings)), require_tls_(!is_loopback_host(host_of(settings_.url))) {
  // Made once at start-up, before requests run on several threads.
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

std::optional<std::string> SmtpMailer::send(const std::string& to, const std::string& subject,
                                            const std::string& text) const {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    return "curl_easy_init failed";
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(
      curl_slist_append(nullptr, ("<" + to + ">").c_str()), curl_slist_free_all);
  auto message = mail_message(settings_.from, to, subject, text);
  Reader reader{message};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, settings_.url.c_str());
  // Only SMTP schemes are allowed, so a configured URL of another scheme fails instead of being
  // fetched.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // Away from loopback STARTTLS must succeed or the send fails; to a local relay TLS is used only
  // if offered.
  curl_easy_setopt(h, CURLOPT_USE_SSL, require_tls_ ? CURLUSESSL_ALL : CURLUSESSL_TRY);
  if (!settings_.user.empty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, settings_.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, settings_.password.c_str());
  }
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, ("<" + settings_.from + ">").c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(h, CURLOPT_READFUNCTION, read_message);
  curl_easy_setopt(h, CURLOPT_READDATA, &reader);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  // Stops libcurl from using signals for timeouts, which would not be safe with several request
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Both in seconds: 10 to connect, 20 for the whole exchange, so a stuck relay cannot hold a
  // request thread.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 20L);
  auto result = curl_easy_perform(h);
  if (result != CURLE_OK) {
    return std::string(curl_easy_strerror(result));
  }
  return std::nullopt;
}

}  // namespace quoril
