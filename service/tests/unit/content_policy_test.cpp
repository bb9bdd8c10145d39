#include "content_policy.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace quoril {
namespace {

// directive name -> its sources, as one text
std::map<std::string, std::string> directives(const std::string& policy) {
  // A directive that appears twice keeps its last value.
  std::map<std::string, std::string> out;
  std::stringstream parts(policy);
  std::string part;
  while (std::getline(parts, part, ';')) {
    // Skips the blank that follows each ';' separator.
    auto first = part.find_first_not_of(' ');
    auto name_end = part.find(' ', first);
    // The name runs to the first blank, and everything after it is the source list. A directive
    // with no sources maps to "".
    out[part.substr(first, name_end - first)] =
        name_end == std::string::npos ? "" : part.substr(name_end + 1);
  }
  return out;
}

TEST(ContentPolicyTest, WebOriginKeepsOnlyTheOriginOfHttpAddresses) {
  // The expected origin has a lowercase scheme and host, keeps the port and IPv6 brackets, and
  // drops path, query and fragment. Non-http schemes, protocol-relative addresses, user info and
  // empty hosts all give "".
  const std::pair<const char*, const char*> cases[] = {
      {"http://127.0.0.1:9503", "http://127.0.0.1:9503"},
      {"HTTPS://IM.Example.com/api/v1?x=1#y", "https://im.example.com"},
      {"http://[::1]:9503/", "http://[::1]:9503"},
      {"javascript:alert(1)", ""},
      {"ws://host", ""},
      {"//host", ""},
      {"", ""},
      {"http://user@host", ""},
      // Characters that would end the source list or add a directive of their own.
      {"http://host; script-src *", ""},
      {"http://host'unsafe-eval'", ""},
      {"http://", ""},
  };
  for (const auto& [url, origin] : cases) {
    EXPECT_EQ(web_origin(url), origin) << url;
  }
}

TEST(ContentPolicyTest, ScriptsOnlyFromThePageAndNetworkOnlyToTheSettings) {
  // The addresses are expected to play different roles by position. The first goes into
  // connect-src (also in its wss form), img-src and media-src. The second goes only into
  // connect-src, and the third only into img-src, with its path stripped.
  auto policy = directives(interface_content_policy(
      {"https://im.example.com/", "https://releases.example.com", "https://cdn.example.com/emo"}));
  EXPECT_EQ(policy["script-src"], "'self'");
  EXPECT_EQ(policy["object-src"], "'none'");
  EXPECT_EQ(policy["base-uri"], "'none'");
  EXPECT_EQ(policy["frame-ancestors"], "'none'");
  EXPECT_EQ(policy["default-src"], "'self'");
  EXPECT_EQ(policy["connect-src"],
            "'self' https://im.example.com wss://im.example.com https://releases.example.com");
  EXPECT_EQ(policy["img-src"], "'self' data: blob: https://im.example.com https://cdn.example.com");
  EXPECT_EQ(policy["media-src"], "'self' data: blob: https://im.example.com");
}

TEST(ContentPolicyTest, SameOriginsAreNamedOnceAndUnusableOnesLeftOut) {
  // The repeated address appears once. The data: address carrying a directive of its own is left
  // out entirely, so script-src stays 'self'.
  auto policy = directives(interface_content_policy(
      {"http://127.0.0.1:9503", "http://127.0.0.1:9503", "data:text/html,x; script-src *"}));
  EXPECT_EQ(policy["connect-src"], "'self' http://127.0.0.1:9503 ws://127.0.0.1:9503");
  EXPECT_EQ(policy["img-src"], "'self' data: blob: http://127.0.0.1:9503");
  EXPECT_EQ(policy["script-src"], "'self'");
}

}  // namespace
}  // namespace quoril
