#include "config.hpp"

#include <gtest/gtest.h>

namespace quoril {
namespace {

TEST(Config, ParsesFlags) {
  auto config = parse_config({"--listen", "0.0.0.0:0", "--data", "/tmp/x", "--mode", "production",
                              "--token-ttl", "60", "--public-url", "https://im.example.org/"});
  EXPECT_EQ(config.host, "0.0.0.0");
  EXPECT_EQ(config.port, 0);
  EXPECT_EQ(config.mode, Mode::Production);
  EXPECT_EQ(config.refresh_window(), std::chrono::seconds(15));
  EXPECT_EQ(config.public_url, "https://im.example.org");
  EXPECT_EQ(parse_config({"--listen", "[::1]:9"}).host, "::1");
}

TEST(Config, RejectsBadInput) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--listen", "9503"},
                                             {"--listen", "h:70000"},
                                             {"--listen", "h:x"},
                                             {"--mode", "test"},
                                             {"--token-ttl", "0"},
                                             {"--token-ttl", "10", "--token-refresh-window", "11"},
                                             {"--seed", "everything"},
                                             {"--data"},
                                             {"--bogus"}}) {
    EXPECT_THROW(parse_config(args), std::invalid_argument) << args[0];
  }
}

}  // namespace
}  // namespace quoril
