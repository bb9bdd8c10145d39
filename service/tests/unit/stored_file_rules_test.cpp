/*
 * Covers the rules for files the service keeps and serves: media type read from the leading bytes
 * rather than the name, generated media file names, the allowed shape of stored paths, the
 * download header and cleaned upload names, and parsing of the Range header.
 */
#include <gtest/gtest.h>

#include <regex>

#include "files/media_types.hpp"
#include "files/stored_names.hpp"
#include "http/stored_files.hpp"

namespace quoril {
namespace {
using namespace std::string_literals;

// The s suffix makes std::string literals that keep embedded zero bytes. Markup, archives,
// documents, a cut-short head and empty input get no type. Each recognised extension must map back
// to the same mime.
TEST(StoredFileRulesTest, MediaTypeComesFromTheBytes) {
  struct Case {
    std::string head;
    const char* extension;  // nullptr: refused
  } cases[] = {
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, "png"},
      {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, "jpg"},
      {"GIF89a\x01\0\x01\0"s, "gif"},
      {"RIFF\x24\0\0\0WEBPVP8 "s, "webp"},
      {"RIFF\x24\0\0\0WAVEfmt "s, "wav"},
      {"\0\0\0\x20"
       "ftypisom\0\0\x02\0"s,
       "mp4"},
      {"\0\0\0\x14"
       "ftypqt  \0\0\0\0"s,
       "mov"},
      {"\0\0\0\x20"
       "ftypM4A \0\0\0\0"s,
       "m4a"},
      {"\x1A\x45\xDF\xA3\x01\0\0\0"s, "webm"},
      {"ID3\x04\0\0\0\0\0\0"s, "mp3"},
      {"\xFF\xFB\x90\x64"s, "mp3"},
      {"\xFF\xF1\x50\x80"s, "aac"},
      {"OggS\0\x02"s, "ogg"},
      {"fLaC\0\0\0\x22"s, "flac"},
      {"<!doctype html><script>alert(1)</script>", nullptr},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\">", nullptr},
      {"<?xml version=\"1.0\"?>", nullptr},
      {"PK\x03\x04\x14\0"s, nullptr},
      {"%PDF-1.7", nullptr},
      {"\x89PN", nullptr},
      {"\xFF\xEB\x90\x64"s, nullptr},  // reserved MPEG version
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto type = media_type_of(c.head);
    if (!c.extension) {
      EXPECT_FALSE(type) << c.head;
      continue;
    }
    ASSERT_TRUE(type) << c.extension;
    EXPECT_EQ(type->extension, c.extension);
    EXPECT_EQ(media_type_for_extension(c.extension)->mime, type->mime);
  }
  EXPECT_FALSE(media_type_for_extension("html"));
  EXPECT_FALSE(media_type_for_extension("svg"));
}

// A name is 32 lowercase hex digits, then _WxH when a size is given, then the extension. Views
// read the size from the first digits-x-digits-dot in the name. Two unsized calls give different
// names.
TEST(StoredFileRulesTest, MediaNamesCarryThePictureSizeViewsReadBack) {
  auto sized = media_file_name("png", PixelSize{1280, 720});
  EXPECT_TRUE(std::regex_match(sized, std::regex("[0-9a-f]{32}_1280x720\\.png"))) << sized;
  // Views take the first digits-x-digits-dot of the address as the size.
  std::smatch size;
  ASSERT_TRUE(std::regex_search(sized, size, std::regex("(\\d+)x(\\d+)\\.")));
  EXPECT_EQ(size[1], "1280");
  EXPECT_TRUE(
      std::regex_match(media_file_name("mp4", std::nullopt), std::regex("[0-9a-f]{32}\\.mp4")));
  EXPECT_NE(media_file_name("png", std::nullopt), media_file_name("png", std::nullopt));
}

// Accepted paths are plain relative names of one or two segments. Empty segments, dot-leading
// segments, escapes, backslashes, spaces and four segments are refused.
TEST(StoredFileRulesTest, OnlyPlainStoredPathsAreAccepted) {
  for (const char* good : {"media/3f9c_10x20.png", "demo/release-board_1280x720.png", "a.png"}) {
    EXPECT_TRUE(is_stored_file_path(good)) << good;
  }
  for (const char* bad :
       {"", "../keys/token_secret", "media/../../quoril.db", ".hidden", "media/.x", "media//a.png",
        "media/", "%2e%2e/x", "a\\b.png", "a/b/c/d.png", "media/a b.png"}) {
    EXPECT_FALSE(is_stored_file_path(bad)) << bad;
  }
  // The s literal keeps the NUL inside the string, so the check sees the bytes after it.
  EXPECT_FALSE(is_stored_file_path("media/a.png\0x"s));
}

// The filename= fallback puts one _ in place of each non-ASCII character, so 报告 becomes "__".
// filename* percent-encodes the UTF-8 bytes, and the space becomes %20. A quote, backslash, CR, LF
// and slash each become _. An empty name falls back to "file".
TEST(StoredFileRulesTest, DownloadNamesAreSafeInTheHeader) {
  EXPECT_EQ(attachment_disposition("报告 v2.pdf"),
            "attachment; filename=\"__ v2.pdf\"; "
            "filename*=UTF-8''%E6%8A%A5%E5%91%8A%20v2.pdf");
  auto hostile = attachment_disposition("a\"b\\c\r\nX-Evil: 1;/../x.txt");
  EXPECT_EQ(hostile.find('\r'), std::string::npos);
  EXPECT_EQ(hostile.find('\n'), std::string::npos);
  EXPECT_EQ(hostile.substr(0, 40), "attachment; filename=\"a_b_c__X-Evil: 1;_");
  EXPECT_EQ(attachment_disposition(""), "attachment; filename=\"file\"; filename*=UTF-8''");

  EXPECT_EQ(clean_file_name("C:\\Users\\me\\报告.pdf"), "报告.pdf");
  EXPECT_EQ(clean_file_name("../../etc/passwd"), "passwd");
  EXPECT_EQ(clean_file_name("  a\tb\x01.txt  "), "ab.txt");
  EXPECT_EQ(clean_file_name("   "), "");
  auto long_name = clean_file_name(std::string(90, 'x') + std::string(60, '\0') + "报告报告报告");
  // Adding 报 would take 253 x's to 256 bytes, which is over the limit, so the cut drops both
  // characters rather than splitting one.
  auto cut = clean_file_name(std::string(253, 'x') + "报告");  // 253 + 6 bytes
  EXPECT_EQ(cut, std::string(253, 'x')) << "no half characters";
  // The 60 NULs are dropped, leaving 90 + 18 = 108 bytes.
  EXPECT_EQ(long_name, std::string(90, 'x') + "报告报告报告");
}

// The file size is 1000. An open or over-long end clamps to 999. A suffix of 100 gives 900-999,
// and a suffix longer than the file gives 0-999. A start at 1000 or a zero suffix is
// Unsatisfiable. Reversed, multiple, other-unit and non-numeric ranges fall back to Whole.
TEST(StoredFileRulesTest, RangeHeaders) {
  struct Case {
    const char* header;
    RangeCheck check;
    std::uint64_t first, last;
  } cases[] = {
      {"", RangeCheck::Whole, 0, 0},
      {"bytes=0-99", RangeCheck::Part, 0, 99},
      {"bytes=900-", RangeCheck::Part, 900, 999},
      {"bytes=900-5000", RangeCheck::Part, 900, 999},
      {"bytes=-100", RangeCheck::Part, 900, 999},
      {"bytes=-5000", RangeCheck::Part, 0, 999},
      {"bytes=1000-", RangeCheck::Unsatisfiable, 0, 0},
      {"bytes=-0", RangeCheck::Unsatisfiable, 0, 0},
      {"bytes=5-1", RangeCheck::Whole, 0, 0},
      {"bytes=0-1,5-6", RangeCheck::Whole, 0, 0},
      {"items=0-1", RangeCheck::Whole, 0, 0},
      {"bytes=a-b", RangeCheck::Whole, 0, 0},
      {"bytes=-", RangeCheck::Whole, 0, 0},
  };
  for (const auto& c : cases) {
    // first and last are checked only for Part.
    ByteRange range;
    EXPECT_EQ(parse_range(c.header, 1000, range), c.check) << c.header;
    if (c.check == RangeCheck::Part) {
      EXPECT_EQ(range.first, c.first) << c.header;
      EXPECT_EQ(range.last, c.last) << c.header;
    }
  }
}

}  // namespace
}  // namespace quoril
