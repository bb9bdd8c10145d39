#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "store/uploads.hpp"

namespace quoril {

// The picture the demo group's image messages show, written once under `files_root`
// (served as /files/demo/release-board_1280x720.png) when it is missing.
void ensure_demo_picture(const std::filesystem::path& files_root);

// The voice message of the demo's message kinds, written like the picture:
// /files/demo/chime.wav, a short WAV chime.
void ensure_demo_sound(const std::filesystem::path& files_root);

// A file the demo's file messages offer for download: stored as a complete upload of
// `owner` that is already part of a message. Returns its upload id.
std::string seed_attachment(UploadStore& uploads, const std::filesystem::path& uploads_dir,
                            std::int64_t owner, const std::string& name, const std::string& bytes,
                            std::int64_t now);

}  // namespace quoril
