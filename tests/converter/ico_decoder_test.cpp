// Icons built byte by byte in the test, one per kind of entry.
#include "ico_decoder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdlib>
#include <functional>

#include "support/ico_fixture.h"
#include "support/jet_fixture.h"
#include "support/test_support.h"

namespace {

using vmtest::Bgra;
using vmtest::Bytes;
using vmtest::Dib;
using vmtest::DibBytes;
using vmtest::Ico;
using vmtest::Put16;
using vmtest::Put32;

// Decoded pixels are four bytes each in B, G, R, A order, in rows of width pixels with no padding
// between rows.
Bgra Pixel(const conv::IconImage& img, uint32_t x, uint32_t y) {
  const uint8_t* p = img.pixels.data() + (y * img.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Blends channel c with alpha a over white, rounded to nearest. For c=40, a=128: (5120 + 32385 +
// 127) / 255 = 147.
uint8_t Over(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }

// Covers 1, 4, 8 and 24 bits per pixel. DIB rows pad to four bytes, so 13 pixels at 1 bit take 2
// bytes padded to 4, and at 24 bits 39 bytes padded to 40. The mask rows pad the same way.
TEST(IcoDecoder, PalettedAndTrueColourEntriesHonourTheirMask) {
  // Odd widths exercise the padding of colour and mask rows.
  const std::vector<Bgra> colours = {{0, 0, 0, 0},       {0, 0, 255, 0},    {0, 255, 0, 0},  {255, 0, 0, 0},
                                     {10, 20, 30, 0},    {200, 100, 50, 0}, {1, 2, 3, 0},    {90, 90, 90, 0},
                                     {255, 255, 255, 0}, {5, 6, 7, 0},      {8, 9, 10, 0},   {11, 12, 13, 0},
                                     {14, 15, 16, 0},    {17, 18, 19, 0},   {20, 21, 22, 0}, {23, 24, 25, 0}};
  for (uint32_t bits : {1u, 4u, 8u, 24u}) {
    SCOPED_TRACE(bits);
    // One-bit entries can address only two palette colours; the other depths cycle through
    // sixteen.
    const uint32_t n = bits == 1 ? 2 : 16;
    auto index = [&](uint32_t x, uint32_t y) { return (x * 3 + y) % n; };
    auto masked = [](uint32_t x, uint32_t y) { return (x + 2 * y) % 5 == 0; };
    Dib d{13, 7, bits, {}, index, [&](uint32_t x, uint32_t y) { return colours[index(x, y)]; }, masked};
    // Only paletted depths get a palette, its first n colours, so every index from index() stays
    // inside it.
    if (bits <= 8) d.palette.assign(colours.begin(), colours.begin() + n);
    conv::IconImage img;
    std::string error;
    ASSERT_TRUE(conv::DecodeIco(Ico({{13, 7, bits, DibBytes(d)}}), img, &error)) << error;
    ASSERT_EQ(img.width, 13u);
    ASSERT_EQ(img.height, 7u);
    for (uint32_t y = 0; y < 7; ++y) {
      for (uint32_t x = 0; x < 13; ++x) {
        const Bgra c = colours[index(x, y)];
        // Drawn on white: (white AND mask) XOR colour.
        const uint8_t m = masked(x, y) ? 0xFF : 0x00;
        // Every pixel comes out opaque. Under a set mask bit the colour is inverted, so {10,20,30}
        // becomes {245,235,225}.
        EXPECT_EQ(Pixel(img, x, y), (Bgra{uint8_t(m ^ c[0]), uint8_t(m ^ c[1]), uint8_t(m ^ c[2]), 255}))
            << x << "," << y;
      }
    }
  }
}

// A 32-bit entry with any non-zero alpha is blended over white with Over, and its mask is ignored
// even though it is set everywhere. Alpha cycles 0, 255, 128, 1 along x.
TEST(IcoDecoder, AlphaEntriesBlendOverWhiteAndIgnoreTheirMask) {
  auto colour = [](uint32_t x, uint32_t) -> Bgra {
    const uint8_t alpha[4] = {0, 255, 128, 1};
    return {40, 80, 160, alpha[x % 4]};
  };
  Dib d{8, 2, 32, {}, nullptr, colour, [](uint32_t, uint32_t) { return true; }};
  conv::IconImage img;
  ASSERT_TRUE(conv::DecodeIco(Ico({{8, 2, 32, DibBytes(d)}}), img));
  for (uint32_t x = 0; x < 8; ++x) {
    const uint8_t a = colour(x, 0)[3];
    EXPECT_EQ(Pixel(img, x, 1), (Bgra{Over(40, a), Over(80, a), Over(160, a), 255})) << x;
  }
  // Without any alpha a 32-bit entry is drawn through its mask like the others.
  Dib flat{4,
           1,
           32,
           {},
           nullptr,
           [](uint32_t, uint32_t) {
             // All alpha bytes are zero, which sends the decoder to the mask instead.
             return Bgra{40, 80, 160, 0};
           },
           [](uint32_t x, uint32_t) { return x == 0; }};
  ASSERT_TRUE(conv::DecodeIco(Ico({{4, 1, 32, DibBytes(flat)}}), img));
  // The mask bit at x == 0 inverts the colour, as with the paletted entries.
  EXPECT_EQ(Pixel(img, 0, 0), (Bgra{255 - 40, 255 - 80, 255 - 160, 255}));
  EXPECT_EQ(Pixel(img, 1, 0), (Bgra{40, 80, 160, 255}));
}

// Uses libpng's simplified API twice. The first call, with a null buffer, learns the size; the
// second writes into a buffer of that size, which is trimmed to the size reported. The Bgra values
// are filled as R, G, B, A here to match PNG_FORMAT_RGBA.
Bytes PngBytes(uint32_t w, uint32_t h, const std::function<Bgra(uint32_t, uint32_t)>& rgba) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = w;
  png.height = h;
  png.format = PNG_FORMAT_RGBA;
  Bytes pixels;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const Bgra c = rgba(x, y);
      pixels.insert(pixels.end(), c.begin(), c.end());
    }
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr));
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

TEST(IcoDecoder, PngEntriesDecodeThroughLibpng) {
  auto rgba = [](uint32_t x, uint32_t y) {
    return Bgra{static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8), 200,
                static_cast<uint8_t>(x == 0 ? 0 : 255 - y)};
  };
  conv::IconImage img;
  std::string error;
  ASSERT_TRUE(conv::DecodeIco(Ico({{32, 32, 32, PngBytes(32, 32, rgba)}}), img, &error)) << error;
  ASSERT_EQ(img.width, 32u);
  EXPECT_EQ(Pixel(img, 0, 5), (Bgra{255, 255, 255, 255}));
  const Bgra c = rgba(7, 3);
  // PNG channels arrive as RGBA, so the expected BGRA swaps channels 0 and 2 before blending.
  // Column 0 is fully transparent and so comes out white.
  EXPECT_EQ(Pixel(img, 7, 3), (Bgra{Over(c[2], c[3]), Over(c[1], c[3]), Over(c[0], c[3]), 255}));
}

// A square entry whose every pixel is index 1, or the given colour directly, with no mask bits
// set. It decodes to one solid colour.
Bytes Solid(uint32_t side, uint32_t bits, Bgra colour) {
  Dib d{side,
        side,
        bits,
        {},
        [](uint32_t, uint32_t) { return 1u; },
        [=](uint32_t, uint32_t) { return colour; },
        [](uint32_t, uint32_t) { return false; }};
  if (bits <= 8) d.palette = {{0, 0, 0, 0}, colour};
  return DibBytes(d);
}

// Among sizes 16, 32 and 48, size 32 wins. Between the two 32 entries, the 24-bit one beats the
// 4-bit one, giving colour 3. The 48-pixel 32-bit entry loses despite its depth.
TEST(IcoDecoder, TheEntryNearest32WithTheMostColoursIsChosen) {
  const Bytes ico = Ico({{16, 16, 8, Solid(16, 8, {1, 1, 1, 0})},
                         {32, 32, 4, Solid(32, 4, {2, 2, 2, 0})},
                         {32, 32, 24, Solid(32, 24, {3, 3, 3, 0})},
                         {48, 48, 32, Solid(48, 32, {4, 4, 4, 255})}});
  conv::IconImage img;
  ASSERT_TRUE(conv::DecodeIco(ico, img));
  EXPECT_EQ(img.width, 32u);
  EXPECT_EQ(Pixel(img, 5, 5), (Bgra{3, 3, 3, 255}));
  ASSERT_TRUE(conv::DecodeIco(
      Ico({{16, 16, 8, Solid(16, 8, {1, 1, 1, 0})}, {48, 48, 8, Solid(48, 8, {4, 4, 4, 0})}}), img));
  EXPECT_EQ(img.width, 16u) << "16 and 48 are equally far: the first wins";
}

TEST(IcoDecoder, DamagedIconsAreRefusedWithoutReadingPastTheirBytes) {
  const Bytes good = Ico({{32, 32, 8, Solid(32, 8, {9, 9, 9, 0})}});
  conv::IconImage img;
  ASSERT_TRUE(conv::DecodeIco(good, img));
  // Every prefix of a valid icon must fail, including the empty one. img.pixels must be empty
  // after each failure, although img still held the image decoded just before.
  for (size_t n = 0; n < good.size(); ++n) {
    const Bytes cut(good.begin(),
                    good.begin() + static_cast<std::ptrdiff_t>(n));  // exact size: ASan sees overreads
    EXPECT_FALSE(conv::DecodeIco(cut, img)) << n;
    EXPECT_TRUE(img.pixels.empty());
  }
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
  };
  // The single image starts after the 6-byte icon header and one 16-byte directory entry. Offsets
  // from image are into its BITMAPINFOHEADER: height at 8, bit count at 14, compression at 16,
  // colours used at 32.
  const size_t image = 6 + 16;
  const Case cases[] = {
      {"cursor, not icon", 2, {2, 0}},
      {"no entries", 4, {0, 0}},
      {"more entries than bytes", 4, {0xFF, 0xFF}},
      {"offset beyond the file", 18, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"16 bits per pixel", image + 14, {16, 0}},
      {"compressed", image + 16, {1, 0, 0, 0}},
      {"negative height", image + 8, {0xC0, 0xFF, 0xFF, 0xFF}},
      {"odd height", image + 8, {63, 0, 0, 0}},
      {"colour index beyond the table", image + 32, {1, 0, 0, 0}},
      {"huge colour table", image + 32, {0, 0, 1, 0}},
      {"header size beyond the image", image, {0xFF, 0xFF, 0, 0}},
  };
  // Each case patches a copy of the good icon in place. The decoder must refuse it and fill in a
  // non-empty error text.
  for (const Case& c : cases) {
    Bytes bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.at));
    std::string error;
    EXPECT_FALSE(conv::DecodeIco(bad, img, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  Bytes png = PngBytes(4, 4, [](uint32_t, uint32_t) { return Bgra{1, 2, 3, 4}; });
  // Changing this byte also breaks the IHDR chunk's CRC, so libpng has two grounds to refuse the
  // image.
  png[24] = 3;  // IHDR bit depth: no such depth
  EXPECT_FALSE(conv::DecodeIco(Ico({{4, 4, 32, png}}), img));
}

}  // namespace

namespace {

// Compares against ImageMagick's own flattening on white, allowing 1 per channel, and skips when
// convert is absent. The recipes give a half-transparent alpha icon, a paletted one with few
// colours, and a 16-colour gradient.
TEST(IcoDecoder, IconsMadeByImageMagickLookAsImageMagickDrawsThemOnWhite) {
  if (!vmtest::RunCommand("command -v convert >/dev/null 2>&1").ok)
    GTEST_SKIP() << "ImageMagick is not installed";
  vmtest::TempDir dir;
  const struct {
    const char* name;
    const char* recipe;
  } icons[] = {
      {"alpha.ico",
       "-size 32x32 xc:none -fill 'rgba(200,40,10,0.5)' -draw 'circle 16,16 16,4' "
       "-fill blue -draw 'rectangle 2,2 8,8'"},
      {"two-colours.ico", "-size 20x20 xc:white -fill red -draw 'rectangle 2,2 8,8' -colors 4 -type Palette"},
      {"sixteen.ico", "-size 24x24 gradient:yellow-navy -colors 16 -type Palette"},
  };
  for (const auto& icon : icons) {
    SCOPED_TRACE(icon.name);
    const std::string path = (dir.path() / icon.name).string();
    ASSERT_TRUE(vmtest::RunCommand(std::string("convert ") + icon.recipe + " " + path).ok);
    const auto reference =
        vmtest::RunCommand("convert " + path + " -background white -flatten -depth 8 rgb:-");
    ASSERT_TRUE(reference.ok);
    conv::IconImage img;
    std::string error;
    ASSERT_TRUE(conv::LoadIcoFile(path, img, &error)) << error;
    // The reference is raw 8-bit RGB, three bytes per pixel, so its length must match before it is
    // indexed.
    ASSERT_EQ(reference.output.size(), static_cast<size_t>(img.width) * img.height * 3);
    int worst = 0;
    for (size_t i = 0; i < static_cast<size_t>(img.width) * img.height; ++i) {
      for (int k = 0; k < 3; ++k) {
        const int ours = img.pixels[i * 4 + 2 - k];  // BGRA against RGB
        const int theirs = static_cast<unsigned char>(reference.output[i * 3 + k]);
        // worst keeps the largest channel difference over the whole image, so a single EXPECT
        // covers every pixel.
        worst = std::max(worst, std::abs(ours - theirs));
      }
    }
    EXPECT_LE(worst, 1);
  }
}

}  // namespace
