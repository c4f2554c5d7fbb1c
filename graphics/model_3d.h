// 3D models: recorded lists of 3D drawing commands (primitive begin and end,
// eight kinds of vertex, six shapes) that a game builds once, saves to and
// loads from a text file, and replays at a position with a texture; and the
// table of models by index.
//
// A record is a kind and ten values; the kinds and their values from value 1
// on (values not listed are 0):
//   0 primitive begin: kind        1 primitive end
//   2 vertex: x, y, z              3 + colour, alpha
//   4 vertex: x, y, z, u, v        5 + colour, alpha
//   6 vertex: x, y, z, nx, ny, nz  7 + colour, alpha
//   8 vertex: x, y, z, nx, ny, nz, u, v   9 + colour, alpha
//   10 block, 14 wall, 15 floor: x1, y1, z1, x2, y2, z2, hrepeat, vrepeat
//   11 cylinder, 12 cone: the same, closed (1 or 0), steps
//   13 ellipsoid: the same, steps
// Primitive kinds, colours and steps are stored rounded, the closed flag as 1
// or 0. Replaying offsets positions only (normals, texture coordinates,
// repeats and sizes as stored) and skips kinds outside 0..15.
//
// The file is text, lines ending CR LF: "100", the record count, then one line
// per record: the kind and, for each value, a blank and the value with
// exactly 4 decimals and "." as the decimal point whatever the locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct RModelRecord {
  int32_t kind = 0;
  double values[10] = {};
};

class C3D_Model {
 public:
  C3D_Model() = default;
  ~C3D_Model() = default;

  void Clear() { records_.clear(); }
  int32_t Count() const { return int32_t(records_.size()); }
  const RModelRecord& Record(int32_t i) const { return records_[size_t(i)]; }
  // Appends a record; the values not given are 0.
  void AddModelRecord(int32_t kind, std::initializer_list<double> values);

  // Empties the model, then reads the file. False for a missing file, a first
  // number other than 100, a record count that is negative or above
  // 1,000,000 (the model stays empty), or a number that does not read or is
  // missing: the model then keeps the count, the records read so far and
  // zeroed records for the rest.
  bool LoadModel(const std::string& file_name);
  // Writes through a temporary file renamed over the target, so a failed
  // save leaves the old file whole.
  bool SaveModel(const std::string& file_name) const;
  // The same on the file's text.
  bool ReadModelText(const uint8_t* data, size_t size);
  std::string ModelText() const;

  void DrawModel(int32_t texture, double x, double y, double z) const;

 private:
  std::vector<RModelRecord> records_;
};

// One value as the file holds it: rounded to 4 decimals, or to 10 significant
// digits when that keeps fewer, written with 4 decimals; from 10^10 on the
// whole integer digits and ".0000". Not a number is written as 0 and an
// infinity as the largest finite value of its sign, which read back.
std::string FormatModelValue(double value);

// ---- the table (indices 0 .. count-1; destroyed slots stay empty and are
// reused lowest first) ----
int32_t CreateModel();
void DestroyModel(int32_t index);
// The model in the slot, or null for an index outside the table or an empty
// slot (every table operation then does nothing).
C3D_Model* GetModel(int32_t index);
// Frees every model and empties the table, as at start.
void ResetModelTable();
