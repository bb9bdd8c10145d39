/*
 * Checks that resolve_static maps a URL path to the canonical file under the root and refuses
 * anything else. Also checks how content_type_for and looks_like_asset classify paths.
 */
#include "http/static_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace quoril {
namespace {
namespace fs = std::filesystem;

class StaticFilesTest : public ::testing::Test {
 protected:
  // Builds a root holding index.html and assets/app.js, a secret.txt outside the root, and a
  // link.txt inside the root that points at it.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quoril-static-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    base_ = pattern;
    fs::create_directories(base_ / "root/assets");
    std::ofstream(base_ / "root/index.html") << "<html>";
    std::ofstream(base_ / "root/assets/app.js") << "js";
    std::ofstream(base_ / "secret.txt") << "secret";
    fs::create_symlink(base_ / "secret.txt", base_ / "root/link.txt");
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path base_;
};

// %61 decodes to 'a'. Refused paths include raw or encoded dot-dot, encoded slash or backslash,
// the escaping symlink, an embedded NUL, directories, empty or relative paths, a bad escape and a
// missing file.
TEST_F(StaticFilesTest, ResolvesFilesInsideTheRootOnly) {
  auto root = base_ / "root";
  EXPECT_EQ(resolve_static(root, "/assets/app.js"), fs::canonical(root / "assets/app.js"));
  EXPECT_EQ(resolve_static(root, "/assets/%61pp.js"), fs::canonical(root / "assets/app.js"));
  for (const char* path :
       {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt",
        "/assets%2f..%2f..%2fsecret.txt", "/..%5csecret.txt", "/link.txt", "/index.html%00.js",
        "/assets", "/", "", "relative.txt", "/%zz", "/missing.js"}) {
    EXPECT_FALSE(resolve_static(root, path)) << path;
  }
}

// Extensions match without regard to case. A dot in a directory segment does not make the path an
// asset.
TEST(StaticFiles, ContentTypesAndAssetDetection) {
  EXPECT_EQ(content_type_for("a/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("x.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("x.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("x.unknown"), "application/octet-stream");
  EXPECT_TRUE(looks_like_asset("/assets/app.12ab.js"));
  EXPECT_FALSE(looks_like_asset("/message"));
  EXPECT_FALSE(looks_like_asset("/v1.2/message"));
}

}  // namespace
}  // namespace quoril
