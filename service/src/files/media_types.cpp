/*
 * Recognises a stored file's media type from its leading bytes or from its extension.
 * media_type_of tries fixed signatures in a set order, then the ISO base media brand, then MPEG
 * audio frame bits, and returns the first match. media_type_for_extension scans the same constants
 * through kAll. The helpers at and byte never read past `head`, so a head that is too short fails
 * each test instead of faulting.
 */
#include "files/media_types.hpp"

#include <array>

namespace quoril {
namespace {

constexpr MediaType kPng{MediaKind::Image, "png", "image/png"};
constexpr MediaType kJpeg{MediaKind::Image, "jpg", "image/jpeg"};
constexpr MediaType kGif{MediaKind::Image, "gif", "image/gif"};
constexpr MediaType kWebp{MediaKind::Image, "webp", "image/webp"};
constexpr MediaType kBmp{MediaKind::Image, "bmp", "image/bmp"};
constexpr MediaType kMp4{MediaKind::Video, "mp4", "video/mp4"};
constexpr MediaType kMov{MediaKind::Video, "mov", "video/quicktime"};
constexpr MediaType kWebm{MediaKind::Video, "webm", "video/webm"};
constexpr MediaType kMp3{MediaKind::Audio, "mp3", "audio/mpeg"};
constexpr MediaType kWav{MediaKind::Audio, "wav", "audio/wav"};
constexpr MediaType kOgg{MediaKind::Audio, "ogg", "audio/ogg"};
constexpr MediaType kFlac{MediaKind::Audio, "flac", "audio/flac"};
constexpr MediaType kM4a{MediaKind::Audio, "m4a", "audio/mp4"};
constexpr MediaType kAac{MediaKind::Audio, "aac", "audio/aac"};

constexpr std::array kAll{kPng,  kJpeg, kGif, kWebp, kBmp,  kMp4, kMov,
                          kWebm, kMp3,  kWav, kOgg,  kFlac, kM4a, kAac};

// True only when `head` holds all of `magic` starting at `offset`; a head too short for it is a
// miss, not an error.
bool at(std::string_view head, std::size_t offset, std::string_view magic) {
  return head.size() >= offset + magic.size() && head.substr(offset, magic.size()) == magic;
}

// Past the end this reads as 0, so the frame tests below can check bits without a length check
// first.
unsigned char byte(std::string_view head, std::size_t i) {
  return i < head.size() ? static_cast<unsigned char>(head[i]) : 0;
}

// ISO base media files ("....ftyp" + brand): audio-only brands are M4A, QuickTime is MOV,
// every other brand plays as MP4.
std::optional<MediaType> iso_media(std::string_view head) {
  // Bytes 4..7 must read "ftyp" and bytes 8..11 hold the brand, so fewer than 12 bytes cannot
  // decide.
  if (!at(head, 4, "ftyp") || head.size() < 12) {
    return std::nullopt;
  }
  auto brand = head.substr(8, 4);
  if (brand == "M4A " || brand == "M4B ") {
    return kM4a;
  }
  if (brand == "qt  ") {
    return kMov;
  }
  return kMp4;
}

// An MPEG audio frame header: 11 sync bits, then version and layer bits. Layer III is MP3;
// the layer bits 00 of version 4 are AAC in ADTS framing.
std::optional<MediaType> mpeg_audio(std::string_view head) {
  // E.g. 0xFF 0xFB passes the sync test, because 0xFB & 0xE0 == 0xE0.
  if (byte(head, 0) != 0xFF || (byte(head, 1) & 0xE0) != 0xE0) {
    return std::nullopt;
  }
  // The layer sits in bits 1..2 of byte 1: (0xFB >> 1) & 3 = 1, and the version bits 0xFB & 0x18 =
  // 0x18 are not 01, so this gives MP3.
  auto layer = (byte(head, 1) >> 1) & 0x3;
  if (layer == 1 && (byte(head, 1) & 0x18) != 0x08) {
    return kMp3;
  }
  // E.g. 0xFF 0xF1: (0xF1 >> 1) & 3 = 0 and 0xF1 & 0xF0 = 0xF0, so this gives AAC.
  if (layer == 0 && (byte(head, 1) & 0xF0) == 0xF0) {
    return kAac;
  }
  return std::nullopt;
}

}  // namespace

std::optional<MediaType> media_type_of(std::string_view head) {
  if (at(head, 0, "\x89PNG\r\n\x1a\n")) {
    return kPng;
  }
  if (at(head, 0, "\xFF\xD8\xFF")) {
    return kJpeg;
  }
  if (at(head, 0, "GIF87a") || at(head, 0, "GIF89a")) {
    return kGif;
  }
  // RIFF containers share their first four bytes, and the form type at offset 8 tells WebP from
  // WAV.
  if (at(head, 0, "RIFF") && at(head, 8, "WEBP")) {
    return kWebp;
  }
  if (at(head, 0, "RIFF") && at(head, 8, "WAVE")) {
    return kWav;
  }
  // Besides the zero bytes at 6 and 7, this also needs at least 14 bytes before it accepts a file
  // starting "BM".
  if (at(head, 0, "BM") && head.size() >= 14 && byte(head, 6) == 0 && byte(head, 7) == 0) {
    return kBmp;  // the two reserved header words are zero
  }
  if (at(head, 0, "\x1A\x45\xDF\xA3")) {
    return kWebm;
  }
  if (at(head, 0, "OggS")) {
    return kOgg;
  }
  if (at(head, 0, "fLaC")) {
    return kFlac;
  }
  if (at(head, 0, "ID3")) {
    return kMp3;
  }
  // The looser ftyp and frame-sync tests run last, only after every fixed signature has missed.
  if (auto iso = iso_media(head)) {
    return iso;
  }
  return mpeg_audio(head);
}

// The match is exact and case-sensitive, so callers pass a lower-cased extension, as extension_of
// gives it; "jpeg" finds nothing, because JPEG is listed as "jpg".
std::optional<MediaType> media_type_for_extension(std::string_view extension) {
  for (const auto& type : kAll) {
    if (type.extension == extension) {
      return type;
    }
  }
  return std::nullopt;
}

}  // namespace quoril
