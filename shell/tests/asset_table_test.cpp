/*
 * Tests the embedded asset table against the fixture files it was built from. It also checks route
 * resolution for the interface's pages, rejection of inconsistent tables, the app-context check
 * that needs both a valid configuration and a start page, and extension-based content types.
 */
#include "asset_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app_context.h"
#include "content_type.h"

namespace quoril {

AssetTable fixture_assets();

namespace {

std::string read_fixture(const std::string& path) {
  // Binary mode keeps bytes exact; an unreadable file yields an empty string, which then fails the
  // comparison.
  std::ifstream in(std::string(QUORIL_FIXTURE_DIST) + path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(AssetTable, EveryEmbeddedFileDecodesToItsSource) {
  const AssetTable table = fixture_assets();
  ASSERT_TRUE(table.validate().ok());
  ASSERT_EQ(table.entries().size(), 5u);
  for (const auto& entry : table.entries()) {
    auto asset = table.load(entry);
    ASSERT_TRUE(asset.ok()) << entry.path;
    EXPECT_EQ(asset.value().body, read_fixture(entry.path)) << entry.path;
    // The stored size must stay below the raw size plus 16, so a 100-byte file may be stored in at
    // most 115 bytes.
    EXPECT_LT(entry.size, entry.raw_size + 16) << entry.path;
  }
}

TEST(AssetTable, ResolvesRoutesFilesAndMisses) {
  const AssetTable table = fixture_assets();
  // Extensionless paths, with or without a trailing slash, fall back to /index.html; a query is
  // dropped before lookup; an unknown file with an extension, a path with .. or a differently
  // cased path all miss.
  const std::pair<const char*, const char*> cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/message", "/index.html"},
      {"/contact/friend", "/index.html"},
      {"/note/", "/index.html"},
      {"/assets/index.js", "/assets/index.js"},
      {"/assets/index.js?v=3", "/assets/index.js"},
      {"/assets/dot.png", "/assets/dot.png"},
      {"/assets/nope.js", nullptr},
      {"/favicon.ico", nullptr},
      {"/assets/../index.html", nullptr},
      {"/ASSETS/index.js", nullptr},
  };
  for (const auto& [request, expected] : cases) {
    const AssetEntry* e = table.resolve(request);
    if (expected == nullptr) {
      EXPECT_EQ(e, nullptr) << request;
    } else {
      ASSERT_NE(e, nullptr) << request;
      EXPECT_STREQ(e->path, expected) << request;
    }
  }
}

TEST(AssetTable, RejectsBrokenTables) {
  const unsigned char blob[] = {1, 2, 3, 4};
  const AssetEntry out_of_range[] = {{"/index.html", 2, 10, 10}};
  // All three tables share the 4-byte blob: out_of_range's entry does not fit it, no_start_page
  // lacks /index.html, and corrupt passes validate, so its mismatch only shows in load.
  EXPECT_FALSE(AssetTable(out_of_range, blob).validate().ok());
  const AssetEntry no_start_page[] = {{"/app.js", 0, 4, 4}};
  EXPECT_FALSE(AssetTable(no_start_page, blob).validate().ok());
  const AssetEntry corrupt[] = {{"/index.html", 0, 4, 100}};
  const AssetTable table(corrupt, blob);
  ASSERT_TRUE(table.validate().ok());
  EXPECT_FALSE(table.load(corrupt[0]).ok());
}

TEST(AssetTable, ContextNeedsConfigAndStartPage) {
  EXPECT_TRUE(build_app_context(embedded_app_config(), fixture_assets()).ok());
  EXPECT_FALSE(build_app_context("{}", fixture_assets()).ok());
  const unsigned char blob[] = {0};
  const AssetEntry only_script[] = {{"/app.js", 0, 1, 1}};
  EXPECT_FALSE(build_app_context(embedded_app_config(), AssetTable(only_script, blob)).ok());
}

TEST(ContentType, ByExtension) {
  // Extensions match case-insensitively and only a dot in the last segment counts; unknown or
  // missing extensions give application/octet-stream.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-3f2a.js", "text/javascript"},
      {"/assets/INDEX.CSS", "text/css"},
      {"/release-history.json", "application/json"},
      {"/assets/logo.svg", "image/svg+xml"},
      {"/icons/32x32.png", "image/png"},
      {"/assets/tone.mp3", "audio/mpeg"},
      {"/assets/font.woff2", "font/woff2"},
      {"/assets/main.wasm", "application/wasm"},
      {"/LICENSE", "application/octet-stream"},
      {"/assets/archive.unknown", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases)
    EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace quoril
