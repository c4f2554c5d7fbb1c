/*
 * Reads sprite and background files from raw bytes. OpenBlock checks the leading magic and
 * inflates the compressed block that follows it. Each reader then checks its version and reads its
 * fields in a fixed order. A missing or non-inflating block gives kUnread, and any later read
 * failure gives kBadData.
 */
#include "core/resources/sprite_file.h"

#include "core/resources/image_record.h"
#include "base/stream.h"
#include "graphics/bitmap.h"

namespace {

constexpr int32_t kSpriteFileVersion = 800;
constexpr int32_t kBackgroundFileVersion = 710;
// The smallest image record: version, width and height.
constexpr uint64_t kMinImageRecord = 12;

// The compressed block behind the magic, or none when the magic is wrong or
// the block does not inflate.
std::unique_ptr<CStream> OpenBlock(const std::vector<uint8_t>& bytes) {
  try {
    CStream s(bytes);
    // The length check comes first so that a short buffer is rejected before ReadInteger can
    // throw.
    if (s.Remaining() < 4 || s.ReadInteger() != kResourceFileMagic) return nullptr;
    return s.ReadCompressedStream();
  } catch (const EStreamError&) {
    return nullptr;
  }
}

void ReadFrames(CStream& s, std::vector<std::unique_ptr<TBitmap32>>& frames) {
  const int32_t n = s.ReadInteger();
  // The product is taken in 64 bits so a large count cannot overflow; for example, n = 1000 needs
  // at least 12000 bytes left. This rejects the count before reserve allocates anything.
  if (n < 0 || uint64_t(n) * kMinImageRecord > s.Remaining()) throw EStreamError("bad frame count");
  frames.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    auto frame = TBitmap32::Create();
    // A frame record of another version stays empty, as in the game data.
    ReadImageRecord(s, *frame);
    frames.push_back(std::move(frame));
  }
}

}  // namespace

EResourceFileResult ReadSpriteFile(const std::vector<uint8_t>& bytes, RSpriteFileContent& out) {
  // The output is reset before the block is opened, so it is empty on kUnread and kBadData alike.
  out = RSpriteFileContent{};
  std::unique_ptr<CStream> block = OpenBlock(bytes);
  if (!block) return EResourceFileResult::kUnread;
  try {
    if (block->ReadInteger() != kSpriteFileVersion) return EResourceFileResult::kBadData;
    out.xorigin = block->ReadInteger();
    out.yorigin = block->ReadInteger();
    ReadFrames(*block, out.frames);
    out.shape = block->ReadInteger();
    out.tolerance = block->ReadInteger();
    out.separate_masks = block->ReadBoolean();
    out.box_mode = block->ReadInteger();
    // Stored as left, right, bottom, top.
    out.box.left = block->ReadInteger();
    out.box.right = block->ReadInteger();
    out.box.bottom = block->ReadInteger();
    out.box.top = block->ReadInteger();
  } catch (const EStreamError&) {
    // Frames read before the failure are dropped, so a partial read never reaches the caller.
    out = RSpriteFileContent{};
    return EResourceFileResult::kBadData;
  }
  return EResourceFileResult::kOk;
}

EResourceFileResult ReadBackgroundFile(const std::vector<uint8_t>& bytes, TBitmap32& image) {
  std::unique_ptr<CStream> block = OpenBlock(bytes);
  if (!block) return EResourceFileResult::kUnread;
  // The image is cleared only after the block opens, so kUnread leaves it as it was.
  image.Clear();
  try {
    if (block->ReadInteger() != kBackgroundFileVersion) return EResourceFileResult::kBadData;
    block->ReadBoolean();
    // These values are read only to advance the stream to the image record.
    for (int i = 0; i < 6; ++i) block->ReadInteger();
    ReadImageRecord(*block, image);
  } catch (const EStreamError&) {
    image.Clear();
    return EResourceFileResult::kBadData;
  }
  return EResourceFileResult::kOk;
}
