#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>

namespace quoril::test {

// A TCP relay on loopback that stands between one client and the service and does to the
// traffic what real networks do, all in user space:
//  - cut(): the link goes dead. Nothing is forwarded either way and nothing is closed, as when
//    packets are lost on the way; the bytes wait in the kernel's buffers like segments the
//    sender's TCP would retransmit, and flow again after restore() unless an end gave up.
//  - set_delay(): every chunk waits a random time in [low, high]. Within one connection the
//    order stays (TCP never hands bytes over out of order); chunks of different connections
//    overtake each other, so requests and socket frames arrive reordered.
// New connections go to the upstream port set last, so the service can be restarted on a
// new port behind the same proxy.
class FaultProxy {
 public:
  explicit FaultProxy(std::uint16_t upstream);
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  std::uint16_t port() const { return port_; }
  void set_upstream(std::uint16_t port) { upstream_ = port; }
  void cut() { cut_ = true; }
  void restore() { cut_ = false; }
  void set_delay(std::chrono::milliseconds low, std::chrono::milliseconds high);

 private:
  void run();

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::atomic<std::uint16_t> upstream_;
  std::atomic<bool> cut_{false};
  std::atomic<bool> stopping_{false};
  std::mutex delay_mutex_;
  std::chrono::milliseconds delay_low_{0};
  std::chrono::milliseconds delay_high_{0};
  std::thread loop_;
};

}  // namespace quoril::test
