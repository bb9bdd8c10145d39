/*
 * Serves stored uploads under /files/, with single byte ranges for media seeking. parse_range
 * reduces a Range header to whole file, one inclusive range, or unsatisfiable; stored_file checks
 * the name, resolves it under the root, picks an inline media type or a forced download, and then
 * sends either the whole file by path or at most max_part bytes of the asked range with a 206 or
 * 416 reply.
 */
#include "http/stored_files.hpp"

#include <charconv>

#include "files/file_io.hpp"
#include "files/media_types.hpp"
#include "files/stored_names.hpp"
#include "http/replies.hpp"
#include "http/static_files.hpp"

namespace quoril {
namespace {

// The whole text must be digits: empty text, a sign, trailing characters or a value too large for
// 64 bits all give nothing.
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

RangeCheck parse_range(std::string_view header, std::uint64_t size, ByteRange& range) {
  constexpr std::string_view kUnit = "bytes=";
  if (!header.starts_with(kUnit)) {
    return RangeCheck::Whole;
  }
  auto spec = header.substr(kUnit.size());
  auto dash = spec.find('-');
  // Several ranges such as "0-1,5-9" are answered with the whole file rather than a multipart
  // reply.
  if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) {
    return RangeCheck::Whole;
  }
  auto first = number(spec.substr(0, dash));
  auto last = number(spec.substr(dash + 1));
  // No start: the text before the dash was empty ("-n") or not a number, which the next check
  // sends to the whole file.
  if (!first) {
    // "-n": the last n bytes.
    if (!last || !spec.substr(0, dash).empty()) {
      return RangeCheck::Whole;
    }
    // "-0" asks for no bytes, and an empty file has no last bytes to give.
    if (*last == 0 || size == 0) {
      return RangeCheck::Unsatisfiable;
    }
    // For a 1000-byte file "-200" gives 800 to 999, and "-5000" gives 0 to 999.
    range = {size - std::min(*last, size), size - 1};
    return RangeCheck::Part;
  }
  // An end that is given but unreadable, or below the start as in "9-3", gives the whole file; an
  // absent end as in "100-" continues.
  if (dash + 1 < spec.size() && (!last || *last < *first)) {
    return RangeCheck::Whole;
  }
  if (*first >= size) {
    return RangeCheck::Unsatisfiable;
  }
  // The end is clamped to the file: on 1000 bytes "100-5000" becomes 100 to 999 and "100-" the
  // same.
  range = {*first, last ? std::min(*last, size - 1) : size - 1};
  return RangeCheck::Part;
}

HttpResponse stored_file(const std::filesystem::path& root, std::string_view path,
                         std::string_view range_header, std::uint64_t max_part) {
  // The name is checked before resolving, so a malformed name never reaches the disk.
  if (!is_stored_file_path(path)) {
    return json_error(404, 404, "文件不存在");
  }
  auto file = resolve_static(root, "/" + std::string(path));
  if (!file) {
    return json_error(404, 404, "文件不存在");
  }
  HttpResponse reply;
  // Names are random and never reused, so a browser keeps a file for good; but only the
  // browser: pictures from private conversations must never sit in a shared cache or proxy.
  reply.headers.emplace_back("Cache-Control", "private, max-age=31536000, immutable");
  reply.headers.emplace_back("Accept-Ranges", "bytes");
  // The extension alone decides: a known media type is served inline with its own MIME type.
  if (auto media = media_type_for_extension(extension_of(path))) {
    reply.content_type = std::string(media->mime);
  } else {
    // Not something the service stores itself: never rendered in a page of this origin.
    reply.content_type = content_type_for(*file);
    reply.headers.emplace_back("Content-Disposition", "attachment");
  }

  // The throwing overload of file_size: a file removed after resolving ends in an exception, not a
  // reply.
  const auto size = std::filesystem::file_size(*file);
  ByteRange range;
  switch (parse_range(range_header, size, range)) {
    case RangeCheck::Whole:
      reply.file = *file;
      return reply;
    case RangeCheck::Unsatisfiable:
      reply.status = 416;
      reply.content_type.clear();
      reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
      return reply;
    case RangeCheck::Part:
      break;
  }
  // For a range 0 to 9999999 with the default 1 MiB, last becomes 1048575, and Content-Range says
  // so, so the client knows to ask again from 1048576.
  range.last = std::min(range.last, range.first + max_part - 1);
  reply.status = 206;
  reply.body = read_range(*file, range.first, range.last - range.first + 1);
  reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                  std::to_string(range.last) + "/" +
                                                  std::to_string(size));
  return reply;
}

}  // namespace quoril
