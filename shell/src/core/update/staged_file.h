#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"

namespace quoril {

// A new copy of the executable, written beside it so that putting it in place is one rename on
// the same file system. Until committed the file is removed when this object goes, so a failed
// or refused update leaves nothing behind.
class StagedFile {
 public:
  // Creates the staging file next to `target`; fails (changing nothing) when that folder is
  // not writable.
  static Result<StagedFile> create(const std::filesystem::path& target);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  ~StagedFile();

  Result<bool> write(std::string_view bytes);

  // Flushes the file to disk, gives it the target's permissions, keeps the running executable
  // as `<target>.previous` and renames the new file over the target.
  Result<bool> commit();

  const std::filesystem::path& path() const { return path_; }

 private:
  StagedFile(std::filesystem::path target, std::filesystem::path path, int fd)
      : target_(std::move(target)), path_(std::move(path)), fd_(fd) {}

  std::filesystem::path target_;
  std::filesystem::path path_;
  int fd_ = -1;
};

// Removes staging files an earlier run left behind (the process ended mid-download).
void remove_stale_staged_files(const std::filesystem::path& target);

// Where the executable that an update replaced is kept.
std::filesystem::path previous_executable(const std::filesystem::path& target);

// Puts the kept executable back in place (after the new one failed to start).
Result<bool> roll_back_executable(const std::filesystem::path& target);

}  // namespace quoril
