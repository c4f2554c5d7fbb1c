/*
 * Writes the game information section: a leading integer, then one compressed block that holds the
 * window settings followed by the rich text written as a nested stream.
 */
#include "tests/support/section_writers.h"

void WriteGameInformationSection(CStream& s, const WGameInformation& info) {
  s.WriteInteger(800);
  CStream block;
  block.WriteInteger(info.background_color);
  block.WriteBoolean(info.in_game_window);
  block.WriteString(info.caption);
  block.WriteInteger(info.left);
  block.WriteInteger(info.top);
  block.WriteInteger(info.width);
  block.WriteInteger(info.height);
  block.WriteBoolean(info.show_border);
  block.WriteBoolean(info.sizeable);
  block.WriteBoolean(info.stay_on_top);
  block.WriteBoolean(info.pause_game);
  CStream page;
  page.WriteBytes(info.rich_text.data(), info.rich_text.size());
  block.WriteStream(page);
  s.WriteCompressedStream(block);
}
