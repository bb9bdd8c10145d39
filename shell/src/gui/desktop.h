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
  PosixProcess(int argc, char** argv) : argv_(argv, argv + argc) {}
  [[noreturn]] void exit(int status) override;
  Error restart() override;

 private:
  std::vector<char*> argv_;
};

}  // namespace quoril
