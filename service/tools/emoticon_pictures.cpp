// Draws the system emoticon pictures at build time: one N.gif for every number of the
// composer's emoticon table, each an emoji of a colour emoji font (Debian's Noto Color Emoji,
// whose bitmaps FreeType reads) scaled to 64 px with a transparent background.
//
//   quoril-emoticon-pictures FONT OUT_DIR
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 64;

// Number of the picture → the emoji drawn for it. The names are the table's codes.
struct Picture {
  int number;
  char32_t emoji;
};

constexpr Picture kPictures[] = {
    {0, 0x1F642},  /* 微笑 */ {1, 0x1F615},    /* 撇嘴 */ {2, 0x1F60D},    /* 色 */
    {3, 0x1F610},  /* 发呆 */ {4, 0x1F60F},    /* 得意 */ {5, 0x1F622},    /* 流泪 */
    {6, 0x1F60A},  /* 害羞 */ {7, 0x1F910},    /* 闭嘴 */ {8, 0x1F634},    /* 睡 */
    {9, 0x1F62D},  /* 大哭 */ {10, 0x1F62C},   /* 尴尬 */ {11, 0x1F621},   /* 发怒 */
    {12, 0x1F61C}, /* 调皮 */ {13, 0x1F601},   /* 呲牙 */ {14, 0x1F62E},   /* 惊讶 */
    {15, 0x1F641}, /* 难过 */ {16, 0x1F60E},   /* 酷 */ {17, 0x1F630},     /* 冷汗 */
    {18, 0x1F62B}, /* 抓狂 */ {19, 0x1F92E},   /* 吐 */ {20, 0x1F92D},     /* 偷笑 */
    {21, 0x1F970}, /* 可爱 */ {22, 0x1F644},   /* 白眼 */ {23, 0x1F624},   /* 傲慢 */
    {24, 0x1F60B}, /* 饥饿 */ {25, 0x1F62A},   /* 困 */ {26, 0x1F631},     /* 惊恐 */
    {27, 0x1F613}, /* 流汗 */ {28, 0x1F604},   /* 憨笑 */ {29, 0x1F482},   /* 大兵 */
    {30, 0x1F4AA}, /* 奋斗 */ {31, 0x1F92C},   /* 咒骂 */ {32, 0x1F914},   /* 疑问 */
    {33, 0x1F92B}, /* 嘘 */ {34, 0x1F635},     /* 晕 */ {35, 0x1F616},     /* 折磨 */
    {36, 0x1F61E}, /* 衰 */ {37, 0x1F480},     /* 骷髅 */ {38, 0x1F528},   /* 敲打 */
    {39, 0x1F44B}, /* 再见 */ {40, 0x1F625},   /* 擦汗 */ {41, 0x1F443},   /* 抠鼻 */
    {42, 0x1F44F}, /* 鼓掌 */ {43, 0x1F633},   /* 糗大了 */ {44, 0x1F608}, /* 坏笑 */
    {45, 0x1F612}, /* 左哼哼 */ {46, 0x1F620}, /* 右哼哼 */ {47, 0x1F971}, /* 哈欠 */
    {48, 0x1F611}, /* 鄙视 */ {49, 0x1F97A},   /* 委屈 */ {50, 0x1F61F},   /* 快哭了 */
    {51, 0x1F928}, /* 阴险 */ {52, 0x1F618},   /* 亲亲 */ {53, 0x1F628},   /* 吓 */
    {54, 0x1F614}, /* 可怜 */ {55, 0x1F52A},   /* 菜刀 */ {56, 0x1F349},   /* 西瓜 */
    {57, 0x1F37A}, /* 啤酒 */ {58, 0x1F3C0},   /* 篮球 */ {60, 0x2615},    /* 咖啡 */
    {61, 0x1F35A}, /* 饭 */ {63, 0x1F339},     /* 玫瑰 */ {64, 0x1F940},   /* 凋谢 */
    {65, 0x1F48B}, /* 示爱 */ {66, 0x2764},    /* 爱心 */ {67, 0x1F494},   /* 心碎 */
    {68, 0x1F382}, /* 蛋糕 */ {70, 0x1F4A3},   /* 炸弹 */ {71, 0x1F5E1},   /* 刀 */
    {72, 0x26BD},  /* 足球 */ {77, 0x1F381},   /* 礼物 */ {78, 0x1F917},   /* 拥抱 */
    {79, 0x1F44D}, /* 强 */ {80, 0x1F44E},     /* 弱 */ {81, 0x1F91D},     /* 握手 */
    {82, 0x270C},  /* 胜利 */ {83, 0x1F64F},   /* 抱拳 */ {84, 0x1F449},   /* 勾引 */
    {85, 0x1F44A}, /* 拳头 */ {86, 0x1F4A9},   /* 差劲 */ {87, 0x1F91F},   /* 爱你 */
    {88, 0x1F645}, /* NO */ {89, 0x1F44C},                                 /* OK */
};
static_assert(std::size(kPictures) == 83);

struct FreeLibrary {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FreeFace {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct FreeImage {
  void operator()(gdImagePtr image) const { gdImageDestroy(image); }
};
using Image = std::unique_ptr<gdImage, FreeImage>;

Image image(int width, int height, bool true_color) {
  Image made(true_color ? gdImageCreateTrueColor(width, height) : gdImageCreate(width, height));
  if (!made) {
    throw std::runtime_error("out of memory");
  }
  return made;
}

// The glyph's colour bitmap on a transparent square (FreeType's BGRA is premultiplied).
Image glyph_image(FT_Face face, char32_t emoji) {
  auto index = FT_Get_Char_Index(face, emoji);
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_COLOR) != 0 ||
      face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) {
    throw std::runtime_error("the font has no colour picture for U+" + std::to_string(emoji));
  }
  const auto& bitmap = face->glyph->bitmap;
  int width = static_cast<int>(bitmap.width), height = static_cast<int>(bitmap.rows);
  int side = std::max(width, height);
  auto square = image(side, side, true);
  gdImageAlphaBlending(square.get(), 0);
  gdImageSaveAlpha(square.get(), 1);
  gdImageFilledRectangle(square.get(), 0, 0, side - 1, side - 1, gdTrueColorAlpha(0, 0, 0, 127));
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
    for (int x = 0; x < width; ++x) {
      int b = row[4 * x], g = row[4 * x + 1], r = row[4 * x + 2], a = row[4 * x + 3];
      if (a == 0) {
        continue;
      }
      auto plain = [a](int c) { return std::min(255, c * 255 / a); };
      gdImageSetPixel(square.get(), x + (side - width) / 2, y + (side - height) / 2,
                      gdTrueColorAlpha(plain(r), plain(g), plain(b), 127 - a / 2));
    }
  }
  return square;
}

// GIF has one fully transparent colour and no partial transparency: pixels mostly covered
// keep their colour (edges blended over white, the usual bubble), the rest become that colour.
Image gif_ready(gdImagePtr scaled) {
  auto opaque = image(kSide, kSide, true);
  std::vector<bool> clear(kSide * kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      int pixel = gdImageGetTrueColorPixel(scaled, x, y);
      int alpha = gdTrueColorGetAlpha(pixel);  // 0 opaque … 127 clear
      clear[y * kSide + x] = alpha > 80;
      auto over_white = [alpha](int c) { return (c * (127 - alpha) + 255 * alpha) / 127; };
      gdImageSetPixel(
          opaque.get(), x, y,
          gdTrueColor(over_white(gdTrueColorGetRed(pixel)), over_white(gdTrueColorGetGreen(pixel)),
                      over_white(gdTrueColorGetBlue(pixel))));
    }
  }
  Image palette(gdImageCreatePaletteFromTrueColor(opaque.get(), 0, 255));
  if (!palette) {
    throw std::runtime_error("cannot reduce the picture to a palette");
  }
  int transparent = gdImageColorAllocate(palette.get(), 255, 0, 255);
  gdImageColorTransparent(palette.get(), transparent);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      if (clear[y * kSide + x]) {
        gdImageSetPixel(palette.get(), x, y, transparent);
      }
    }
  }
  return palette;
}

void write_gif(gdImagePtr picture, const std::filesystem::path& to) {
  int size = 0;
  std::unique_ptr<void, decltype(&gdFree)> bytes(gdImageGifPtr(picture, &size), &gdFree);
  auto temporary = to;
  temporary += ".tmp";
  std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(temporary.c_str(), "wb"),
                                                     &std::fclose);
  if (!bytes || !file ||
      std::fwrite(bytes.get(), 1, static_cast<std::size_t>(size), file.get()) !=
          static_cast<std::size_t>(size)) {
    throw std::runtime_error("cannot write " + temporary.string());
  }
  file.reset();
  std::filesystem::rename(temporary, to);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quoril-emoticon-pictures FONT OUT_DIR\n";
    return 2;
  }
  try {
    FT_Library raw_library = nullptr;
    if (FT_Init_FreeType(&raw_library) != 0) {
      throw std::runtime_error("cannot start FreeType");
    }
    std::unique_ptr<FT_LibraryRec_, FreeLibrary> library(raw_library);
    FT_Face raw_face = nullptr;
    if (FT_New_Face(library.get(), argv[1], 0, &raw_face) != 0) {
      throw std::runtime_error(std::string("cannot open the font ") + argv[1]);
    }
    std::unique_ptr<FT_FaceRec_, FreeFace> face(raw_face);
    // Colour bitmap fonts come in fixed sizes; the first is the one they have.
    if (face->num_fixed_sizes < 1 || FT_Select_Size(face.get(), 0) != 0) {
      throw std::runtime_error("the font has no colour bitmaps");
    }
    std::filesystem::path out(argv[2]);
    std::filesystem::create_directories(out);
    for (const auto& picture : kPictures) {
      auto glyph = glyph_image(face.get(), picture.emoji);
      auto scaled = image(kSide, kSide, true);
      gdImageAlphaBlending(scaled.get(), 0);
      gdImageSaveAlpha(scaled.get(), 1);
      gdImageCopyResampled(scaled.get(), glyph.get(), 0, 0, 0, 0, kSide, kSide,
                           gdImageSX(glyph.get()), gdImageSY(glyph.get()));
      write_gif(gif_ready(scaled.get()).get(), out / (std::to_string(picture.number) + ".gif"));
    }
  } catch (const std::exception& error) {
    std::cerr << "quoril-emoticon-pictures: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
