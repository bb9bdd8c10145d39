/*
 * Checks parse_options against two build feature sets: a default BuildFeatures, which must refuse
 * every debug-only flag, and one with automation and dev_url on. The helper prepends the program
 * name, so each case lists only its flags. The optional third argument is the environment value
 * for the dev URL.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <vector>

namespace quoril {
namespace {

// With value-initialised features, the table below shows --automation, --dev-url and both updater
// flags refused, while --version is still accepted.
constexpr BuildFeatures kShipped{};
constexpr BuildFeatures kDevelopment{.automation = true, .dev_url = true};

// args is taken by value, so inserting "QuorilIM" as argv[0] leaves the caller's list untouched; a
// null env means no environment value.
Result<Options> parse(std::vector<const char*> args, BuildFeatures features,
                      const char* env = nullptr) {
  args.insert(args.begin(), "QuorilIM");
  return parse_options(static_cast<int>(args.size()), args.data(), env, features);
}

TEST(Options, ShippedBuildsRefuseRemoteControlAndForeignPages) {
  const struct {
    std::vector<const char*> args;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {{}, nullptr},
      {{"--automation"}, "--automation is only available in debug builds"},
      {{"--dev-url", "http://localhost:1420"}, "--dev-url is only available in debug builds"},
      {{"--verbose"}, "unknown argument: --verbose"},
      {{"--updater-endpoint", "http://evil.example/latest.json"},
       "--updater-endpoint is only available in debug builds"},
      {{"--updater-pubkey", "RWQ"}, "--updater-pubkey is only available in debug builds"},
      {{"--version"}, nullptr},
  };
  for (const auto& c : cases) {
    auto o = parse(c.args, kShipped);
    // The first flag names the failing case; the empty case prints nothing.
    EXPECT_EQ(o.ok(), c.error == nullptr) << (c.args.empty() ? "" : c.args[0]);
    if (!o.ok() && c.error != nullptr) {
      // rfind with position 0 tests only that the message starts with the expected text, so any
      // detail after it, such as the offending value, does not fail the case.
      EXPECT_EQ(o.error().message.rfind(c.error, 0), 0u) << o.error().message;
    }
  }
  // The environment cannot do what the flag may not.
  EXPECT_EQ(parse({}, kShipped, "http://evil.example").value().dev_url, "");
}

TEST(Options, DevelopmentBuildsTakeAutomationAndADevServer) {
  auto o = parse({"--automation", "--dev-url", "http://localhost:1420"}, kDevelopment);
  ASSERT_TRUE(o.ok()) << o.error().message;
  EXPECT_TRUE(o.value().automation);
  EXPECT_EQ(o.value().dev_url, "http://localhost:1420");
  EXPECT_EQ(parse({}, kDevelopment, "http://localhost:5173").value().dev_url,
            "http://localhost:5173");
  // Even where the flag is allowed, a value without a scheme such as "localhost" is refused.
  EXPECT_FALSE(parse({"--dev-url", "localhost"}, kDevelopment).ok());
}

}  // namespace
}  // namespace quoril
