#pragma once

#include <filesystem>
#include <string>

namespace quoril::test {

// A data directory on a size-limited tmpfs of its own, where the machine lets this process
// mount one (root, or a user namespace that allows it); otherwise a plain temporary
// directory, and limited() says so. fill() takes every free byte with one file; release()
// deletes it again.
class LimitedStorage {
 public:
  explicit LimitedStorage(const std::string& size);
  ~LimitedStorage();
  LimitedStorage(const LimitedStorage&) = delete;
  LimitedStorage& operator=(const LimitedStorage&) = delete;

  const std::filesystem::path& path() const { return path_; }
  bool limited() const { return mounted_; }
  void fill();
  void release();

 private:
  std::filesystem::path root_;
  std::filesystem::path path_;
  bool mounted_ = false;
};

}  // namespace quoril::test
