/*
 * Tests parse_config, which turns a list of command-line words into the service settings, and
 * client_address, which picks a client address using the trusted proxy list. Each test either
 * reads fields from a successful parse or expects std::invalid_argument for bad input. The SMTP
 * and insight tests write a secret file to the temporary directory and set an environment variable
 * before parsing. They unset and remove both afterwards, so one case can check what happens when
 * the variable is absent.
 */
#include "config/config.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quoril {
namespace {

TEST(Config, ParsesFlags) {
  // A 60-second token TTL with no refresh window given is expected to give a 15-second window. The
  // trailing slash on the public URL is expected to be dropped.
  auto config = parse_config({"--listen", "0.0.0.0:0", "--data", "/tmp/x", "--token-ttl", "60",
                              "--public-url", "https://im.example.org/"});
  EXPECT_EQ(config.host, "0.0.0.0");
  // Port 0 is accepted, so the range check must allow it.
  EXPECT_EQ(config.port, 0);
  // Production is the mode when --dev is absent.
  EXPECT_EQ(config.mode, Mode::Production);
  EXPECT_EQ(config.refresh_window(), std::chrono::seconds(15));
  EXPECT_EQ(config.public_url, "https://im.example.org");
  // A bracketed IPv6 listen address yields the host without its brackets.
  EXPECT_EQ(parse_config({"--listen", "[::1]:9"}).host, "::1");
}

TEST(Config, RejectsBadInput) {
  // In order: no port, a port above 65535, a non-numeric port, a mode value that is not accepted,
  // a zero TTL, a refresh window longer than the TTL (11 > 10), an unknown seed, a flag with no
  // value, and an unknown flag.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--listen", "9503"},
                                             {"--listen", "h:70000"},
                                             {"--listen", "h:x"},
                                             {"--mode", "development"},
                                             {"--token-ttl", "0"},
                                             {"--token-ttl", "10", "--token-refresh-window", "11"},
                                             {"--seed", "everything"},
                                             {"--data"},
                                             {"--bogus"}}) {
    // args[0] names only the flag, and several cases share "--listen".
    EXPECT_THROW(parse_config(args), std::invalid_argument) << args[0];
  }
}

TEST(Config, TrustedProxiesAreListedOrRepeated) {
  // Without the flag no proxy is trusted.
  EXPECT_TRUE(parse_config({}).trusted_proxies.empty());
  // Comma-separated entries and repeated flags add up: two plus one gives three entries.
  auto config =
      parse_config({"--trusted-proxy", "10.0.0.0/8,fd00::/8", "--trusted-proxy", "192.0.2.7"});
  EXPECT_EQ(config.trusted_proxies.size(), 3u);
  // The first address is a listed proxy, so the second address is expected to be taken as the
  // client's.
  EXPECT_EQ(client_address("192.0.2.7", "198.51.100.1", config.trusted_proxies), "198.51.100.1");
  // Refused: an empty value, a trailing comma, an address with bits set past its /8 prefix, a host
  // name, and a space instead of a comma as the separator.
  for (const char* bad :
       {"", "10.0.0.0/8,", "10.0.0.1/8", "proxy.internal", "10.0.0.0/8 fd00::/8"}) {
    EXPECT_THROW(parse_config({"--trusted-proxy", bad}), std::invalid_argument) << bad;
  }
}

TEST(Config, UserQuotaIsBytesOrAWholeNumberOfAUnit) {
  // The default quota is 10 GiB, that is 10 << 30 = 10737418240 bytes.
  EXPECT_EQ(parse_config({}).user_quota, std::int64_t{10} << 30);
  // Units are binary: 3K is 3 × 1024 = 3072 and 3M is 3 << 20 = 3145728.
  struct Case {
    const char* text;
    std::int64_t bytes;
  } cases[] = {{"1", 1},
               {"1500", 1500},
               {"3K", 3072},
               {"3M", 3 << 20},
               {"10G", std::int64_t{10} << 30},
               {"2T", std::int64_t{2} << 40}};
  for (const auto& c : cases) {
    EXPECT_EQ(parse_config({"--user-quota", c.text}).user_quota, c.bytes) << c.text;
  }
  // Refused: empty, zero, negative, a unit with no number, a fraction, a lowercase unit, a
  // two-letter suffix, and an inner space. 9999999999T is about 1.1e22 bytes, which is past the
  // largest int64_t.
  for (const char* bad : {"", "0", "-1", "G", "1.5G", "10g", "10GB", "10 G", "9999999999T"}) {
    EXPECT_THROW(parse_config({"--user-quota", bad}), std::invalid_argument) << bad;
  }
}

TEST(Config, DevelopmentModeOnlyWhenAskedForAndOnlyOnLoopback) {
  EXPECT_EQ(parse_config({}).mode, Mode::Production);
  for (const char* listen :
       {"127.0.0.1:0", "127.8.9.1:1", "[::1]:0", "localhost:0", "[::ffff:127.0.0.1]:0"}) {
    EXPECT_EQ(parse_config({"--listen", listen, "--dev"}).mode, Mode::Development) << listen;
  }
  for (const char* listen : {"0.0.0.0:0", "[::]:0", "192.168.1.5:0", "128.0.0.1:0", "example.org:0",
                             "[::ffff:10.0.0.1]:0"}) {
    // A plain EXPECT_THROW would not let the test look at the message. A different exception type
    // escapes the catch and fails the test.
    try {
      parse_config({"--dev", "--listen", listen});
      ADD_FAILURE() << listen << " was accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find("loopback"), std::string::npos) << error.what();
    }
  }
}

TEST(Config, SmtpRelayTakesItsPasswordFromAFileOrTheEnvironmentOnly) {
  EXPECT_FALSE(parse_config({}).smtp.has_value());
  // The file name is fixed, so two runs at the same time would share this file.
  auto file = std::filesystem::temp_directory_path() / "quoril-smtp-password-test";
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before parsing. The trailing newline is expected to be stripped from the password.
  std::ofstream(file) << "from-file\n";
  ::setenv("QUORIL_SMTP_PASSWORD", "from-env", 1);
  const std::vector<std::string> relay{"--smtp-url",  "smtps://mail.example.org:465",
                                       "--smtp-from", "im@example.org",
                                       "--smtp-user", "im"};
  // Each of these cases has a user, a sender and a URL, and they differ only in where the password
  // comes from.
  auto with_file = relay;
  with_file.insert(with_file.end(), {"--smtp-password-file", file.string()});
  // The variable is also set here, so a given file takes precedence over the environment.
  EXPECT_EQ(parse_config(with_file).smtp->password, "from-file");
  auto from_env = parse_config(relay);
  EXPECT_EQ(from_env.smtp->password, "from-env");
  // The user is carried through from --smtp-user unchanged.
  EXPECT_EQ(from_env.smtp->user, "im");
  ::unsetenv("QUORIL_SMTP_PASSWORD");
  // Removed only after both parses have read the file.
  std::filesystem::remove(file);

  // Refused: an http URL, a URL without a sender, a sender without a URL, and a password file that
  // cannot be read.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--smtp-url", "http://mail.example.org", "--smtp-from", "im@example.org"},
           {"--smtp-url", "smtp://mail.example.org:587"},
           {"--smtp-from", "im@example.org"},
           {"--smtp-url", "smtp://mail.example.org", "--smtp-from", "a@b.c", "--smtp-password-file",
            "/nonexistent/quoril-secret"},
       }) {
    // args[1] is the URL or sender value, which tells the cases apart.
    EXPECT_THROW(parse_config(args), std::invalid_argument) << args[1];
  }
}

TEST(Config, InsightEndpointTakesItsKeyFromAFileOrTheEnvironmentOnly) {
  EXPECT_FALSE(parse_config({}).insight_endpoint.has_value());
  // Like the SMTP test, this uses a fixed temporary path and an environment variable that must be
  // cleared afterwards.
  auto file = std::filesystem::temp_directory_path() / "quoril-insight-key-test";
  std::ofstream(file) << "key-from-file\n";
  ::setenv("QUORIL_INSIGHT_API_KEY", "key-from-env", 1);
  const std::vector<std::string> endpoint{"--insight-endpoint",
                                          "https://llm.example.org/v1/chat/completions",
                                          "--insight-model", "im-model"};
  auto from_env = parse_config(endpoint);
  EXPECT_EQ(from_env.insight_endpoint->api_key, "key-from-env");
  EXPECT_EQ(from_env.insight_endpoint->model, "im-model");
  // 100 seconds is the timeout when --insight-timeout-s is not given.
  EXPECT_EQ(from_env.insight_endpoint->timeout, std::chrono::seconds(100));
  auto with_file = endpoint;
  with_file.insert(with_file.end(),
                   {"--insight-key-file", file.string(), "--insight-timeout-s", "30"});
  // The file again takes precedence over the variable, which is still set.
  auto from_file = parse_config(with_file);
  EXPECT_EQ(from_file.insight_endpoint->api_key, "key-from-file");
  EXPECT_EQ(from_file.insight_endpoint->timeout, std::chrono::seconds(30));
  ::unsetenv("QUORIL_INSIGHT_API_KEY");
  // Once the variable is unset and no file is given, the key is empty rather than an error, so the
  // key is optional.
  EXPECT_EQ(parse_config(endpoint).insight_endpoint->api_key, "");
  std::filesystem::remove(file);

  // Refused: an ftp scheme, an endpoint without a model, a model without an endpoint, an
  // unreadable key file, and a zero timeout.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--insight-endpoint", "ftp://llm.example.org", "--insight-model", "m"},
           {"--insight-endpoint", "http://llm.example.org"},
           {"--insight-model", "m"},
           {"--insight-endpoint", "http://llm.example.org", "--insight-model", "m",
            "--insight-key-file", "/nonexistent/quoril-secret"},
           {"--insight-endpoint", "http://llm.example.org", "--insight-model", "m",
            "--insight-timeout-s", "0"},
       }) {
    EXPECT_THROW(parse_config(args), std::invalid_argument) << args[1];
  }
}

}  // namespace
}  // namespace quoril
