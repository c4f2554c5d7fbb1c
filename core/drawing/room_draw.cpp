/*
 * Draws the current room each frame. ScreenRedraw runs ViewFollow, sorts instances and tiles by
 * depth, then sets a viewport and projection for each visible view (or the whole room when views
 * are off). For each, it calls DrawViewRegion: clear, background layers, a depth merge of tiles,
 * instances and particle systems, foreground layers, then the cursor. SetDrawingDepth passes
 * depths to g_render3d only in 3D mode, so 2D drawing stays at z 0. g_run.view_current names the
 * view being drawn and is reset to 0 afterwards. UpdateWindowSize sizes the drawing region from
 * the view ports or the room.
 */
#include "core/drawing/room_draw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/rounding.h"
#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/events/event_dispatch.h"
#include "core/world/instance.h"
#include "core/resources/object.h"
#include "core/events/event_types.h"
#include "core/resources/object_table.h"
#include "core/particles/particles.h"
#include "core/world/room.h"
#include "core/world/room_instances.h"
#include "core/loop/loop_state.h"
#include "core/loop/score_state.h"
#include "core/loop/run_state.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "graphics/depth_3d.h"
#include "graphics/draw_device.h"
#include "platform/desktop/display_modes.h"
#include "graphics/shapes.h"
#include "core/loop/game_window.h"
#include "platform/gl/gl_device.h"

namespace {

constexpr double kBackgroundDepth = 12000;
constexpr double kForegroundDepth = -12000;
constexpr double kCursorDepth = -13000;
// Tile, instance and particle depths are capped at this value, so none of them gets a depth at or
// beyond the background layers' 12000. The foreground layers and cursor use fixed depths below the
// usual item range.
constexpr double kMaxItemDepth = 11000;
// Particle systems deeper than this are never drawn with the room.
constexpr double kLowestDrawnParticleDepth = -100000000;

// The z of the 2D drawing that follows: only 3D mode keeps it.
void SetDrawingDepth(double depth) {
  // Depths outside ±16000 are clamped, so an item at depth 20000 is drawn at 16000.
  g_render3d.depth = Is3DMode() ? std::clamp(depth, -16000.0, 16000.0) : 0.0;
}

void ClearDepthBuffer() {
  // In 3D mode, each region starts with a fresh depth buffer, so z values from an earlier view do
  // not hide this one's drawing.
  if (Is3DMode()) platform::GlClear(false, 0, true, 1.0f);
}

// ---- views ----

CInstance* FollowedInstance(int32_t object) {
  CRoomInstances& list = CurrentRoomInstances();
  // Values of 100000 and above are looked up as a live instance id. Smaller values name an object,
  // and the first of its instances not marked destroyed is followed.
  if (object >= 100000) return list.FindLiveById(object);
  if (!ObjectExists(object)) return nullptr;
  const int32_t n = list.CountObjectInstances(object);
  for (int32_t i = 0; i < n; ++i) {
    CInstance* inst = list.GetObjectInstance(object, i);
    if (inst != nullptr && !inst->marked_destroyed) return inst;
  }
  return nullptr;
}

// One axis of following: the view's position, size, border and speed limit,
// the followed coordinate and the room's size.
int32_t ClampToInt(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Worked example: pos 0, size 320, border 32, speed 4, target 300, room 640. The target is not
// left of 0 + 32, but 0 + 320 < 332, so p = 300 + 32 − 320 = 12. That lies inside the room. The
// speed limit then caps the move at 4, so the view ends at 4. When the border is at least half the
// size, the view simply centres on the target. A negative speed means no limit.
int32_t FollowAxis(int32_t pos, int32_t size, int32_t border, int32_t speed, int32_t target, int32_t room_size) {
  // Wide arithmetic: the game may set any of these to extreme values.
  int64_t p = pos;
  if (int64_t(border) * 2 >= size)
    p = int64_t(target) - size / 2;
  else if (int64_t(target) - border < p)
    p = int64_t(target) - border;
  else if (p + size < int64_t(target) + border)
    p = int64_t(target) + border - size;
  // Inside the room; a view larger than the room ends at a negative place.
  if (p < 0) p = 0;
  if (p + size > room_size) p = int64_t(room_size) - size;
  if (speed >= 0 && std::llabs(p - pos) > speed) p = p > pos ? int64_t(pos) + speed : int64_t(pos) - speed;
  // The 64-bit result may exceed int32 when the inputs are extreme, so it is clamped rather than
  // truncated.
  return ClampToInt(p);
}

void FollowView(CView& v, const CRoom& room) {
  CInstance* inst = FollowedInstance(v.object);
  if (inst == nullptr) return;
  // The followed instance's real coordinates are rounded, with clamping, before following.
  v.xview = FollowAxis(v.xview, v.wview, v.hborder, v.hspeed, RoundToInt32Clamped(inst->x), room.width);
  v.yview = FollowAxis(v.yview, v.hview, v.vborder, v.vspeed, RoundToInt32Clamped(inst->y), room.height);
}

// ---- the depth merge ----

void DrawLayers(const CRoom& room, bool foreground, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Only layers whose foreground flag matches the request are drawn. Layers with a missing
  // background are skipped. Each is tiled within the region's width and height.
  for (const auto& layer : room.backgrounds) {
    if (!layer || !layer->visible || layer->foreground != foreground) continue;
    const CBackground* b = GetBackground(layer->background);
    if (b == nullptr) continue;
    b->DrawTiled(layer->x, layer->y, layer->xscale, layer->yscale, layer->htiled, layer->vtiled, left, top,
                 double(right) - left, double(bottom) - top, layer->blend, layer->alpha);
  }
}

void DrawTile(const RTile& t, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  SetDrawingDepth(std::min(t.depth, kMaxItemDepth));
  // Negative scales mirror the tile, so the extents are reordered before culling. For example, x =
  // 100, width 32 and xscale −1 give 68..100.
  double x1 = t.x, y1 = t.y, x2 = t.x + t.width * t.xscale, y2 = t.y + t.height * t.yscale;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The depth is set before this test, so a culled tile still changes the current drawing depth.
  if (x1 > right || y1 > bottom || x2 < left || y2 < top) return;
  const CBackground* b = GetBackground(t.background);
  if (b == nullptr) return;
  b->DrawPart(t.left, t.top, t.width, t.height, t.x, t.y, t.xscale, t.yscale, t.blend, t.alpha);
}

// Each turn draws whichever of the next tile, next instance and next particle depth is highest.
// Deeper items therefore come first when the tile and instance lists run from high to low depth.
void DrawMergedByDepth(CRoom& room, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  CRoomInstances& list = CurrentRoomInstances();
  size_t i = 0;
  int32_t j = 0;
  // The depth of the particle systems whose turn comes next.
  double pd = HighestParticleSystemDepth();
  // Draw events may add instances and tiles: sizes are read afresh each turn.
  while (i < room.tiles.size() || j < list.Count() || pd > kLowestDrawnParticleDepth) {
    CInstance* inst = j < list.Count() ? list.Get(j) : nullptr;
    // Destroyed or invisible instances, and invisible tiles below, are skipped one per turn
    // without drawing.
    if (inst != nullptr && (inst->marked_destroyed || !inst->visible)) {
      ++j;
      continue;
    }
    if (i < room.tiles.size() && !room.tiles[i].visible) {
      ++i;
      continue;
    }
    const bool has_tile = i < room.tiles.size();
    // Particle systems win ties with both.
    if (pd > kLowestDrawnParticleDepth && (inst == nullptr || pd >= inst->depth) &&
        (!has_tile || pd >= room.tiles[i].depth)) {
      SetDrawingDepth(std::min(pd, kMaxItemDepth));
      DrawParticleSystemsAtDepth(pd);
      // All particle systems at one depth are drawn together, then pd steps to the next lower
      // depth.
      pd = NextParticleSystemDepthBelow(pd);
      continue;
    }
    // This is reached when Get returns null for an index below Count and no tile or particle depth
    // is left. Without it, j would never advance and the loop would not end.
    if (!has_tile && inst == nullptr) break;
    // An instance wins a tie with a tile.
    if (has_tile && (inst == nullptr || room.tiles[i].depth > inst->depth)) {
      const RTile tile = room.tiles[i];  // a copy: drawing may change the list
      DrawTile(tile, left, top, right, bottom);
      ++i;
    } else {
      SetDrawingDepth(std::min(inst->depth, kMaxItemDepth));
      // DrawInstance may run the instance's draw event.
      DrawInstance(*inst);
      ++j;
    }
  }
}

// Restores a viewport and an unrotated projection over the whole device region.
void ResetToWholeRegion() {
  int32_t w = 0, h = 0;
  GetDeviceRegionSize(w, h);
  SetDeviceViewport(0, 0, w, h);
  SetViewProjection(0, 0, w, h, 0);
}

}  // namespace

void ViewFollow() {
  CRoom* room = g_loop.current_room;
  if (room == nullptr) return;
  if (!room->views_enabled) {
    // With views off, any earlier mappings are dropped so the window maps the room directly.
    ClearViewMappings();
    return;
  }
  // All visible views are moved first. Then every slot is cleared and only visible views are
  // mapped again, so a view hidden since the last frame leaves no stale mapping.
  for (auto& view : room->views)
    if (view && view->visible) FollowView(*view, *room);
  for (int32_t v = 0; v < kRoomViewCount; ++v) {
    ClearViewMapping(v);
    const CView* view = room->views[size_t(v)].get();
    if (view && view->visible)
      SetViewMapping(v, view->xport, view->yport, view->wport, view->hport, view->xview, view->yview, view->wview,
                     view->hview, view->angle);
  }
}

// Draws one region of the room (room coordinates) into the current viewport.
static void DrawViewRegion(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The order sets the layering: the clear, background layers at 12000, the merged items,
  // foreground layers at −12000, and the cursor at −13000 drawn last.
  CRoom* room = g_loop.current_room;
  if (room == nullptr) return;
  ClearDepthBuffer();
  if (room->show_color) ClearDrawingArea(room->background_color);
  SetDrawingDepth(kBackgroundDepth);
  DrawLayers(*room, false, left, top, right, bottom);
  DrawMergedByDepth(*room, left, top, right, bottom);
  SetDrawingDepth(kForegroundDepth);
  DrawLayers(*room, true, left, top, right, bottom);
  SetDrawingDepth(kCursorDepth);
  // The cursor sprite is drawn at the room mouse position with its image counter, unscaled and
  // unrotated, with a white blend and full alpha.
  if (const CSprite* cursor = GetSprite(g_run.cursor_sprite))
    cursor->DrawExt(g_run.cursor_image_counter, GetRoomMouseX(), GetRoomMouseY(), 1, 1, 0, 0xFFFFFF, 1);
}

void DrawInstance(CInstance& inst) {
  const CObject* object = GetObject(inst.object_index);
  // A draw event inherited from an ancestor also counts. When one exists, it replaces the default
  // drawing entirely.
  if (object != nullptr && object->HasEventTypeInherited(kEventTypeDraw)) {
    PerformInstanceEvent(&inst, &inst, kEventTypeDraw, 0);
    return;
  }
  DrawInstanceDefault(inst);
}

void DrawInstanceDefault(const CInstance& inst) {
  const CSprite* sprite = GetSprite(inst.sprite_index);
  if (sprite == nullptr) return;
  const int32_t frame = FloorToInt32Clamped(inst.image_index);
  // With all transforms at their defaults, the plain Draw is used. Any other value goes through
  // DrawExt.
  if (inst.image_xscale == 1 && inst.image_yscale == 1 && inst.image_angle == 0 && inst.image_blend == 0xFFFFFF &&
      inst.image_alpha == 1)
    sprite->Draw(frame, inst.x, inst.y);
  else
    sprite->DrawExt(frame, inst.x, inst.y, inst.image_xscale, inst.image_yscale, inst.image_angle,
                    int32_t(inst.image_blend), inst.image_alpha);
}

std::string MakeRoomCaption(const CRoom& room) {
  std::string caption = room.caption;
  // The score appears only if requested or at least 1. A score of 0 that was never requested adds
  // nothing. Health is rounded to an integer.
  if (g_score.show_score && (g_score.score_requested || g_score.score >= 1))
    caption += " " + g_score.caption_score + std::to_string(g_score.score);
  if (g_score.show_lives) caption += " " + g_score.caption_lives + std::to_string(g_score.lives);
  if (g_score.show_health) caption += " " + g_score.caption_health + std::to_string(RoundToInt32Clamped(g_score.health));
  return caption;
}

void ScreenRedraw() {
  CRoom* room = g_loop.current_room;
  if (room == nullptr) return;
  ViewFollow();
  room->SortInstancesByDepth();
  room->SortTilesByDepth();
  // With views on, the whole window is cleared to the window colour once, and then each visible
  // view draws into its own port.
  if (room->views_enabled) {
    ResetToWholeRegion();
    ClearDrawingArea(GetWindowColor());
    for (int32_t v = 0; v < kRoomViewCount; ++v) {
      g_run.view_current = v;
      const CView* view = room->views[size_t(v)].get();
      if (!view || !view->visible) continue;
      SetDeviceViewport(view->xport, view->yport, view->wport, view->hport);
      SetViewProjection(view->xview, view->yview, view->wview, view->hview, view->angle);
      const int64_t x = view->xview, y = view->yview, w = view->wview, h = view->hview;
      // A turned view shows more of the room: widen the region so its corners are drawn.
      const int64_t dx = std::fabs(view->angle) < 0.01 ? 0 : h / 2, dy = std::fabs(view->angle) < 0.01 ? 0 : w / 2;
      DrawViewRegion(ClampToInt(x - dx), ClampToInt(y - dy), ClampToInt(x + w + dx), ClampToInt(y + h + dy));
    }
    // After the views, the whole region is restored for whatever draws next.
    ResetToWholeRegion();
  } else {
    g_run.view_current = 0;
    // With views off, the viewport, projection and drawn region are all exactly the room's size.
    SetDeviceViewport(0, 0, room->width, room->height);
    SetViewProjection(0, 0, room->width, room->height, 0);
    DrawViewRegion(0, 0, room->width, room->height);
  }
  SetWindowCaption(MakeRoomCaption(*room));
  g_run.view_current = 0;
}

void UpdateWindowSize() {
  CRoom* room = g_loop.current_room;
  if (room == nullptr) return;
  // Starts from an 8 x 8 minimum and grows to the furthest right and bottom port edges. For
  // example, ports at (0,0,320,240) and (320,0,320,240) give 640 x 240.
  int32_t w = 8, h = 8;
  if (room->views_enabled) {
    for (const auto& view : room->views)
      if (view && view->visible) {
        w = std::max(w, ClampToInt(int64_t(view->xport) + view->wport));
        h = std::max(h, ClampToInt(int64_t(view->yport) + view->hport));
      }
  } else {
    w = room->width;
    h = room->height;
  }
  // The size is capped to the display size.
  w = std::min(w, GetDisplayWidth());
  h = std::min(h, GetDisplayHeight());
  // When the size is unchanged, the function returns early, so the window geometry and device are
  // not reset.
  if (w == GetRegionWidth() && h == GetRegionHeight()) return;
  SetRegionSize(w, h, true);
  ResetWindowGeometry();
  SetDeviceRegionSize(w, h);
}
