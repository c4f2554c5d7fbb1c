/*
 * Writes a path record: a leading integer, the kind, the closed flag, the precision and the point
 * count, then three reals per point (x, y and speed). The paths section wraps these records
 * through WriteResourceSection.
 */
#include "core/resources/path.h"
#include "tests/support/resource_writers.h"

void WritePathRecord(CStream& s, const CPath& path) {
  s.WriteInteger(530);
  s.WriteInteger(path.kind);
  s.WriteBoolean(path.closed);
  s.WriteInteger(path.precision);
  s.WriteInteger(path.PointCount());
  for (const RPathPoint& p : path.points) {
    s.WriteReal(p.x);
    s.WriteReal(p.y);
    s.WriteReal(p.speed);
  }
}

void WritePathsSection(CStream& s, const std::vector<WEntry<CPath>>& paths) {
  WriteResourceSection(s, paths, WritePathRecord);
}
