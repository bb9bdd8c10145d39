/*
 * Tests the bundled application configuration and the permission checks built from it. It covers
 * the parsed identity and main window settings, the exact table of commands each window label may
 * call, which URLs the opener accepts, and how origin matching treats look-alike URLs. Every
 * access check builds its AccessControl from the one configuration that config() parses once and
 * caches.
 */
#include "access_control.h"

#include <gtest/gtest.h>

#include "app_config.h"
#include "url_pattern.h"

namespace quoril {
namespace {

const AppConfig& config() {
  // A function-local static parses the embedded configuration on first use, and every later test
  // shares it; value() assumes the parse succeeded.
  static const AppConfig c = parse_app_config(embedded_app_config()).value();
  return c;
}

TEST(AppConfig, IdentityAndMainWindow) {
  const auto& c = config();
  EXPECT_EQ(c.product_name, "Quoril IM");
  EXPECT_EQ(c.main_binary_name, "QuorilIM");
  EXPECT_EQ(c.version, QUORIL_VERSION);
  EXPECT_TRUE(c.identifier.ends_with(".quorilim")) << c.identifier;
  const WindowConfig* main = c.window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->title, "Quoril IM");
  EXPECT_EQ(main->url, "index.html");
  EXPECT_EQ(main->width, 800);
  EXPECT_EQ(main->height, 600);
  EXPECT_EQ(main->min_width, 800);
  EXPECT_EQ(main->min_height, 600);
  EXPECT_FALSE(main->decorations);  // the interface draws the title bar
  ASSERT_EQ(c.updater.endpoints.size(), 1u);
  // Only the tail of the single updater endpoint is pinned, and the doubled-brace placeholders
  // must survive parsing as literal text.
  EXPECT_TRUE(c.updater.endpoints[0].ends_with("/downloads/{{target}}-{{arch}}/latest.json"));
}

TEST(AppConfig, MalformedConfigurationIsAnError) {
  // An unterminated document, an object holding only productName, and a top-level array are each
  // refused.
  EXPECT_FALSE(parse_app_config("{").ok());
  EXPECT_FALSE(parse_app_config(R"({"productName": "x"})").ok());
  EXPECT_FALSE(parse_app_config("[]").ok());
}

struct CommandCase {
  const char* window;
  const char* command;
  bool allowed;
};

TEST(AccessControl, GrantsExactlyTheTable) {
  // Matching is exact on the whole string: a trailing space, upper case, or a missing facility or
  // command part each fail, and unlisted commands are refused even when they name a real facility.
  const CommandCase cases[] = {
      // what the interface uses
      {"main", "plugin:window|minimize", true},
      {"main", "plugin:window|toggle_maximize", true},
      {"main", "plugin:window|is_maximized", true},
      {"main", "plugin:window|hide", true},
      {"main", "plugin:window|show", true},
      {"main", "plugin:window|set_focus", true},
      {"main", "plugin:window|start_dragging", true},
      {"main", "plugin:window|close", true},
      {"main", "plugin:window|is_visible", true},
      {"main", "plugin:app|version", true},
      {"main", "plugin:event|listen", true},
      {"main", "plugin:event|unlisten", true},
      {"main", "plugin:tray|new", true},
      {"main", "plugin:menu|new", true},
      {"main", "plugin:image|from_path", true},
      {"main", "plugin:path|resolve_directory", true},
      {"main", "plugin:resources|close", true},
      {"main", "plugin:opener|open_url", true},
      {"main", "plugin:process|restart", true},
      {"main", "plugin:updater|check", true},
      {"main", "app_quit", true},
      {"main", "greet", true},
      // refused on purpose
      {"main", "plugin:window|maximize", false},
      {"main", "plugin:window|unmaximize", false},
      {"main", "plugin:window|unminimize", false},
      {"main", "plugin:window|set_size", false},
      {"main", "plugin:window|destroy", false},
      {"main", "plugin:app|default_window_icon", false},
      {"main", "plugin:fs|read_file", false},
      {"main", "plugin:shell|execute", false},
      // look-alikes and garbage
      {"main", "no_such_command", false},
      {"main", "", false},
      {"main", "plugin:window|minimize ", false},
      {"main", "PLUGIN:WINDOW|MINIMIZE", false},
      {"main", "plugin:window", false},
      {"main", "window|minimize", false},
      // the grants bind to the window label; own commands do not
      {"other", "plugin:window|minimize", false},
      {"other", "plugin:app|version", false},
      {"other", "app_quit", true},
  };
  const AccessControl acl(config());
  for (const auto& c : cases) {
    // Streaming the window and command on failure identifies which row broke.
    EXPECT_EQ(acl.allows(c.window, c.command), c.allowed) << c.window << " " << c.command;
  }
}

TEST(AccessControl, OpenerAllowsOnlyWebMailAndPhoneUrls) {
  // Only http, https, mailto and tel pass; one slash after the scheme, a prefix before it, a
  // space, a newline or an empty string each fail, as do file, javascript, data and ftp.
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/a?b=c#d", true},
      {"http://127.0.0.1:9503/x", true},
      {"mailto:someone@example.com", true},
      {"tel:+8613800000000", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<script>1</script>", false},
      {"ftp://example.com/", false},
      {"https:/example.com", false},
      {"xhttps://example.com", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n--flag", false},
      {"", false},
  };
  const AccessControl acl(config());
  for (const auto& [url, allowed] : cases) {
    EXPECT_EQ(acl.opener_allows("main", url), allowed) << url;
  }
  // The opener grant is tied to the main label, so even a plain https URL is refused for another
  // window.
  EXPECT_FALSE(acl.opener_allows("other", "https://example.com"));
}

TEST(UrlOrigin, MatchesOnlyTheSameOrigin) {
  EXPECT_TRUE(url_has_origin("quoril://app/index.html", "quoril://app"));
  EXPECT_TRUE(url_has_origin("quoril://app", "quoril://app"));
  EXPECT_TRUE(url_has_origin("quoril://app?x", "quoril://app"));
  EXPECT_FALSE(url_has_origin("quoril://app.evil.com/", "quoril://app"));
  EXPECT_FALSE(url_has_origin("quoril://application/", "quoril://app"));
  EXPECT_FALSE(url_has_origin("https://example.com/quoril://app", "quoril://app"));
  // origin_of keeps scheme and authority and drops the path; input with no scheme or an empty
  // authority gives an empty string.
  EXPECT_EQ(origin_of("http://localhost:1420/"), "http://localhost:1420");
  EXPECT_EQ(origin_of("http://localhost:1420"), "http://localhost:1420");
  EXPECT_EQ(origin_of("localhost:1420"), "");
  EXPECT_EQ(origin_of("http:///x"), "");
}

}  // namespace
}  // namespace quoril
