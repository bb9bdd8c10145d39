#pragma once

#include <filesystem>

#include "http/router.hpp"
#include "store/uploads.hpp"

namespace quoril {

struct FileDownloadServices {
  UploadStore& uploads;
  std::filesystem::path uploads_dir;
};

// GET /api/v1/talk/file-download?msg_id=…&talk_mode=…&token=…: the message id alone decides:
// the file of a file message the caller can see, under its original name. `talk_mode` is
// accepted and not needed.
void register_file_download(Router& router, const FileDownloadServices& services);

}  // namespace quoril
