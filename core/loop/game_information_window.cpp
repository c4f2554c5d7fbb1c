/*
 * Holds the game information settings and page, and reads them from the game data: a version
 * number, then a compressed block with the settings in fixed order and the page as a nested
 * stream.
 */
#include "core/loop/game_information_window.h"

RGameInformation g_game_information;

bool LoadGameInformation(CStream& s) {
  // The page is emptied first, so a wrong version leaves the old settings with no page; the
  // settings are built in a local copy that replaces the global in one move at the end.
  g_game_information.text.clear();
  if (s.ReadInteger() != kGameInformationVersion) return false;
  auto block = s.ReadCompressedStream();
  RGameInformation info;
  info.color = block->ReadInteger();
  info.in_game_window = block->ReadBoolean();
  info.caption = block->ReadString();
  info.left = block->ReadInteger();
  info.top = block->ReadInteger();
  info.width = block->ReadInteger();
  info.height = block->ReadInteger();
  info.border = block->ReadBoolean();
  info.sizeable = block->ReadBoolean();
  info.stay_on_top = block->ReadBoolean();
  info.pause = block->ReadBoolean();
  auto page = block->ReadStream();
  info.text.assign(page->Bytes().begin(), page->Bytes().end());
  g_game_information = std::move(info);
  return true;
}
