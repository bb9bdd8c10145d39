#include "http/body_limits.hpp"

#include <gtest/gtest.h>

namespace quoril {
namespace {

TEST(BodyLimits, UploadRoutesStreamLargerBodiesToDiskAndEverythingElseGetsTheDefault) {
  auto upload = body_limit_for("/api/v1/upload/multipart", 1024);
  EXPECT_TRUE(upload.to_file);
  EXPECT_GT(upload.max_bytes, 1024u * 1024);
  for (const char* path : {"/api/v1/auth/login", "/api/v1/upload/multipart/", "/api/v1/upload",
                           "/api/v1/upload/multipartx", "/downloads/app.zip"}) {
    auto limit = body_limit_for(path, 1024);
    EXPECT_FALSE(limit.to_file) << path;
    EXPECT_EQ(limit.max_bytes, 1024u) << path;
  }
}

}  // namespace
}  // namespace quoril
