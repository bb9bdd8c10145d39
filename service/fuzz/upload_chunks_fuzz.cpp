// One chunk of a file upload through the real routes of a seeded service: an upload is
// started for the size on the first line, then the rest (with @ID@ standing for the upload's
// id) arrives as the chunk request's form under the Content-Type given on the first line.
//   first line: <file size> <content type>
// The chunk is refused or taken; an upload that completes holds exactly the announced bytes,
// and an unfinished one never more.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "files/chunked_uploads.hpp"
#include "seeded_app.hpp"

namespace {

std::uintmax_t size_or_zero(const std::filesystem::path& file) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  return ec ? 0 : size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static quoril::fuzz::SeededApp seeded;
  static const auto uid = seeded.demo_uid(2);
  auto& router = seeded.app().router;
  std::string input(reinterpret_cast<const char*>(data), size);
  auto newline = input.find('\n');
  auto space = input.find(' ');
  if (newline == std::string::npos || space > newline) {
    return 0;
  }
  long long file_size = std::strtoll(input.substr(0, space).c_str(), nullptr, 10);
  auto plan = quoril::fuzz::answer_or_refusal(
      *router.find("/api/v1/upload/init-multipart"), "init-multipart", uid,
      {{"file_name", "chunk.bin"}, {"file_size", file_size}});
  if (plan.is_null()) {
    return 0;
  }
  auto id = plan["upload_id"].get<std::string>();
  auto body = input.substr(newline + 1);
  for (auto at = body.find("@ID@"); at != std::string::npos; at = body.find("@ID@", at)) {
    body.replace(at, 4, id);
  }
  auto request = seeded.dir() / "chunk-request";
  std::ofstream(request, std::ios::binary | std::ios::trunc) << body;
  quoril::UploadedBody upload{request, input.substr(space + 1, newline - space - 1)};
  quoril::fuzz::answer_or_refusal(*router.find("/api/v1/upload/multipart"), "multipart", uid,
                                  nlohmann::json::object(), &upload);

  auto dir = quoril::uploads_dir(seeded.app().config.data_dir);
  auto complete = quoril::complete_upload_file(dir, id);
  if (std::filesystem::exists(complete) &&
      size_or_zero(complete) != static_cast<std::uintmax_t>(file_size)) {
    std::abort();  // a finished upload that is not the announced size
  }
  if (size_or_zero(dir / (id + ".part")) > static_cast<std::uintmax_t>(file_size)) {
    std::abort();  // more bytes kept than the file can have
  }
  // Each input starts from nothing, so the per-user cap on open uploads is never reached.
  seeded.app().store.uploads.remove(id);
  std::error_code ec;
  std::filesystem::remove(complete, ec);
  std::filesystem::remove(dir / (id + ".part"), ec);
  return 0;
}
