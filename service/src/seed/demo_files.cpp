/*
 * Builds the demo's media in memory and writes it to disk: a 1280x720 release board drawn as
 * filled rectangles on an RGB canvas and encoded to PNG with zlib, a two-note WAV chime, and
 * attachment files registered as finished uploads. The picture and the sound are written only when
 * their file is missing, so a deleted file comes back at the next start and an existing one is
 * never rewritten. Attachments are written on every call, under a new random id.
 */
#include "seed/demo_files.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/chunked_uploads.hpp"
#include "files/file_io.hpp"
#include "security/random.hpp"

namespace quoril {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Rgb {
  std::uint8_t r, g, b;
};

// A release board: a title bar over three columns of task cards.
class Canvas {
 public:
  // Three bytes per pixel, in rows; starts as the light background.
  Canvas() : pixels_(static_cast<std::size_t>(kWidth) * kHeight * 3) {
    fill(0, 0, kWidth, kHeight, {244, 246, 250});
  }

  void fill(int x, int y, int w, int h, Rgb colour) {
    // Clips at the right and bottom edges only.
    for (int row = y; row < y + h && row < kHeight; ++row) {
      for (int col = x; col < x + w && col < kWidth; ++col) {
        auto at = (static_cast<std::size_t>(row) * kWidth + col) * 3;
        pixels_[at] = colour.r;
        pixels_[at + 1] = colour.g;
        pixels_[at + 2] = colour.b;
      }
    }
  }

  // Rows each led by filter byte 0 (none), as PNG image data wants them.
  std::string scanlines() const {
    // 720 rows of 1 + 3840 bytes: 2,765,520 bytes before compression.
    std::string raw;
    raw.reserve(static_cast<std::size_t>(kHeight) * (kWidth * 3 + 1));
    for (int row = 0; row < kHeight; ++row) {
      raw.push_back('\0');
      auto begin = pixels_.begin() + static_cast<std::ptrdiff_t>(row) * kWidth * 3;
      raw.append(begin, begin + kWidth * 3);
    }
    return raw;
  }

 private:
  std::vector<char> pixels_;
};

void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// The length counts only the data; the CRC covers the type and the data, as PNG requires.
void chunk(std::string& png, const char* type, const std::string& data) {
  put_u32(png, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  put_u32(png, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

std::string encode_png(const Canvas& canvas) {
  auto raw = canvas.scanlines();
  // compressBound gives the worst case; compress2 writes the real length back into packed_size,
  // and the string is cut to it.
  uLongf packed_size = compressBound(raw.size());
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9) != Z_OK) {
    throw std::runtime_error("cannot compress the demo picture");
  }
  packed.resize(packed_size);
  std::string header;
  put_u32(header, kWidth);
  put_u32(header, kHeight);
  // Bit depth 8, colour type 2, then compression, filter and interlace set to 0.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});
  return png;
}

Canvas release_board() {
  Canvas canvas;
  canvas.fill(0, 0, kWidth, 72, {31, 111, 235});
  canvas.fill(40, 24, 220, 24, {255, 255, 255});
  constexpr std::array<Rgb, 3> kStripes{{{245, 166, 35}, {31, 111, 235}, {46, 160, 67}}};
  constexpr std::array<int, 3> kCards{4, 3, 5};
  for (int column = 0; column < 3; ++column) {
    // Columns are 387 wide and 413 apart; the third one ends at 40 + 826 + 387 = 1253, inside
    // 1280.
    int x = 40 + column * 413;
    canvas.fill(x, 104, 387, 584, {230, 234, 240});
    canvas.fill(x + 16, 120, 160, 18, {120, 130, 145});
    for (int card = 0; card < kCards[column]; ++card) {
      // Cards are 88 tall and 104 apart; the fifth card in the third column ends at 156 + 416 + 88
      // = 660, inside the column's end at 688.
      int y = 156 + card * 104;
      canvas.fill(x + 16, y, 355, 88, {255, 255, 255});
      canvas.fill(x + 16, y, 6, 88, kStripes[column]);
      // The bars shorten with each card: 220 for card 0 down to 140 for card 4.
      canvas.fill(x + 38, y + 18, 220 - card * 20, 14, {60, 64, 72});
      canvas.fill(x + 38, y + 46, 280 - card * 30, 10, {170, 176, 186});
      canvas.fill(x + 38, y + 64, 140, 10, {170, 176, 186});
    }
  }
  return canvas;
}

void put_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

// Two soft notes, 16-bit mono PCM at 16 kHz: what a voice message plays.
std::string chime_wav() {
  constexpr std::uint32_t kRate = 16000;
  constexpr double kPi = 3.14159265358979323846;
  constexpr std::array<double, 2> kNotes{659.25, 880.0};
  // 12000 samples (0.75 s) per note, so 24000 samples and 48000 data bytes in all.
  constexpr std::uint32_t kNoteSamples = kRate * 3 / 4;
  std::string samples;
  for (double note : kNotes) {
    for (std::uint32_t i = 0; i < kNoteSamples; ++i) {
      double t = static_cast<double>(i) / kRate;
      // Rises linearly over the first 5 ms (t*200 reaches 1 at 0.005 s), then decays; a peak of
      // 9000 stays within int16.
      double envelope = std::exp(-3.0 * t) * std::min(1.0, t * 200);
      auto value = static_cast<std::int16_t>(9000 * envelope * std::sin(2 * kPi * note * t));
      // The cast to uint16 keeps the two's-complement bits for the little-endian write.
      put_le(samples, static_cast<std::uint16_t>(value), 2);
    }
  }
  std::string wav = "RIFF";
  // The RIFF size counts the 36 header bytes after this field plus the data.
  put_le(wav, static_cast<std::uint32_t>(36 + samples.size()), 4);
  wav += "WAVEfmt ";
  put_le(wav, 16, 4);         // format chunk size
  put_le(wav, 1, 2);          // PCM
  put_le(wav, 1, 2);          // mono
  put_le(wav, kRate, 4);      // sample rate
  put_le(wav, kRate * 2, 4);  // bytes per second
  put_le(wav, 2, 2);          // bytes per sample frame
  put_le(wav, 16, 2);         // bits per sample
  wav += "data";
  put_le(wav, static_cast<std::uint32_t>(samples.size()), 4);
  return wav + samples;
}

// bytes is called only when the file is missing, so the PNG is encoded only then.
void ensure_file(const std::filesystem::path& file, const std::function<std::string()>& bytes) {
  if (std::filesystem::exists(file)) {
    return;
  }
  std::filesystem::create_directories(file.parent_path());
  write_file(file, bytes());
}

}  // namespace

void ensure_demo_picture(const std::filesystem::path& files_root) {
  ensure_file(files_root / "demo" / "release-board_1280x720.png",
              [] { return encode_png(release_board()); });
}

void ensure_demo_sound(const std::filesystem::path& files_root) {
  ensure_file(files_root / "demo" / "chime.wav", chime_wav);
}

std::string seed_attachment(UploadStore& uploads, const std::filesystem::path& uploads_dir,
                            std::int64_t owner, const std::string& name, const std::string& bytes,
                            std::int64_t now) {
  auto size = static_cast<std::int64_t>(bytes.size());
  // Rounds up: 1 byte gives one chunk, 0 bytes give none. The same count is passed for both chunk
  // fields, so the upload reads as fully received.
  auto chunks = (size + ChunkedUploads::kShardSize - 1) / ChunkedUploads::kShardSize;
  Upload upload{random_hex(16),    owner, name, size, ChunkedUploads::kShardSize, chunks, chunks,
                UploadState::Sent, now};
  std::filesystem::create_directories(uploads_dir);
  // The file is written to its complete-upload path before the record is created.
  write_file(complete_upload_file(uploads_dir, upload.upload_id), bytes);
  uploads.create(upload);
  return upload.upload_id;
}

}  // namespace quoril
