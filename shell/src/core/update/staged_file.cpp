/*
 * Writes a replacement executable into a hidden temporary file beside the target and swaps it in
 * with one rename. StagedFile::create opens the file, write appends to it, and commit flushes it,
 * keeps the current executable as `<target>.previous` and renames the new file over the target.
 * Until commit succeeds, the destructor deletes the staged file. roll_back_executable moves the
 * kept copy back.
 */
#include "staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quoril {
namespace {

namespace fs = std::filesystem;

std::string why() {
  return std::strerror(errno);
}

// Makes a rename in `dir` durable.
void sync_dir(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

void remove_stale_staged_files(const fs::path& target) {
  // For target "/opt/q/app" the prefix is ".app.update-", the same one create gives its files.
  // Iteration and removal errors go into `ec` and are ignored, so cleanup never fails.
  const std::string prefix = "." + target.filename().string() + ".update-";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      fs::remove(entry.path(), ec);
  }
}

fs::path previous_executable(const fs::path& target) {
  return fs::path(target).concat(".previous");
}

Result<StagedFile> StagedFile::create(const fs::path& target) {
  const fs::path dir = target.parent_path();
  std::string pattern = (dir / ".").string();
  // With target "/opt/q/app" the pattern becomes "/opt/q/.app.update-XXXXXX". mkostemp rewrites
  // the six X's in place, so it needs a writable, NUL-terminated copy.
  pattern.append(target.filename().string()).append(".update-XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0)
    return Error{"无法写入程序所在的目录 " + dir.string() + "：" + why()};
  return StagedFile(target, fs::path(name.data()), fd);
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), path_(std::move(other.path_)), fd_(other.fd_) {
  // Leaves the moved-from object with nothing to close or unlink in its destructor.
  other.fd_ = -1;
  other.path_.clear();
}

StagedFile::~StagedFile() {
  if (fd_ >= 0)
    ::close(fd_);
  if (!path_.empty())
    ::unlink(path_.c_str());
}

Result<bool> StagedFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // Short writes loop until every byte is out. EINTR retries, and a zero return counts as a
    // failure.
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return Error{"写入更新文件失败：" + why()};
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Result<bool> StagedFile::commit() {
  struct stat current {};
  // Copies the target's permission bits, set-id and sticky bits included. It uses 0755 when the
  // target cannot be stat'ed.
  const mode_t mode = ::stat(target_.c_str(), &current) == 0 ? (current.st_mode & 07777) : 0755;
  if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0)
    return Error{"写入更新文件失败：" + why()};
  ::close(fd_);
  fd_ = -1;

  // Keep the running build; a hard link costs no space and leaves the target in place until
  // the rename below swaps it in one step.
  const fs::path previous = previous_executable(target_);
  ::unlink(previous.c_str());
  // The old `.previous` was unlinked first because link fails when the name already exists. If
  // linking still fails, a copy takes its place.
  if (::link(target_.c_str(), previous.c_str()) != 0) {
    std::error_code ec;
    fs::copy_file(target_, previous, fs::copy_options::overwrite_existing, ec);
    if (ec)
      return Error{"无法保留当前版本以便回退：" + ec.message()};
  }
  if (::rename(path_.c_str(), target_.c_str()) != 0)
    return Error{"无法替换程序文件：" + why()};
  // The staged path now names the target, so the destructor must not unlink it.
  path_.clear();
  sync_dir(target_.parent_path());
  return true;
}

Result<bool> roll_back_executable(const fs::path& target) {
  const fs::path previous = previous_executable(target);
  // Consumes the kept copy: afterwards `.previous` no longer exists, so a second rollback fails.
  if (::rename(previous.c_str(), target.c_str()) != 0)
    return Error{"无法恢复之前的版本：" + why()};
  sync_dir(target.parent_path());
  return true;
}

}  // namespace quoril
