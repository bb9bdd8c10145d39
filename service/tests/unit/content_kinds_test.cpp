/*
 * Tests the message content kinds, meaning the per-type builders that turn a client's JSON body
 * into a stored message type plus extra fields, and is_media_address, which screens image and
 * video addresses. build registers every kind into a fresh SendKinds, looks one up by type name
 * and calls it with a fixed request around the body. refusal wraps build and turns a thrown
 * ApiError into its message, checking that the status is 400. The tests check escaping and
 * trimming, length limits counted in characters, and the reasons given for refused bodies.
 */
#include "talk/content_kinds.hpp"

#include <gtest/gtest.h>

#include "api_error.hpp"

namespace quoril {
namespace {

using json = nlohmann::json;

// Registers everything on each call, so no table is shared between cases.
MessageContent build(const std::string& type, const json& body) {
  SendKinds kinds;
  register_content_kinds(kinds);
  const auto* kind = kinds.find(type);
  // An unknown type fails the test but returns empty content, so the caller can go on.
  if (!kind) {
    ADD_FAILURE() << "no kind " << type;
    return {};
  }
  // Only the body varies between cases; the other request values are the same every time.
  return (*kind)(SendRequest{7, 1, 8, body, 1'700'000'000});
}

// The message of the refusal, or empty when the body was taken.
std::string refusal(const std::string& type, const json& body) {
  // An empty return means accepted. The callers compare against "" to tell acceptance from
  // refusal.
  try {
    build(type, body);
    return {};
  } catch (const ApiError& error) {
    EXPECT_EQ(error.status, 400);
    return error.what();
  }
}

TEST(ContentKinds, TextIsTrimmedAndEscapedForDisplayAndKeptAsSentBeside) {
  // The content is both trimmed and HTML-escaped for display, while "text" keeps the trimmed
  // original. The mentions {3, 0, 3} are expected to become {3, 0}: duplicates are dropped and
  // first-seen order is kept.
  auto text = build(
      "text", {{"content", "  <img src=x onerror=\"a('b')\"> & co\n"}, {"mentions", {3, 0, 3}}});
  EXPECT_EQ(text.msg_type, 1);
  EXPECT_EQ(text.extra["content"], "&lt;img src=x onerror=&#34;a(&#39;b&#39;)&#34;&gt; &amp; co");
  EXPECT_EQ(text.extra["text"], "<img src=x onerror=\"a('b')\"> & co");
  EXPECT_EQ(text.extra["mentions"], json({3, 0})) << "each mention once, 0 for everybody";

  // 1024 characters is the largest text accepted, and 1025 is refused.
  EXPECT_EQ(refusal("text", {{"content", std::string(1024, 'a')}}), "");
  EXPECT_EQ(refusal("text", {{"content", std::string(1025, 'a')}}), "发送内容超长，请分条发送");
  // 512 'a' plus 512 blanks plus one CJK character gives 1025 characters (1027 UTF-8 bytes).
  // Nothing is trimmed because the ends are not blank, so the limit counts characters and includes
  // inner blanks.
  EXPECT_EQ(
      refusal("text", {{"content", std::string(1024 / 2, 'a') + std::string(512, ' ') + "中"}}),
      "发送内容超长，请分条发送")
      << "characters, not bytes, and inner blanks count";
}

TEST(ContentKinds, MixedEscapesTextPartsAndSkipsBlankOnes) {
  // Text items get the same escaping as text messages. The blank " \n" item is dropped, and the
  // image address in the type 3 item is kept as sent.
  auto mixed = build("mixed", {{"items",
                                {{{"type", 1}, {"content", "看<这>"}},
                                 {{"type", 1}, {"content", " \n"}},
                                 {{"type", 3}, {"content", "https://h/a_640x480.png"}}}}});
  EXPECT_EQ(mixed.msg_type, 12);
  EXPECT_EQ(mixed.extra["items"],
            json::parse(R"([{"type":1,"content":"看&lt;这&gt;"},)"
                        R"({"type":3,"content":"https://h/a_640x480.png"}])"));
}

TEST(ContentKinds, BadBodiesAreRefusedWithAReason) {
  // The cases cover missing or blank content, mentions that are negative or not an array, and
  // script, data, protocol-relative or space-containing addresses. They also cover non-numeric
  // sizes and durations, empty or unknown mixed items, a missing or odd code language,
  // out-of-range or string coordinates, and a 256-character description.
  const std::vector<std::pair<std::string, json>> cases{
      {"text", json::object()},
      {"text", {{"content", " \n "}}},
      {"text", {{"content", "hi"}, {"mentions", {-1}}}},
      {"text", {{"content", "hi"}, {"mentions", "3"}}},
      {"image", {{"url", "javascript:alert(1)"}}},
      {"image", {{"url", "data:image/png;base64,AAAA"}}},
      {"image", {{"url", "//elsewhere.example/a.png"}}},
      {"image", {{"url", "https://h/a b.png"}}},
      {"image", {{"url", "/a.png"}, {"width", -1}}},
      {"video", {{"url", "/v.mp4"}, {"cover", "vbscript:x"}}},
      {"video", {{"url", "/v.mp4"}, {"duration", "12"}}},
      {"mixed", {{"items", json::array()}}},
      {"mixed", {{"items", {{{"type", 2}, {"content", "x"}}}}}},
      {"mixed", {{"items", {{{"type", 3}, {"content", "file:///etc/passwd"}}}}}},
      {"mixed", {{"items", {{{"type", 1}, {"content", "  "}}}}}},
      {"code", {{"lang", "go"}, {"code", "  "}}},
      {"code", {{"lang", "<script>"}, {"code", "x"}}},
      {"code", {{"code", "x"}}},
      {"location", {{"latitude", 91}, {"longitude", 0}}},
      {"location", {{"latitude", 0}, {"longitude", -180.5}}},
      {"location", {{"latitude", "31.2"}, {"longitude", 121.4}}},
      {"location", {{"longitude", 121.4}}},
      {"location", {{"latitude", 0}, {"longitude", 0}, {"description", std::string(256, 'a')}}},
  };
  for (const auto& [type, body] : cases) {
    EXPECT_NE(refusal(type, body), "") << type << " " << body.dump();
  }
}

TEST(ContentKinds, LocationKeepsItsCoordinatesAndATrimmedDescription) {
  // Unlike text, the location description is trimmed but not HTML-escaped.
  auto place = build(
      "location",
      {{"latitude", -33.8688}, {"longitude", 151.2093}, {"description", "  悉尼 <歌剧院> \n"}});
  EXPECT_EQ(place.msg_type, 7);
  EXPECT_EQ(
      place.extra,
      json({{"latitude", -33.8688}, {"longitude", 151.2093}, {"description", "悉尼 <歌剧院>"}}));
  // The bounds 90 and -180 are accepted. A missing description becomes "".
  EXPECT_EQ(build("location", {{"latitude", 90}, {"longitude", -180}}).extra["description"], "");
}

TEST(ContentKinds, MediaAddressesAreWebOrOwnPaths) {
  // The scheme is matched without regard to case. Otherwise the address must be a path starting
  // with a single slash.
  for (const char* good : {"http://h/a.png", "HTTPS://h/a.png", "/files/a_1x1.png"}) {
    EXPECT_TRUE(is_media_address(good)) << good;
  }
  // Refused: empty, a scheme with no host, non-web schemes, "//" which would name another host, a
  // relative name, and a path holding a control character.
  for (const char* bad :
       {"", "http://", "ftp://h/a", "javascript:x", "//h/a", "a.png", "/a\n.png"}) {
    EXPECT_FALSE(is_media_address(bad)) << bad;
  }
  // A 2049-character path is too long.
  EXPECT_FALSE(is_media_address("/" + std::string(2048, 'a')));
}

}  // namespace
}  // namespace quoril
