#pragma once

#include <algorithm>
#include <chrono>

namespace quoril {

// The wait before accepting again after a failed accept. Failures such as running out of
// descriptors leave the connection queued, so retrying at once fails at once, forever; the
// wait doubles per failure in a row up to `longest`, and one success resets it.
class AcceptBackoff {
 public:
  AcceptBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest)
      : first_(first), longest_(longest) {}

  std::chrono::milliseconds failed() {
    next_ = next_.count() == 0 ? first_ : std::min(next_ * 2, longest_);
    return next_;
  }
  void succeeded() { next_ = {}; }
  // True after a failure that no success has followed yet.
  bool failing() const { return next_.count() != 0; }

 private:
  std::chrono::milliseconds first_;
  std::chrono::milliseconds longest_;
  std::chrono::milliseconds next_{};
};

}  // namespace quoril
