// Socket frames as a client sends them: parsing must refuse or accept every input without
// crashing, and an accepted frame must survive being written out and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "realtime/frame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = quoril::parse_frame(text);
  auto* frame = std::get_if<quoril::Frame>(&parsed);
  if (!frame) {
    return 0;
  }
  auto again = quoril::parse_frame(quoril::frame_text(frame->event, frame->payload, frame->ackid));
  auto* copy = std::get_if<quoril::Frame>(&again);
  if (!copy || copy->event != frame->event || copy->ackid != frame->ackid ||
      copy->payload != frame->payload) {
    std::abort();
  }
  return 0;
}
