#include "platform/images/image_decode.h"

#include <gif_lib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/files/file_ops.h"

#define STBI_NO_STDIO
#include <stb_image.h>

namespace platform {

namespace {
// The decoders' settings: the size limits in force. A setting made once at
// start-up (the fuzz targets lower the limits), not run-time state, so
// nothing resets it.
struct ImageDecodeState {
  RImageLimits limits;
};
ImageDecodeState g_image_decode;
}  // namespace

const RImageLimits& ImageLimits() { return g_image_decode.limits; }
void SetImageLimits(const RImageLimits& limits) { g_image_decode.limits = limits; }

bool ImageSizeAllowed(int64_t w, int64_t h) {
  const RImageLimits& l = g_image_decode.limits;
  return w >= 1 && h >= 1 && w <= l.max_side && h <= l.max_side && w * h <= l.max_pixels;
}

namespace {

bool IsPng(const uint8_t* data, size_t size) { return size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0; }

// The most pixels a byte of each format can describe: a 1-bit PNG row packs 8
// pixels a byte and deflate expands at most 1032-fold; the run-length forms of
// TGA and PSD repeat at most 128 pixels for a two-byte packet and plain BMP
// rows hold at most 8. The decoder reads zeros past the end of the data, so a
// few bytes claiming a giant picture would otherwise be decoded in full.
bool DataCanHold(const uint8_t* data, size_t size, int64_t w, int64_t h) {
  const int64_t per_byte = IsPng(data, size) ? 8 * 1032 : 64;
  return w * h <= int64_t(size) * per_byte;
}

// Whether every PNG chunk up to the end marker has the bytes its length
// claims. The decoder grows its buffer to a chunk's claimed length before it
// reads, so a lying length would cost gigabytes before the data runs out.
bool PngChunksFit(const uint8_t* data, size_t size) {
  size_t pos = 8;
  while (size - pos >= 8) {
    const size_t length = size_t(data[pos]) << 24 | size_t(data[pos + 1]) << 16 | size_t(data[pos + 2]) << 8 |
                          size_t(data[pos + 3]);
    if (length > size - pos - 8) return false;
    if (std::memcmp(data + pos + 4, "IEND", 4) == 0) break;
    pos += 8 + length;
    pos += std::min<size_t>(4, size - pos);  // the checksum
  }
  return true;
}

// ---- JPEG ----

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  bool truncated = false;
};

void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

void JpegMessage(j_common_ptr cinfo, int level) {
  // A warning about data ending early means a truncated file: refuse it.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegError*>(cinfo->err)->truncated = true;
}

// Kept out of DecodeJpeg so no object with a destructor lives across setjmp.
bool DecodeJpegInto(jpeg_decompress_struct& cinfo, JpegError& err, const uint8_t* data, size_t size,
                    RDecodedImage& out) {
  if (setjmp(err.jump)) return false;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (!ImageSizeAllowed(cinfo.image_width, cinfo.image_height)) return false;
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 4 || !ImageSizeAllowed(cinfo.output_width, cinfo.output_height)) return false;
  out.width = int32_t(cinfo.output_width);
  out.height = int32_t(cinfo.output_height);
  out.pixels.assign(size_t(out.width) * size_t(out.height) * 4, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.pixels.data() + size_t(cinfo.output_scanline) * size_t(out.width) * 4;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return false;
    if (err.truncated) return false;
  }
  jpeg_finish_decompress(&cinfo);
  return !err.truncated;
}

bool DecodeJpeg(const uint8_t* data, size_t size, RDecodedImage& out) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegMessage;
  const bool ok = DecodeJpegInto(cinfo, err, data, size, out);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) out = RDecodedImage();
  return ok;
}

// ---- GIF ----

struct GifReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

int GifRead(GifFileType* gif, GifByteType* buffer, int length) {
  auto* r = static_cast<GifReader*>(gif->UserData);
  if (length <= 0) return 0;
  const size_t n = std::min(size_t(length), r->size - r->pos);
  // An empty file has no bytes at all (its data may be null).
  if (n == 0) return 0;
  std::memcpy(buffer, r->data + r->pos, n);
  r->pos += n;
  return int(n);
}

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    if (gif != nullptr) {
      int error = 0;
      DGifCloseFile(gif, &error);
    }
  }
};

// Reads one image's pixel indices (de-interlaced) into indices.
bool ReadGifImage(GifFileType* gif, std::vector<GifPixelType>& indices) {
  const int32_t w = gif->Image.Width, h = gif->Image.Height;
  indices.assign(size_t(w) * size_t(h), 0);
  if (gif->Image.Interlace) {
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int32_t y = kStart[pass]; y < h; y += kStep[pass])
        if (DGifGetLine(gif, &indices[size_t(y) * size_t(w)], w) != GIF_OK) return false;
  } else {
    for (int32_t y = 0; y < h; ++y)
      if (DGifGetLine(gif, &indices[size_t(y) * size_t(w)], w) != GIF_OK) return false;
  }
  return true;
}

void StoreArgb(uint8_t* p, uint32_t argb) {
  p[0] = uint8_t(argb);
  p[1] = uint8_t(argb >> 8);
  p[2] = uint8_t(argb >> 16);
  p[3] = uint8_t(argb >> 24);
}

void FillCanvas(std::vector<uint8_t>& canvas, uint32_t argb) {
  for (size_t i = 0; i + 4 <= canvas.size(); i += 4) StoreArgb(&canvas[i], argb);
}

// Draws one image's opaque pixels onto the canvas, clipped.
void ComposeGifImage(GifFileType* gif, const std::vector<GifPixelType>& indices, int transparent,
                     std::vector<uint8_t>& canvas, int32_t cw, int32_t ch) {
  const ColorMapObject* map = gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
  if (map == nullptr) return;
  const GifImageDesc& d = gif->Image;
  for (int32_t y = 0; y < d.Height; ++y) {
    const int32_t cy = d.Top + y;
    if (cy < 0 || cy >= ch) continue;
    for (int32_t x = 0; x < d.Width; ++x) {
      const int32_t cx = d.Left + x;
      if (cx < 0 || cx >= cw) continue;
      const int index = indices[size_t(y) * size_t(d.Width) + size_t(x)];
      if (index == transparent || index >= map->ColorCount) continue;
      const GifColorType& c = map->Colors[index];
      StoreArgb(&canvas[(size_t(cy) * size_t(cw) + size_t(cx)) * 4],
                0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
    }
  }
}

}  // namespace

bool DecodeGifFrames(const uint8_t* data, size_t size, uint32_t fill_argb, std::vector<RDecodedImage>& frames) {
  frames.clear();
  GifReader reader{data, size, 0};
  int error = 0;
  GifCloser closer{DGifOpen(&reader, GifRead, &error)};
  GifFileType* gif = closer.gif;
  if (gif == nullptr) return false;
  const int32_t cw = gif->SWidth > 0 ? gif->SWidth : 1;
  const int32_t ch = gif->SHeight > 0 ? gif->SHeight : 1;
  if (!ImageSizeAllowed(cw, ch)) return false;
  // All frames together stay within one large image's worth of pixels.
  const int64_t max_frames = std::max<int64_t>(1, g_image_decode.limits.max_pixels / (int64_t(cw) * ch));
  // Made at the first readable image: a header alone allocates nothing.
  std::vector<uint8_t> canvas;
  std::vector<GifPixelType> indices;
  int transparent = -1;
  int disposal = 0;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) break;  // a truncated tail keeps the frames read
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) break;
      if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) {
          transparent = gcb.TransparentColor;
          disposal = gcb.DisposalMode;
        }
      }
      bool ok = true;
      while (ext != nullptr) {
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK) {
          ok = false;
          break;
        }
      }
      if (!ok) break;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) != GIF_OK) break;
    const GifImageDesc& d = gif->Image;
    if (!ImageSizeAllowed(d.Width, d.Height)) break;
    if (int64_t(frames.size()) >= max_frames) break;
    if (!ReadGifImage(gif, indices)) break;
    if (canvas.empty()) {
      canvas.resize(size_t(cw) * size_t(ch) * 4);
      FillCanvas(canvas, fill_argb);
    }
    ComposeGifImage(gif, indices, transparent, canvas, cw, ch);
    RDecodedImage frame;
    frame.width = cw;
    frame.height = ch;
    frame.pixels = canvas;
    frames.push_back(std::move(frame));
    if (disposal != DISPOSE_DO_NOT) FillCanvas(canvas, fill_argb);
    transparent = -1;
    disposal = 0;
  }
  return !frames.empty();
}

namespace {

uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }
uint32_t Le16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }

// A JPEG's size stands in its start-of-frame segment, after any others.
bool JpegSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height) {
  size_t at = 2;
  while (at + 9 <= size && data[at] == 0xFF) {
    const uint8_t marker = data[at + 1];
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      height = int32_t(Be16(data + at + 5));
      width = int32_t(Be16(data + at + 7));
      return true;
    }
    at += 2 + Be16(data + at + 2);
  }
  return false;
}

}  // namespace

bool ReadImageSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height) {
  if (data == nullptr || size < 26) return false;
  // A PNG's size words are wider than int32.
  auto fits = [&](uint32_t w, uint32_t h) {
    width = int32_t(std::min<uint32_t>(w, INT32_MAX));
    height = int32_t(std::min<uint32_t>(h, INT32_MAX));
    return true;
  };
  if (IsPng(data, size)) return fits(Be32(data + 16), Be32(data + 20));
  if (std::memcmp(data, "GIF8", 4) == 0) return fits(Le16(data + 6), Le16(data + 8));
  if (data[0] == 0xFF && data[1] == 0xD8) return JpegSize(data, size, width, height);
  return false;
}

bool DecodeImage(const uint8_t* data, size_t size, RDecodedImage& out) {
  out = RDecodedImage();
  if (data == nullptr || size < 4 || size > size_t(INT32_MAX)) return false;
  if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return DecodeJpeg(data, size, out);
  if (std::memcmp(data, "GIF8", 4) == 0) {
    std::vector<RDecodedImage> frames;
    if (!DecodeGifFrames(data, size, 0, frames)) return false;
    out = std::move(frames.front());
    return true;
  }
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, int(size), &w, &h, &comp)) return false;
  if (!ImageSizeAllowed(w, h) || !DataCanHold(data, size, w, h)) return false;
  if (IsPng(data, size) && !PngChunksFit(data, size)) return false;
  stbi_uc* rgba = stbi_load_from_memory(data, int(size), &w, &h, &comp, 4);
  if (rgba == nullptr) return false;
  if (!ImageSizeAllowed(w, h)) {
    stbi_image_free(rgba);
    return false;
  }
  out.width = w;
  out.height = h;
  out.pixels.resize(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < out.pixels.size(); i += 4) {
    out.pixels[i] = rgba[i + 2];
    out.pixels[i + 1] = rgba[i + 1];
    out.pixels[i + 2] = rgba[i];
    out.pixels[i + 3] = rgba[i + 3];
  }
  stbi_image_free(rgba);
  return true;
}

bool DecodeImageFile(const std::string& path, RDecodedImage& out) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  return DecodeImage(bytes.data(), bytes.size(), out);
}

}  // namespace platform
