#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "http_get.h"
#include "manifest.h"
#include "minisign.h"
#include "result.h"
#include "staged_file.h"

namespace quoril {

struct UpdaterSettings {
  std::string endpoint;  // manifest URL, placeholders already filled in
  std::string platform;  // manifest platform key, "linux-x86_64"
  std::string pubkey;
  std::string current_version;
  std::filesystem::path executable;  // the file an update replaces
  Pace pace;
};

struct DownloadEvent {
  enum class Kind { Started, Progress, Finished } kind;
  std::optional<std::uint64_t> content_length;  // Started
  std::uint64_t chunk_length = 0;               // Progress
};
using DownloadProgress = std::function<void(const DownloadEvent&)>;

// Largest manifest the updater reads.
inline constexpr std::uint64_t kMaxManifestSize = 64 * 1024;

// Finds, fetches and checks signed builds. Blocking: the shell runs it on worker threads.
// Nothing reaches the executable's place unless its minisign signature verifies against the
// configured key and its trusted comment names the manifest's version and file.
class Updater {
 public:
  explicit Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

  // The manifest of a newer build, or nothing when the published one is not newer.
  Result<std::optional<UpdateManifest>> check(std::chrono::milliseconds timeout,
                                              const std::atomic<bool>* cancel = nullptr) const;

  // Downloads the build beside the executable and verifies it; the result is ready to install.
  Result<StagedFile> download(const UpdateManifest& update, const DownloadProgress& progress,
                              const std::atomic<bool>* cancel = nullptr) const;

  const UpdaterSettings& settings() const { return settings_; }

 private:
  Result<bool> verify(const UpdateManifest& update, const FileDigest& digest) const;

  UpdaterSettings settings_;
};

// Fills "{{target}}" and "{{arch}}" of a configured endpoint.
std::string expand_endpoint(std::string endpoint, std::string_view target, std::string_view arch);

}  // namespace quoril
