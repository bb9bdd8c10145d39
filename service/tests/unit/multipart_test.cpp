/*
 * Checks the multipart form reader: form_boundary takes the boundary out of a Content-Type,
 * http_header::params splits a Content-Disposition value into parameters, and parse_form reads a
 * body from a stream, keeping fields as text and reporting the single file part as an offset and
 * length within the body. Bodies are built from part(), each with boundary XyZ. Work is measured
 * through CountingTraits, whose shared steps counter is reset before each call and read after it.
 */
#include "http/multipart.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "counting_traits.hpp"
#include "http/header_params.hpp"

namespace quoril {
namespace {
using namespace std::string_literals;

// Always uses boundary XyZ and treats a part named "file" that has a filename as the file.
FormResult parse(const std::string& body, const FormLimits& limits = {}) {
  std::istringstream in(body);
  return parse_form(in, "XyZ", "file", limits);
}

// One part: delimiter line, Content-Disposition header, blank line, content and the CRLF that
// precedes the next delimiter.
std::string part(const std::string& disposition, const std::string& content) {
  return "--XyZ\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n" + content + "\r\n";
}

TEST(MultipartTest, BoundaryComesOnlyFromAFormContentType) {
  EXPECT_EQ(form_boundary("multipart/form-data; boundary=----WebKitFormBoundaryA1b2"),
            "----WebKitFormBoundaryA1b2");
  // Type and parameter name match whatever their case, and a quoted value keeps its space and
  // semicolon.
  EXPECT_EQ(form_boundary("Multipart/Form-Data;boundary=\"a b;c\""), "a b;c");
  EXPECT_FALSE(form_boundary("application/json"));
  EXPECT_FALSE(form_boundary("multipart/form-data"));
  EXPECT_FALSE(form_boundary("multipart/form-data; boundary="));
  // A boundary of 71 characters is longer than the 70 that multipart allows.
  EXPECT_FALSE(form_boundary("multipart/form-data; boundary=" + std::string(71, 'a')));
}

// A part's header is up to 8 KiB of request data: reading its parameters must not search the
// rest of it again at every ';' or '"'.
TEST(MultipartTest, HeaderParametersAreReadInLinearWork) {
  auto repeated = [](std::string_view piece, std::size_t times, std::string_view tail) {
    std::string text = "form-data";
    for (std::size_t i = 0; i < times; ++i) {
      text += piece;
    }
    return text + std::string(tail);
  };
  struct Case {
    const char* what;
    std::string_view piece;
    std::string_view tail;
  } cases[] = {
      {"segments without '=' before one far away", ";", "=x"},
      {"segments without '=' and none at all", "; a", ""},
      {"unclosed quotes", "; a=\"", ""},
      {"many short parameters", "; a=b", ""},
      {"quoted values full of ';'", "; a=\";;;\"", ""},
  };
  auto steps_of = [](const std::string& value) {
    CountingTraits::steps = 0;
    // Counted views make every character comparison and search increment the steps counter.
    http_header::params(std::basic_string_view<char, CountingTraits>(value.data(), value.size()));
    return CountingTraits::steps;
  };
  constexpr std::size_t kSmall = 500;
  for (const auto& c : cases) {
    auto small = steps_of(repeated(c.piece, kSmall, c.tail));
    auto large = steps_of(repeated(c.piece, 4 * kSmall, c.tail));
    // Four times the input may take at most 4.5 times the steps; a search repeated at each ';' or
    // '"' would grow about sixteenfold.
    EXPECT_LE(static_cast<double>(large), 4.5 * static_cast<double>(small))
        << c.what << ": " << small << " → " << large << " steps";
  }
}

TEST(MultipartTest, HeaderParametersKeepTheirMeaning) {
  struct Case {
    const char* value;
    std::map<std::string, std::string> params;
  } cases[] = {
      {"form-data; name=\"a\"; filename=\"b.png\"", {{"name", "a"}, {"filename", "b.png"}}},
      {"form-data;NAME = x ;junk; filename=\"a;b\\\"c\"", {{"name", "x"}, {"filename", "a;b\"c"}}},
      {"form-data; ;; =v; name=", {{"", "v"}, {"name", ""}}},
      {"form-data; name=\"open", {{"name", "open"}}},
      {"form-data", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(http_header::params(std::string_view(c.value)), c.params) << c.value;
  }
}

TEST(MultipartTest, FieldsAndTheFileByteRange) {
  // The file's bytes hold a CRLF, a NUL and something close to a delimiter.
  const std::string content = "\x89PNG\r\n-XyZ\r\n\0tail"s;
  // Text before the first delimiter and after the closing one is skipped.
  std::string body = "preamble is ignored\r\n" + part("name=\"upload_id\"", "abc") +
                     part("name=\"file\"; filename=\"a \\\"b\\\".png\"", content) +
                     part("name=\"split_index\"", "2") + "--XyZ--\r\nepilogue";
  auto result = parse(body);
  ASSERT_TRUE(result.form) << result.error;
  EXPECT_EQ(result.form->fields.at("upload_id"), "abc");
  EXPECT_EQ(result.form->fields.at("split_index"), "2");
  ASSERT_TRUE(result.form->file);
  EXPECT_EQ(result.form->file->filename, "a \"b\".png");
  // Offset and length index into the body, so that substring is exactly the file's bytes.
  EXPECT_EQ(body.substr(result.form->file->offset, result.form->file->length), content);
}

TEST(MultipartTest, FileLargerThanOneReadPieceKeepsExactBounds) {
  // 200 KiB of content needs several reads from the stream.
  std::string content(200 * 1024, 'a');
  content[64 * 1024 - 2] = '\r';  // a delimiter's start straddling a piece boundary
  content[64 * 1024 - 1] = '\n';
  auto body = part("name=\"file\"; filename=\"big.bin\"", content) + "--XyZ--";
  auto result = parse(body);
  ASSERT_TRUE(result.form) << result.error;
  EXPECT_EQ(result.form->file->length, content.size());
  EXPECT_EQ(body.substr(result.form->file->offset, result.form->file->length), content);
}

TEST(MultipartTest, MalformedOrOversizedFormsAreRefused) {
  // Small limits that the header, field-count and field-length cases below exceed.
  FormLimits small{64, 2, 8};
  const std::string file = part("name=\"file\"; filename=\"x\"", "1");
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"no delimiter at all", "just bytes"},
      {"no closing delimiter", file},
      {"cut inside a part", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nhal"},
      {"header block too long", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\nX-Pad: " +
                                    std::string(100, 'p') + "\r\n\r\nv\r\n--XyZ--"},
      {"header line without colon", "--XyZ\r\nnonsense\r\n\r\nv\r\n--XyZ--"},
      {"part without a name", "--XyZ\r\nContent-Disposition: form-data\r\n\r\nv\r\n--XyZ--"},
      {"not form-data", "--XyZ\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\nv\r\n--XyZ--"},
      {"field too long", part("name=\"a\"", "123456789") + "--XyZ--"},
      {"too many fields",
       part("name=\"a\"", "1") + part("name=\"b\"", "2") + part("name=\"c\"", "3") + "--XyZ--"},
      {"repeated field", part("name=\"a\"", "1") + part("name=\"a\"", "2") + "--XyZ--"},
      {"two files", file + file + "--XyZ--"},
      {"garbage after a delimiter", "--XyZ garbage"},
  };
  for (const auto& c : cases) {
    auto result = parse(c.body, small);
    // Every refused body gives no form and a non-empty error.
    EXPECT_FALSE(result.form) << c.what;
    EXPECT_FALSE(result.error.empty()) << c.what;
  }
}

TEST(MultipartTest, FieldNamedFileWithoutFilenameIsAPlainField) {
  auto result = parse(part("name=\"file\"", "text") + "--XyZ--");
  ASSERT_TRUE(result.form) << result.error;
  // Without a filename, a part named "file" becomes a field and no file is reported.
  EXPECT_FALSE(result.form->file);
  EXPECT_EQ(result.form->fields.at("file"), "text");
}

}  // namespace
}  // namespace quoril
