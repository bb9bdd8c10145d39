#include "http/body_limits.hpp"

#include <gtest/gtest.h>

namespace quoril {
namespace {

TEST(BodyLimits, UploadRoutesStreamLargerBodiesToDiskAndEverythingElseGetsTheDefault) {
  auto upload = body_limit_for("POST", "/api/v1/upload/multipart", 1024);
  EXPECT_TRUE(upload.to_file);
  EXPECT_GT(upload.max_bytes, 1024u * 1024);
  for (const char* path : {"/api/v1/auth/login", "/api/v1/upload/multipart/", "/api/v1/upload",
                           "/api/v1/upload/multipartx", "/downloads/app.zip"}) {
    auto limit = body_limit_for("POST", path, 1024);
    EXPECT_FALSE(limit.to_file) << path;
    EXPECT_EQ(limit.max_bytes, 1024u) << path;
  }
  // Only a POST uploads: a preflight or another method takes no file, whatever its path.
  for (const char* method : {"OPTIONS", "PUT", "GET", "post"}) {
    auto limit = body_limit_for(method, "/api/v1/upload/media-file", 1024);
    EXPECT_FALSE(limit.to_file) << method;
    EXPECT_EQ(limit.max_bytes, 1024u) << method;
  }
}

}  // namespace
}  // namespace quoril
