/*
 * Parses a streamed multipart/form-data body in one forward pass over a fixed 64 KiB buffer.
 * Reader owns the buffer and keeps absolute offsets; skip_to finds a needle with a
 * Boyer-Moore-Horspool searcher and can hand the skipped bytes to a Collect, which caps how much
 * text is kept. parse_form finds the first boundary, then for each part calls read_part_header and
 * skips to the next delimiter. A text part's bytes are collected as its value, while the file part
 * keeps only its offset and length. Any failure yields a FormResult holding a message instead of
 * the form.
 */
#include "http/multipart.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <vector>

#include "http/header_params.hpp"

namespace quoril {
namespace {

// The buffer size, and so the memory one parse costs whatever the body's size.
constexpr std::size_t kPiece = 64 * 1024;
// With the "\r\n--" prefix a delimiter is at most 74 bytes, far below kPiece, so a partial match
// kept at the buffer's end always leaves room to read more.
constexpr std::size_t kMaxBoundary = 70;

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

using http_header::trim;

// Bytes collected on the way to a search match, up to a limit.
struct Collect {
  // A null text discards the bytes; this is used for the file part and for skips that need no
  // text.
  std::string* text = nullptr;
  std::size_t limit = 0;
  bool over = false;

  void add(std::string_view bytes) {
    if (!text) {
      return;
    }
    // An add that would pass the limit appends nothing and sets over, so text never exceeds the
    // limit; callers stop once over is set.
    if (text->size() + bytes.size() > limit) {
      over = true;
      return;
    }
    text->append(bytes);
  }
};

// Sequential reading of the body in pieces, with absolute offsets.
class Reader {
 public:
  explicit Reader(std::istream& in) : in_(in), buffer_(kPiece) {}

  // base_ counts the bytes fill has dropped from the buffer's front: base_ 65536 with start_ 10
  // gives offset 65546 in the body.
  std::uint64_t offset() const { return base_ + start_; }

  // Moves up to the next occurrence of `needle`, handing the skipped bytes to `collect`
  // when given. False when the body ends first or the collected bytes exceed their limit.
  bool skip_to(std::string_view needle, Collect* collect = nullptr) {
    // A throwaway Collect with null text lets skip_to_impl always take a reference.
    Collect none;
    return skip_to_impl(needle, collect ? *collect : none);
  }

  // Consumes `literal` when the body continues with it.
  bool take(std::string_view literal) {
    // Reads more until the literal's length is buffered. A mismatch consumes nothing, so
    // parse_form can try "--" and then "\r\n" at the same place.
    while (end_ - start_ < literal.size()) {
      if (!fill()) {
        return false;
      }
    }
    if (std::memcmp(buffer_.data() + start_, literal.data(), literal.size()) != 0) {
      return false;
    }
    start_ += literal.size();
    return true;
  }

 private:
  bool skip_to_impl(std::string_view needle, Collect& collect_into) {
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    while (true) {
      std::string_view hay(buffer_.data() + start_, end_ - start_);
      auto found = std::search(hay.begin(), hay.end(), searcher);
      if (found != hay.end()) {
        auto n = static_cast<std::size_t>(found - hay.begin());
        collect_into.add(hay.substr(0, n));
        start_ += n;
        return true;
      }
      // A match may straddle the end of what is buffered: keep its possible beginning.
      auto keep = std::min(hay.size(), needle.size() - 1);
      collect_into.add(hay.substr(0, hay.size() - keep));
      start_ = end_ - keep;
      // Over is checked before reading more, so a field past its limit stops the parse without
      // scanning the rest of the body.
      if (collect_into.over || !fill()) {
        return false;
      }
    }
  }

  bool fill() {
    // Compacts the unconsumed bytes to the front; base_ grows by the same amount, so offset() is
    // unchanged.
    if (start_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
      base_ += start_;
      end_ -= start_;
      start_ = 0;
    }
    // A full buffer cannot take more; after compaction that means unconsumed bytes fill all 64
    // KiB. A stream that has already hit its end also stops here.
    if (end_ == buffer_.size() || !in_) {
      return false;
    }
    in_.read(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
    // gcount counts a short final read as well; zero bytes means the body has ended.
    auto got = static_cast<std::size_t>(in_.gcount());
    end_ += got;
    return got > 0;
  }

  std::istream& in_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::uint64_t base_ = 0;
};

struct PartHeader {
  std::string name;
  // The optional tells an absent filename from an empty one: filename="" still marks a file part.
  std::optional<std::string> filename;
};

FormResult failure(std::string message) {
  return FormResult{std::nullopt, std::move(message)};
}

// The header block of one part, through its blank line.
std::optional<PartHeader> read_part_header(Reader& reader, const FormLimits& limits,
                                           std::string& error) {
  // One budget covers every line of the block, each line plus its CRLF: with 8192, a 100-byte line
  // leaves 8090.
  std::size_t budget = limits.max_header_bytes;
  std::optional<PartHeader> header;
  while (true) {
    std::string line;
    Collect collect{&line, budget};
    if (!reader.skip_to("\r\n", &collect) || collect.over) {
      error = collect.over ? "表单字段头过长" : "表单数据不完整";
      return std::nullopt;
    }
    // The result is ignored because skip_to has just stopped at this CRLF.
    reader.take("\r\n");
    budget -= line.size();
    // Clamps at zero when the CRLF would cross the remaining budget, which keeps the unsigned
    // value from wrapping.
    budget = budget >= 2 ? budget - 2 : 0;
    // The empty line ends the header block.
    if (line.empty()) {
      break;
    }
    auto colon = line.find(':');
    if (colon == std::string::npos) {
      error = "表单字段头格式错误";
      return std::nullopt;
    }
    std::string_view value = trim(std::string_view(line).substr(colon + 1));
    // Other headers, such as a part's Content-Type, are accepted and ignored.
    if (!iequals(trim(std::string_view(line).substr(0, colon)), "Content-Disposition")) {
      continue;
    }
    auto semi = value.find(';');
    if (!iequals(trim(value.substr(0, semi)), "form-data")) {
      error = "表单字段头格式错误";
      return std::nullopt;
    }
    auto params = http_header::params(value);
    auto name = params.find("name");
    if (name == params.end() || name->second.empty()) {
      error = "表单字段缺少名称";
      return std::nullopt;
    }
    // A later Content-Disposition line in the same block replaces an earlier one.
    header = PartHeader{name->second, std::nullopt};
    if (auto file = params.find("filename"); file != params.end()) {
      header->filename = file->second;
    }
  }
  // A block with no Content-Disposition at all gets the same message as a missing name.
  if (!header) {
    error = "表单字段缺少名称";
  }
  return header;
}

}  // namespace

std::optional<std::string> form_boundary(std::string_view content_type) {
  auto semi = content_type.find(';');
  // When there is no ';', semi is npos and the whole value is compared. The type is matched
  // without regard to case.
  if (!iequals(trim(content_type.substr(0, semi)), "multipart/form-data")) {
    return std::nullopt;
  }
  auto params = http_header::params(content_type);
  auto boundary = params.find("boundary");
  if (boundary == params.end() || boundary->second.empty() ||
      boundary->second.size() > kMaxBoundary) {
    return std::nullopt;
  }
  // Only printable ASCII boundaries are accepted.
  for (unsigned char c : boundary->second) {
    if (c < 0x20 || c > 0x7e) {
      return std::nullopt;
    }
  }
  return boundary->second;
}

FormResult parse_form(std::istream& in, std::string_view boundary, std::string_view file_field,
                      const FormLimits& limits) {
  if (boundary.empty() || boundary.size() > kMaxBoundary) {
    return failure("表单分隔符无效");
  }
  // The first boundary needs no leading CRLF because it may open the body. Later delimiters
  // include the CRLF before them, which belongs to the delimiter and not to the preceding part's
  // content.
  const std::string first = "--" + std::string(boundary);
  const std::string delimiter = "\r\n" + first;
  Reader reader(in);
  // Anything before the first delimiter is preamble, which multipart says to ignore.
  if (!reader.skip_to(first)) {
    return failure("表单数据不完整");
  }
  // skip_to only positions the reader at the match; take consumes it.
  reader.take(first);

  FormData form;
  while (true) {
    // "--" right after a delimiter marks the closing one; the epilogue after it is never read.
    if (reader.take("--")) {
      return FormResult{std::move(form), {}};
    }
    if (!reader.take("\r\n")) {
      return failure("表单数据格式错误");
    }
    std::string error;
    auto header = read_part_header(reader, limits, error);
    if (!header) {
      return failure(error);
    }
    // start is the first content byte after the header block's blank line.
    const auto start = reader.offset();
    bool is_file = header->name == file_field && header->filename.has_value();
    std::string value;
    // A file's bytes are not kept, so its size is not bounded by max_field_bytes. A part named
    // file_field without a filename, or any other part with one, is read as a text field.
    Collect collect{is_file ? nullptr : &value, limits.max_field_bytes};
    if (!reader.skip_to(delimiter, &collect) || collect.over) {
      return failure(collect.over ? "表单字段过长：" + header->name : "表单数据不完整");
    }
    // The length excludes the CRLF before the delimiter: content "abc" gives length 3.
    const auto length = reader.offset() - start;
    reader.take(delimiter);
    if (is_file) {
      if (form.file) {
        return failure("一次只能上传一个文件");
      }
      form.file = FormFile{std::move(*header->filename), start, length};
    } else if (form.fields.size() >= limits.max_fields) {
      return failure("表单字段过多");
    } else if (!form.fields.emplace(header->name, std::move(value)).second) {
      return failure("表单字段重复：" + header->name);
    }
  }
}

}  // namespace quoril
