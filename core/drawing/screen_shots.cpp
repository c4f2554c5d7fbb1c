// Screen shots of the game: the F9 key and the snapshot action.
#include <memory>

#include "core/world/instance_commands.h"
#include "graphics/bitmap.h"
#include "graphics/bitmap_export.h"
#include "graphics/draw_device.h"
#include "script/error_report.h"

void SaveSnapshot(const std::string& file_name) {
  if (file_name.empty()) {
    ShowRuntimeError("Trying to save screen to empty image file name.", false);
    return;
  }
  const std::unique_ptr<TPlatformBitmap> image = BackBufferToBitmap();
  // Failures while writing are ignored: the game goes on without its shot.
  if (image) SaveImageByFileName(*image, file_name, true);
}
