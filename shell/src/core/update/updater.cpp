/*
 * Finds and fetches signed updates. check downloads the manifest and keeps it only when its
 * version is newer. download streams the build into a StagedFile while hashing it, then verify
 * checks the minisign signature and the trusted comment against that digest. The StagedFile is
 * returned only after verification passes, so a rejected download is unlinked when the local
 * `file` goes out of scope.
 */
#include "updater.h"

#include "minisign.h"
#include "url_pattern.h"
#include "version.h"

namespace quoril {
namespace {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that itself contains `from` is
  // not expanded again. For example, "{{arch}}" with "x86_64" turns "/u/{{arch}}" into
  // "/u/x86_64".
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::string expand_endpoint(std::string endpoint, std::string_view target, std::string_view arch) {
  return replace_all(replace_all(std::move(endpoint), "{{target}}", target), "{{arch}}", arch);
}

Result<std::optional<UpdateManifest>> Updater::check(std::chrono::milliseconds timeout,
                                                     const std::atomic<bool>* cancel) const {
  // An empty endpoint fails before any request is made.
  if (settings_.endpoint.empty())
    return Error{"未配置更新地址"};
  std::string body;
  // kMaxManifestSize is passed as the request's size limit, and every chunk received is appended
  // to `body`.
  HttpGetRequest request{settings_.endpoint, origin_of(settings_.endpoint),
                         kMaxManifestSize,   timeout,
                         settings_.pace,     cancel};
  HttpGetHandlers handlers{nullptr, [&body](std::string_view bytes) -> Result<bool> {
                             body.append(bytes);
                             return true;
                           }};
  auto fetched = http_get(request, handlers);
  if (!fetched)
    return fetched.error();
  auto manifest = parse_update_manifest(body, settings_.platform);
  if (!manifest)
    return manifest.error();
  // A manifest version that is not newer, or any version that does not parse, yields an empty
  // optional rather than an error.
  if (!is_newer_version(manifest.value().version, settings_.current_version))
    return std::optional<UpdateManifest>();
  return std::optional<UpdateManifest>(std::move(manifest).value());
}

Result<StagedFile> Updater::download(const UpdateManifest& update, const DownloadProgress& progress,
                                     const std::atomic<bool>* cancel) const {
  // Refuse what cannot be installed before fetching a byte of it.
  if (!is_newer_version(update.version, settings_.current_version)) {
    return Error{"更新版本 " + update.version + " 不比当前版本 " + settings_.current_version +
                 " 新"};
  }
  // Fails before any network access when the executable's folder is not writable.
  auto staged = StagedFile::create(settings_.executable);
  if (!staged)
    return staged.error();
  StagedFile file = std::move(staged).value();
  FileHasher hasher;
  // The manifest's size is passed as the size limit. The origin comes from the manifest endpoint,
  // not from the download URL.
  HttpGetRequest request{update.url,     origin_of(settings_.endpoint),
                         update.size,    std::chrono::milliseconds(0),
                         settings_.pace, cancel};
  std::uint64_t received = 0;
  HttpGetHandlers handlers{
      [&progress](std::optional<std::uint64_t> length) {
        progress({DownloadEvent::Kind::Started, length, 0});
      },
      [&](std::string_view bytes) -> Result<bool> {
        // Each chunk is hashed before it is written. Progress is reported only for chunks written
        // successfully, and a write error is returned to http_get.
        hasher.update(bytes);
        received += bytes.size();
        auto written = file.write(bytes);
        if (written)
          progress({DownloadEvent::Kind::Progress, std::nullopt, bytes.size()});
        return written;
      }};
  auto fetched = http_get(request, handlers);
  if (!fetched)
    return fetched.error();
  // A short body fails here even when http_get succeeded, for example 900 of 1000 bytes.
  if (received != update.size) {
    return Error{"下载不完整：收到 " + std::to_string(received) + " 字节，应为 " +
                 std::to_string(update.size) + " 字节"};
  }
  progress({DownloadEvent::Kind::Finished, std::nullopt, 0});
  // The digest covers exactly the bytes written to the staged file.
  auto verified = verify(update, hasher.finish());
  if (!verified)
    return verified.error();
  return file;
}

Result<bool> Updater::verify(const UpdateManifest& update, const FileDigest& digest) const {
  auto key = parse_minisign_key(settings_.pubkey);
  // A configured key that fails to parse is reported with a fixed message.
  if (!key)
    return Error{"未配置有效的更新公钥"};
  auto sig = parse_minisign_signature(update.signature);
  if (!sig)
    return sig.error();
  auto ok = verify_minisign(key.value(), sig.value(), digest);
  if (!ok)
    return ok.error();
  // A genuine signature of another build or file must not pass for this one: the signed
  // comment names both.
  const auto fields = trusted_comment_fields(sig.value().trusted_comment);
  const auto version = fields.find("version");
  const auto file = fields.find("file");
  const std::string expected_file = url_file_name(update.url);
  // compare_versions treats "v1.2.0" and "1.2.0+7" as equal to "1.2.0". An unparseable version
  // gives nullopt, which compares unequal to 0 and so fails.
  if (version == fields.end() || compare_versions(version->second, update.version) != 0) {
    return Error{"签名所属的版本（" + (version == fields.end() ? "未知" : version->second) +
                 "）与清单中的版本（" + update.version + "）不符"};
  }
  // The name must equal exactly the one url_file_name takes from the manifest's download URL.
  if (file == fields.end() || file->second != expected_file) {
    return Error{"签名所属的文件（" + (file == fields.end() ? "未知" : file->second) +
                 "）与下载的文件（" + expected_file + "）不符"};
  }
  return true;
}

}  // namespace quoril
