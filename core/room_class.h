// A room: the room resource read from the game data (and, later, its live copy).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CStream;

constexpr int32_t kRoomVersion = 541;
constexpr int kRoomLayerCount = 8;
constexpr int kRoomViewCount = 8;

// One background layer.
class CBack {
 public:
  bool visible = false;
  bool foreground = false;
  int32_t background = -1;
  double x = 0, y = 0;
  bool htiled = true, vtiled = true;
  double hspeed = 0, vspeed = 0;
  double xscale = 1, yscale = 1;
  int32_t blend = 0xFFFFFF;
  double alpha = 1;
  // The author's stretch choice, kept as read; the scales above carry its effect.
  bool stretch = false;
};

// One view.
class CView {
 public:
  bool visible = false;
  int32_t xview = 0, yview = 0, wview = 640, hview = 480;
  int32_t xport = 0, yport = 0, wport = 640, hport = 480;
  double angle = 0;
  int32_t hborder = 32, vborder = 32;
  int32_t hspeed = -1, vspeed = -1;  // -1: unlimited
  int32_t object = -1;               // an object index or an instance id to follow
};

// A tile, copied whole.
struct RTile {
  double x = 0, y = 0;
  int32_t background = -1;
  int32_t left = 0, top = 0, width = 0, height = 0;
  double depth = 0;
  int32_t id = 0;
  double xscale = 1, yscale = 1;
  int32_t blend = 0xFFFFFF;
  double alpha = 1;
  bool visible = true;
};

// An instance as the room record places it; the live room makes a live
// instance of each, keeping its id.
struct RRoomInstance {
  int32_t x = 0, y = 0;
  int32_t object = 0;
  int32_t id = 0;
  std::string creation_code;
};

class CRoom {
 public:
  CRoom();
  virtual ~CRoom();
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;

  void Clear();
  // The room record; false (room at its defaults) for a version other than 541
  // or data that does not hold what its counts announce.
  bool LoadFromStream(CStream& s);
  CBack* GetBack(int32_t index);
  CView* GetView(int32_t index);

  std::string caption;
  int32_t speed = 30;
  int32_t width = 640;
  int32_t height = 480;
  bool persistent = false;
  int32_t background_color = 0xC0C0C0;
  bool show_color = true;
  std::array<std::unique_ptr<CBack>, kRoomLayerCount> backgrounds;
  bool views_enabled = false;
  std::array<std::unique_ptr<CView>, kRoomViewCount> views;
  std::string creation_code;
  std::vector<RRoomInstance> instance_records;
  std::vector<RTile> tiles;
  int32_t cached_tile_index = -1;

 private:
  bool ReadLayers(CStream& s);
  bool ReadViews(CStream& s);
  bool ReadInstances(CStream& s);
  bool ReadTiles(CStream& s);
};
