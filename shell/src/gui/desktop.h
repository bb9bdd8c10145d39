#pragma once

#include <string>
#include <vector>

#include "native.h"

namespace quoril {

class GioDesktop final : public Desktop {
 public:
  Result<bool> open_uri(std::string_view uri) override;
};

class PosixProcess final : public ProcessControl {
 public:
  PosixProcess(int argc, char** argv);
  [[noreturn]] void exit(int status) override;
  Error restart() override;
  void set_restart_fallback(std::function<void()> fallback) override {
    fallback_ = std::move(fallback);
  }

  // The executable file as it was found at start: an update replaces this file.
  const std::string& executable() const { return executable_; }

 private:
  std::vector<char*> argv_;
  std::string executable_;
  std::function<void()> fallback_;
};

}  // namespace quoril
