// Screen shots of the game: the F9 key and the snapshot action.
#include <memory>

#include "core/instance_commands.h"
#include "graphics/bitmap.h"
#include "graphics/bitmap_export.h"
#include "graphics/draw_device.h"
#include "script/error_report.h"

// An empty name is reported as a non-fatal error and nothing is written; any other name goes on to
// the capture.
void SaveSnapshot(const std::string& file_name) {
  if (file_name.empty()) {
    ShowRuntimeError("Trying to save screen to empty image file name.", false);
    return;
  }
  // A null bitmap from BackBufferToBitmap ends the call quietly, with no file and no report.
  std::unique_ptr<TPlatformBitmap> image = BackBufferToBitmap();
  if (!image) return;
  if (IsPngFileName(file_name)) {
    TBitmap32 bitmap;
    bitmap.AssignBitmap(image.get());
    uint32_t* p = bitmap.Pixels();
    // PNG keeps the top byte, the alpha that the masks also read, so it is set to full in every
    // pixel and the saved image is opaque whatever the back buffer held there.
    for (size_t i = 0, n = size_t(bitmap.Width()) * size_t(bitmap.Height()); i < n; ++i) p[i] |= 0xFF000000u;
    bitmap.SaveToFile(file_name);
  } else {
    SaveBitmapToBMPFile(*image, file_name);
  }
}
