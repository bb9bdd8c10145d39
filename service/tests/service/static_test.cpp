/*
 * Starts one service for the whole suite, with a temporary interface folder and a release manifest
 * in its data folder, and checks what it serves over plain HTTP. The checks cover the settings
 * script, interface routes that fall back to the index, the content security policy, and downloads
 * kept inside their folder. The manifest is written after the process has started, so the download
 * test relies on files being looked up per request. SetUpTestSuite runs once before all tests, and
 * TearDownTestSuite stops the process before the folder is removed.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "accounts.hpp"
#include "client.hpp"
#include "service_process.hpp"

namespace quoril::test {
namespace {
namespace fs = std::filesystem;

// An instance serving a small built interface and one release file.
class StaticTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the folder name keeps concurrent runs from sharing one folder.
    ui_ = fs::temp_directory_path() / ("quoril-ui-" + std::to_string(::getpid()));
    fs::create_directories(ui_ / "assets");
    std::ofstream(ui_ / "index.html") << "<!doctype html><title>Quoril IM</title>";
    std::ofstream(ui_ / "assets" / "app.js") << "console.log(1)";
    // The public URL differs from the bound port, which lets the tests see which address the
    // service hands out.
    service_ = std::make_unique<ServiceProcess>(
        test_args({"--ui", ui_.string(), "--public-url", "http://im.test:1/"}));
    fs::create_directories(service_->data_dir() / "downloads" / "linux-x86_64");
    std::ofstream(service_->data_dir() / "downloads" / "linux-x86_64" / "latest.json") << "{}";
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(service_->stop(), 0);
    service_.reset();
    fs::remove_all(ui_);
  }
  static HttpReply get(const std::string& target) {
    return http_request(service_->port(), "GET", target);
  }

  // Static inline members, so the suite-wide setup and every test share one folder and one
  // process.
  static inline fs::path ui_;
  static inline std::unique_ptr<ServiceProcess> service_;
};

TEST_F(StaticTest, SettingsScriptPointsClientsAtThisService) {
  auto reply = get("/settings.js");
  EXPECT_EQ(reply.header("content-type"), "text/javascript; charset=utf-8");
  // rfind with position 0 matches only at the start, making this a prefix check.
  EXPECT_EQ(reply.body.rfind("window.__QUORIL_SETTINGS__ = {", 0), 0u);
  auto settings = fetch_settings(service_->port());
  // The trailing slash of the public URL is dropped, and emoticonBaseUrl adds its own path.
  EXPECT_EQ(settings["apiBaseUrl"], "http://im.test:1");
  EXPECT_EQ(settings["releaseHostUrl"], "http://im.test:1");
  EXPECT_EQ(settings["emoticonBaseUrl"], "http://im.test:1/emoticons");
  auto pem = settings["rsaPublicKey"].get<std::string>();
  EXPECT_EQ(pem.rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u);
  EXPECT_EQ(pem.size(), 451u) << "SubjectPublicKeyInfo of a 2048-bit key, 450 characters + newline";
}

TEST_F(StaticTest, InterfaceRoutesFallBackToTheIndexButAssetsDoNot) {
  // Routes with no file behind them, one carrying a query string, must all get the index page.
  for (const char* route : {"/", "/message", "/settings/detail", "/auth/login?redirect=/note"}) {
    auto reply = get(route);
    EXPECT_EQ(reply.status, 200) << route;
    EXPECT_EQ(reply.header("content-type"), "text/html; charset=utf-8") << route;
    EXPECT_NE(reply.body.find("Quoril IM"), std::string::npos) << route;
  }
  auto script = get("/assets/app.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.header("content-type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(script.body, "console.log(1)");
  // Under assets there is no fallback: a missing file is 404, and a method other than GET on a
  // page is 405.
  EXPECT_EQ(get("/assets/missing.js").status, 404);
  EXPECT_EQ(http_request(service_->port(), "DELETE", "/").status, 405);
}

TEST_F(StaticTest, InterfacePagesAndSettingsCarryTheContentPolicy) {
  // The policy follows the public address settings.js hands out, not the bound one.
  const std::string expected =
      "default-src 'self'; script-src 'self'; object-src 'none'; base-uri 'none'; "
      "frame-ancestors 'none'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data: blob: http://im.test:1; media-src 'self' data: blob: http://im.test:1; "
      "font-src 'self' data:; connect-src 'self' http://im.test:1 ws://im.test:1; "
      "worker-src 'self' blob:";
  // Pages, the settings script and a plain asset all carry the same header.
  for (const char* target : {"/", "/message", "/index.html", "/settings.js", "/assets/app.js"}) {
    EXPECT_EQ(get(target).header("content-security-policy"), expected) << target;
  }
  // API replies are data, never a page.
  EXPECT_EQ(http_request(service_->port(), "POST", "/api/v1/auth/login", "{}")
                .header("content-security-policy"),
            "");
}

TEST_F(StaticTest, ReleaseFilesAreServedAndNothingOutsideTheirFolders) {
  auto manifest = get("/downloads/linux-x86_64/latest.json");
  EXPECT_EQ(manifest.status, 200);
  EXPECT_EQ(manifest.body, "{}");
  // Plain and percent-encoded dot segments, inside and outside downloads, plus a bare folder path,
  // must all answer 404. No reply body may contain the marker text.
  for (const char* target :
       {"/downloads/../keys/token_secret", "/downloads/%2e%2e/keys/token_secret",
        "/downloads/..%2fquoril.db", "/../../etc/passwd.txt", "/%2e%2e/%2e%2e/etc/hostname.txt",
        "/downloads/linux-x86_64"}) {
    auto reply = get(target);
    EXPECT_EQ(reply.status, 404) << target;
    EXPECT_EQ(reply.body.find("PRIVATE"), std::string::npos);
  }
}

}  // namespace
}  // namespace quoril::test
