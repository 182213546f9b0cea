// Loading image files into bitmaps and pixel blocks, and the BMP exports.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "bmp/image_file_io.h"
#include "bmp/image_files.h"
#include "bmp/image_readers.h"
#include "bmp/pixel_convert.h"

namespace vm::bmp {
namespace {

// Pixel memory above which a header's size is believed only when the file
// holds at least the bytes such an image needs.
constexpr uint64_t kTrustedPixelBytes = 64u << 20;

// Dispatches to the header parser for the kind; an unknown kind gives 0x1001E without reading the
// file.
int32_t Parse(ImageKind kind, const Bytes& file, int32_t alphaOption, ImageInfo* info) {
  switch (kind) {
    case ImageKind::kBmp:
      return ParseBmp(file, alphaOption, info);
    case ImageKind::kPcx:
      return ParsePcx(file, info);
    case ImageKind::kTga:
      return ParseTga(file, info);
    case ImageKind::kUnknown:
      break;
  }
  return 0x1001E;
}

// Same dispatch for decoding; info is expected to be what Parse filled for the same kind and file.
int32_t Decode(ImageKind kind, const Bytes& file, const ImageInfo& info, RowSink& sink) {
  switch (kind) {
    case ImageKind::kBmp:
      return DecodeBmp(file, info, sink);
    case ImageKind::kPcx:
      return DecodePcx(file, info, sink);
    case ImageKind::kTga:
      return DecodeTga(file, info, sink);
    case ImageKind::kUnknown:
      break;
  }
  return 0x1001E;
}

// A header that promises far more pixels than its file could describe is
// damage, refused before anything is allocated. The file's own size counts,
// not the reduced one: every pixel of the file is decoded whatever the scale.
bool Plausible(const Bytes& file, const ImageInfo& info) {
  // Four bytes per pixel, computed in 64 bits so width times height cannot wrap: a 10000 x 10000
  // image needs 400,000,000 bytes, above the 67,108,864 threshold, so its file must then hold
  // minDataBytes after pixelOffset.
  const uint64_t pixels = static_cast<uint64_t>(info.desc.width) * info.desc.height * 4;
  if (pixels <= kTrustedPixelBytes) return true;
  // Comparing against pixelOffset first keeps the unsigned subtraction from wrapping on a file
  // shorter than its own pixel offset.
  return file.size() >= info.pixelOffset && file.size() - info.pixelOffset >= info.minDataBytes;
}

// A null status means the caller ignores the result code.
void SetStatus(ErrorStatus status, int32_t code) {
  if (status) *status = code;
}

// Sizes the bitmap for the file and reads the pixels into it.
void LoadFromBytes(CBmp& bitmap, PixelAccess& pixels, ImageKind kind, const Bytes& file, int32_t scale,
                   int32_t alphaOption, BmpSurfaceDesc* fileDescOut, ErrorStatus status) {
  // A scale below 1 is taken as 1, so the division by scale below never divides by zero.
  if (scale < 1) scale = 1;
  ImageInfo info;
  if (int32_t s = Parse(kind, file, alphaOption, &info)) return SetStatus(status, s);
  // The file's description is handed out before the plausibility check, so the caller gets it even
  // when the header is then refused.
  if (fileDescOut) *fileDescOut = info.desc;
  if (!Plausible(file, info)) return SetStatus(status, kErrFormat);
  try {
    // The bitmap gets the reduced size: a 640 x 480 file at scale 2 gives 320 x 240; an exception
    // while sizing becomes kErrFormat.
    bitmap.SetSize(info.desc.width / scale, info.desc.height / scale);
  } catch (const CException&) {
    return SetStatus(status, kErrFormat);
  }
  BmpSurfaceDesc dst;
  bitmap.GetSurfaceDesc(&dst);
  // A bitmap left without pixel memory after sizing ends with success and nothing decoded.
  if (pixels.PixelBytes() == nullptr) return SetStatus(status, 0);
  RowSink sink(info.desc, info.rowFormat, &info.palette, pixels.PixelBytes(), dst, scale, nullptr);
  SetStatus(status, Decode(kind, file, info, sink));
}

std::string Lower(const Str* s) {
  // A null Str or null text gives an empty name, which KindOfName then finds unknown.
  std::string out = s && s->text ? std::string(s->text, s->length) : std::string();
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

ImageKind KindOfName(const Str* fileName) {
  const std::string name = Lower(fileName);
  const size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a folder: "maps.v2/readme" has no extension and is
  // unknown.
  const size_t slash = name.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return ImageKind::kUnknown;
  // The extension keeps its dot and is already lowercased, so "PHOTO.BMP" matches ".bmp".
  const std::string ext = name.substr(dot);
  if (ext == ".bmp") return ImageKind::kBmp;
  if (ext == ".pcx" || ext == ".pcc" || ext == ".scr") return ImageKind::kPcx;
  if (ext == ".tga") return ImageKind::kTga;
  return ImageKind::kUnknown;
}

void LoadImage(CBmp& bitmap, PixelAccess& pixels, ImageKind kind, const Str* fileName, int32_t scale,
               int32_t alphaOption, BmpSurfaceDesc* fileDescOut, ErrorStatus status) {
  Bytes file;
  if (int32_t s = ReadFileBytes(fileName, &file)) return SetStatus(status, s);
  LoadFromBytes(bitmap, pixels, kind, file, scale, alphaOption, fileDescOut, status);
}

// The one-byte mask of scrambled BMP files.
constexpr uint8_t kScrambleMask = 0xA5;

namespace {
// Row-block reader: the whole image is decoded at creation into the
// destination format, then handed out top row first.
class BmpLoader final : public CBmpLoader {
public:
  // pixels holds the whole decoded image, top row first, pitch bytes per row; block is the row
  // count used when a call asks for none.
  BmpLoader(Bytes pixels, int32_t pitch, int32_t height, int32_t dstPitch, int32_t block)
      : pixels_(std::move(pixels)), pitch_(pitch), height_(height), dstPitch_(dstPitch), block_(block) {}
  int32_t ReadRows(void* out, int32_t count) override {
    if (out == nullptr) return 0;
    // A count of zero or less means one block of rows.
    if (count <= 0) count = block_;
    // n is what is left of the image, so calls after the last row return 0; e.g. height 10 and
    // block 4 give 4, 4, 2, then 0.
    const int32_t n = std::min(count, height_ - next_);
    // Rows land dstPitch bytes apart in out, and only pitch bytes of each are written.
    for (int32_t i = 0; i < n; ++i)
      std::memcpy(static_cast<uint8_t*>(out) + static_cast<ptrdiff_t>(i) * dstPitch_,
                  pixels_.data() + static_cast<size_t>(next_ + i) * pitch_, static_cast<size_t>(pitch_));
    next_ += std::max(n, 0);
    return std::max(n, 0);
  }

private:
  Bytes pixels_;
  int32_t pitch_, height_, dstPitch_, block_;
  int32_t next_ = 0;
};
}  // namespace

}  // namespace vm::bmp

using namespace vm::bmp;

// The whole file is read to parse the header; the header is copied out only on success, while the
// palette may be filled even when a later check fails.
VMLIB_EXPORT void BmpLoadHeader(const Str* fileName, BmpFileHeader* header, BmpPalette* palette,
                                ErrorStatus status) {
  Bytes file;
  if (int32_t s = ReadFileBytes(fileName, &file)) return SetStatus(status, s);
  BmpFileHeader h;
  const int32_t s = ParseBmpHeader(file, &h, palette);
  if (s == 0 && header) *header = h;
  SetStatus(status, s);
}

VMLIB_EXPORT void BmpSurfaceDescCreate(BmpSurfaceDesc* desc, const BmpFileHeader* header, int32_t alphaOption,
                                       ErrorStatus status) {
  // Both pointers are required; either one null gives kErrHeader.
  if (desc == nullptr || header == nullptr) return SetStatus(status, kErrHeader);
  SetStatus(status, BmpDescOf(*header, alphaOption, desc));
}

VMLIB_EXPORT void BmpLoad(const Str* fileName, const BmpFileHeader* header, const BmpPalette* palette,
                          int32_t scale, int32_t alphaOption, void* dst, const BmpSurfaceDesc* dstDesc,
                          BmpSurfaceDesc* fileDescOut, BmpProgress* progress, ErrorStatus status) {
  if (dst == nullptr || dstDesc == nullptr) return SetStatus(status, kErrFormat);
  Bytes file;
  if (int32_t s = ReadFileBytes(fileName, &file)) return SetStatus(status, s);
  ImageInfo info;
  if (int32_t s = ParseBmp(file, alphaOption, &info)) return SetStatus(status, s);
  // The caller's header and palette are the ones the pixels are read with.
  if (header && header->bitCount <= 8 && palette) info.palette = *palette;
  if (fileDescOut) *fileDescOut = info.desc;
  // A scale below 1 is read as 1; progress goes to the sink along with the caller's destination.
  RowSink sink(info.desc, info.rowFormat, &info.palette, dst, *dstDesc, std::max(scale, 1), progress);
  SetStatus(status, DecodeBmp(file, info, sink));
}

VMLIB_EXPORT CBmpLoader* BmpLoaderCreate(const Str* fileName, BmpFileHeader* header, BmpPalette* palette,
                                         const BmpSurfaceDesc* dstDesc, int32_t rows, ErrorStatus status) {
  if (dstDesc == nullptr) {
    SetStatus(status, kErrFormat);
    return nullptr;
  }
  Bytes file;
  if (int32_t s = ReadFileBytes(fileName, &file)) {
    SetStatus(status, s);
    return nullptr;
  }
  ImageInfo info;
  BmpFileHeader h;
  // Parsed here for the caller's header and palette, and again inside ParseBmp for the decoding
  // description.
  int32_t s = ParseBmpHeader(file, &h, palette);
  // A destination with alpha takes the top bits of 16- and 32-bit files as alpha.
  const int32_t alphaOption = dstDesc->pixelFormat == kPixA1R5G5B5 || dstDesc->pixelFormat == kPixA8R8G8B8;
  // Alpha follows the destination: a kPixA8R8G8B8 destination reads a 32-bit file's top byte as
  // alpha, an X8R8G8B8 one does not.
  if (s == 0) s = ParseBmp(file, alphaOption, &info);
  if (s == 0 && !Plausible(file, info)) s = kErrFormat;
  if (s != 0) {
    SetStatus(status, s);
    return nullptr;
  }
  if (header) *header = h;
  // A destination format with no known bit count is refused before any pixel memory is allocated.
  const int32_t bits = PixelGetBitCount(dstDesc->pixelFormat);
  if (bits == 0) {
    SetStatus(status, kErrPixelFormat);
    return nullptr;
  }
  const int32_t pitch = static_cast<int32_t>(CalcPitch(info.desc.width, bits, 32));
  Bytes pixels(static_cast<size_t>(pitch) * info.desc.height);
  // The last field is 1, the value BmpDescOf gives top-down files, so the image is stored top row
  // first and ReadRows only copies it out.
  const BmpSurfaceDesc whole{dstDesc->pixelFormat, pitch, info.desc.width, info.desc.height, 1};
  RowSink sink(info.desc, info.rowFormat, &info.palette, pixels.data(), whole, 1, nullptr);
  s = DecodeBmp(file, info, sink);
  SetStatus(status, s);
  // On a decode failure the status holds its code, no loader is made, and the decoded pixels are
  // freed with the vector.
  if (s != 0) return nullptr;
  // A destination pitch of 0 or less packs rows at the loader's own pitch; rows of 0 or less make
  // the default block one row.
  return new (std::nothrow) BmpLoader(std::move(pixels), pitch, info.desc.height,
                                      dstDesc->pitch > 0 ? dstDesc->pitch : pitch, rows > 0 ? rows : 1);
}

VMLIB_EXPORT void WAReadImage(const Str* fileName, CBmp* bitmap, ErrorStatus status) {
  // The bitmap must also expose its pixel memory through PixelAccess; otherwise the call fails
  // with kErrFormat.
  auto* pixels = dynamic_cast<PixelAccess*>(bitmap);
  if (pixels == nullptr) return SetStatus(status, kErrFormat);
  Bytes file;
  if (int32_t s = ReadFileBytes(fileName, &file)) return SetStatus(status, s);
  // Each byte is XORed with the mask, so masking twice restores the bytes; the result is decoded
  // as a BMP at scale 1 without alpha.
  for (uint8_t& b : file) b ^= kScrambleMask;
  LoadFromBytes(*bitmap, *pixels, ImageKind::kBmp, file, 1, 0, nullptr, status);
}
