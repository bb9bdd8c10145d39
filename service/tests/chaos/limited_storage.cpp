#include "limited_storage.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "temp_dir.hpp"

namespace quoril::test {

namespace fs = std::filesystem;

LimitedStorage::LimitedStorage(const std::string& size) {
  root_ = make_temp_dir("quoril-chaos");
  mounted_ = ::mount("tmpfs", root_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                     ("size=" + size + ",mode=0700").c_str()) == 0;
  // The service's files live one level down so that the filler sits beside them.
  path_ = root_ / "data";
  fs::create_directory(path_);
}

LimitedStorage::~LimitedStorage() {
  std::error_code ec;
  if (mounted_) {
    ::umount2(root_.c_str(), MNT_DETACH);
  }
  fs::remove_all(root_, ec);
}

void LimitedStorage::fill() {
  int fd = ::open((root_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw std::runtime_error("cannot create the filler file");
  }
  std::vector<char> block(64 * 1024, 'x');
  // Smaller and smaller writes take the last partial blocks as well.
  for (std::size_t size = block.size(); size > 0; size /= 2) {
    while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  ::close(fd);
}

void LimitedStorage::release() {
  std::error_code ec;
  fs::remove(root_ / "filler", ec);
}

}  // namespace quoril::test
