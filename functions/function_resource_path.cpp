// Path resource built-ins: properties, positions along a path, new paths and
// copies, point editing and whole-path transformations. Coordinates, speeds,
// angles and factors pass unrounded; point numbers, kind and precision are
// rounded.
#include "core/resources/path.h"
#include "core/resources/path_table.h"
#include "functions/function_resource.h"
#include "script/function_registry.h"

using namespace resfn;

namespace {

// Reads point n with one GetPoint call, which fills x, y and speed together. The function then
// returns the value chosen by Field: 0 gives x, 1 gives y and 2 gives speed, as the table rows use
// them.
template <int Field>
double PointField(const CPath& p, int32_t n) {
  // Sized for the three values GetPoint writes. Field must stay within 0..2 to index it.
  double v[3];
  p.GetPoint(n, v[0], v[1], v[2]);
  return v[Field];
}

// path_get_point_x/_y/_speed: the stored value, or x 0, y 0, speed 1 for a
// point number outside the path.
template <int Field>
bool F_path_get_point(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // -1 is kept only when the path index names no path. An existing path with a point number beyond
  // its end still gives the stored fallback values instead.
  SetResultReal(result, -1);
  // The point number is rounded by ArgInt, so n 1.6 reads point 2.
  if (const CPath* p = GetPath(ArgInt(args, 0))) SetResultReal(result, PointField<Field>(*p, ArgInt(args, 1)));
  return true;
}

// path_get_x/_y/_speed at a fraction of the path's length.
template <double (CPath::*At)(double) const>
bool F_path_get_at(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // -1 is kept only when the path is missing. With an existing path, the chosen CPath getter
  // decides every result.
  SetResultReal(result, -1);
  // The position passes as an unrounded real, so 0.5 asks for the spot halfway along the length.
  // The member pointer picks GetX, GetY or GetSpeed for each row.
  if (const CPath* p = GetPath(ArgInt(args, 0))) SetResultReal(result, (p->*At)(ArgReal(args, 1)));
  return true;
}

bool F_path_duplicate(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // DuplicatePath's outcome goes to CopyOrReport together with the message for a missing source.
  CopyOrReport(DuplicatePath(ArgInt(args, 0)), result, "Trying to duplicate non-existing path.");
  return true;
}

bool F_path_assign(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // A failure gives one general message whichever index was bad. The script result is left
  // untouched in every case.
  if (!AssignPath(ArgInt(args, 0), ArgInt(args, 1))) Report("Error assigning a path.");
  return true;
}

bool F_path_append(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // The destination is checked before the source, so when both are missing only the destination's
  // message can be raised.
  CPath* to = GetPath(ArgInt(args, 0));
  if (!FoundOrReport(to != nullptr, "Appending to non-existing path.")) return true;
  const CPath* from = GetPath(ArgInt(args, 1));
  if (!FoundOrReport(from != nullptr, "Appending a non-existing path.")) return true;
  // Points of the source are added to the destination, and the source is left in place.
  to->Append(from);
  return true;
}

bool F_path_delete(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // DeletePath's outcome goes to OneOrReport with the message for a missing path.
  OneOrReport(DeletePath(ArgInt(args, 0)), result, "Trying to delete non-existing path.");
  return true;
}


// Each row gives a script name, its handler, its argument count and its argument names. path_name
// and path_get_name share one handler. Property and Setter rows look the path up with GetPath
// before their lambda runs.
const RFunctionRow kRows[] = {
    {"path_name", Name<GetPathName>, 1, "ind"},
    {"path_exists", Exists<PathExists>, 1, "ind"},
    {"path_get_name", Name<GetPathName>, 1, "ind"},
    {"path_get_length", Property<GetPath, [](const CPath& p) { return p.length; }>, 1, "ind"},
    {"path_get_kind", Property<GetPath, [](const CPath& p) { return p.kind; }>, 1, "ind"},
    {"path_get_closed", Property<GetPath, [](const CPath& p) { return p.closed ? 1 : 0; }>, 1, "ind"},
    {"path_get_precision", Property<GetPath, [](const CPath& p) { return p.precision; }>, 1, "ind"},
    {"path_get_number", Property<GetPath, [](const CPath& p) { return p.PointCount(); }>, 1, "ind"},
    {"path_get_point_x", F_path_get_point<0>, 2, "ind, n"},
    {"path_get_point_y", F_path_get_point<1>, 2, "ind, n"},
    {"path_get_point_speed", F_path_get_point<2>, 2, "ind, n"},
    {"path_get_x", F_path_get_at<&CPath::GetX>, 2, "ind, pos"},
    {"path_get_y", F_path_get_at<&CPath::GetY>, 2, "ind, pos"},
    {"path_get_speed", F_path_get_at<&CPath::GetSpeed>, 2, "ind, pos"},
    {"path_set_kind", Setter<GetPath, [](CPath& p, const RValue* a) { p.SetKind(ArgInt(a, 0)); }>, 2, "ind, kind"},
    {"path_set_closed", Setter<GetPath, [](CPath& p, const RValue* a) { p.SetClosed(ArgBool(a, 0)); }>, 2, "ind, closed"},
    {"path_set_precision", Setter<GetPath, [](CPath& p, const RValue* a) { p.SetPrecision(ArgInt(a, 0)); }>, 2, "ind, prec"},
    {"path_add", Append<AddPath>, 0, ""},
    {"path_duplicate", F_path_duplicate, 1, "ind"},
    {"path_assign", F_path_assign, 2, "ind, path"},
    {"path_append", F_path_append, 2, "ind, path"},
    {"path_delete", F_path_delete, 1, "ind"},
    {"path_add_point",
     Setter<GetPath, [](CPath& p, const RValue* a) { p.AddPoint(ArgReal(a, 0), ArgReal(a, 1), ArgReal(a, 2)); }>, 4, "ind, x, y, speed"},
    {"path_insert_point", Setter<GetPath, [](CPath& p, const RValue* a) {
       p.InsertPoint(ArgInt(a, 0), ArgReal(a, 1), ArgReal(a, 2), ArgReal(a, 3));
     }>, 5, "ind, n, x, y, speed"},
    {"path_change_point", Setter<GetPath, [](CPath& p, const RValue* a) {
       p.ChangePoint(ArgInt(a, 0), ArgReal(a, 1), ArgReal(a, 2), ArgReal(a, 3));
     }>, 5, "ind, n, x, y, speed"},
    {"path_delete_point", Setter<GetPath, [](CPath& p, const RValue* a) { p.DeletePoint(ArgInt(a, 0)); }>, 2, "ind, n"},
    {"path_clear_points", Setter<GetPath, [](CPath& p, const RValue*) { p.ClearPoints(); }>, 1, "ind"},
    {"path_reverse", Setter<GetPath, [](CPath& p, const RValue*) { p.Reverse(); }>, 1, "ind"},
    {"path_mirror", Setter<GetPath, [](CPath& p, const RValue*) { p.Mirror(); }>, 1, "ind"},
    {"path_flip", Setter<GetPath, [](CPath& p, const RValue*) { p.Flip(); }>, 1, "ind"},
    {"path_rotate", Setter<GetPath, [](CPath& p, const RValue* a) { p.Rotate(ArgReal(a, 0)); }>, 2, "ind, angle"},
    {"path_scale", Setter<GetPath, [](CPath& p, const RValue* a) { p.Scale(ArgReal(a, 0), ArgReal(a, 1)); }>, 3, "ind, xscale, yscale"},
    {"path_shift", Setter<GetPath, [](CPath& p, const RValue* a) { p.Shift(ArgReal(a, 0), ArgReal(a, 1)); }>, 3, "ind, xshift, yshift"},
};

}  // namespace

// Registers every row of the path table in one call.
void RegisterPathResourceFunctions() { RegisterFunctions(kRows); }
