// The data-structure family of built-in functions: stacks, queues, lists,
// maps, priority queues and grids under their indices. Each handler looks its
// structure up, calls one operation and hands the answer back; an index that
// names no structure is the family's one reported error.
#include <iterator>
#include <memory>

#include "structures/data_structures.h"
#include "structures/grid.h"
#include "structures/maps.h"
#include "structures/sequences.h"
#include "structures/tables.h"
#include "functions/function_families.h"
#include "functions/function_frame.h"
#include "script/error_report.h"
#include "script/function_registry.h"

namespace {

// Reported when an index names no structure, both by Structure and by DsDestroy, whose lookup goes
// through Destroy instead.
constexpr const char* kNoStructure = "Data structure with index does not exist.";
// A string with the right tag that cannot be read whole; the structure keeps
// what it held.
constexpr const char* kMalformedString = "Data structure string is malformed.";
// A negative grid size, or one past the most cells a grid may have.
constexpr const char* kBadGridSize = "Grid size is invalid.";
// Reported by ReportCombine whenever a grid write answers false.
constexpr const char* kStringTooLong = "String too long.";

// Gives every handler the registry's signature: two unnamed instances, an unnamed argument count,
// the argument array and the result to fill. Each handler shown here returns true, whether or not
// it found its structure.
#define HANDLER(name) bool name(CInstance*, CInstance*, int, RValue* args, RValue& result)

// Maps a structure type to its own table. The primary template is only declared, so naming a type
// without one of the six specialisations below compiles but fails to link.
template <class T>
CDS_Table<T>& TableOf();
// The specialisations pair each type with its table, so one generic handler instantiated per type
// reaches the right table without a switch.
template <>
CDS_Table<CDS_Stack>& TableOf<CDS_Stack>() { return StackTable(); }
template <>
CDS_Table<CDS_Queue>& TableOf<CDS_Queue>() { return QueueTable(); }
template <>
CDS_Table<CDS_List>& TableOf<CDS_List>() { return ListTable(); }
template <>
CDS_Table<CDS_Map>& TableOf<CDS_Map>() { return MapTable(); }
template <>
CDS_Table<CDS_Priority>& TableOf<CDS_Priority>() { return PriorityTable(); }
template <>
CDS_Table<CDS_Grid>& TableOf<CDS_Grid>() { return GridTable(); }

// The structure that argument i names, null after reporting that none does.
template <class T>
T* Structure(const RValue* args, int i) {
  // A whole index, the usual case, is its own rounding.
  const double index = ArgReal(args, i);
  // Testing the range before the cast matters: a double outside the int32 range cannot be cast to
  // int32_t with defined behaviour, and && stops at the range test. For example, 3.0 passes and is
  // used as 3, while -1.0, 2.5 and 3e9 all fail and go through ArgInt64 instead.
  const bool whole = index >= 0 && index < 2147483648.0 && index == static_cast<double>(static_cast<int32_t>(index));
  // Get answers null when the index names no live structure of this kind. Each kind has its own
  // table, so a list index given to a map handler is looked up among maps.
  T* s = TableOf<T>().Get(whole ? static_cast<int64_t>(index) : ArgInt64(args, i));
  // The caller sees the null and skips its operation, leaving the result as it came in.
  if (!s) ShowRuntimeError(kNoStructure, false);
  return s;
}

// Grid writes answer whether the combined value could be stored, and a false answer is reported as
// a string that grew too long.
void ReportCombine(bool combined) {
  if (!combined) ShowRuntimeError(kStringTooLong, false);
}

// The handlers every kind but the grid shares.

template <class T>
HANDLER(DsCreate) {
  (void)args;
  // The table takes ownership of a new empty structure and answers its index, which the script
  // receives as a real.
  SetResultReal(result, TableOf<T>().Create(std::make_unique<T>()));
  return true;
}

template <class T>
HANDLER(DsDestroy) {
  (void)result;
  // Destroy answers false for an index it does not hold, so a second destroy of the same index
  // reports the missing structure. This path takes the index through ArgInt64 directly, without
  // Structure's whole-number check.
  if (!TableOf<T>().Destroy(ArgInt64(args, 0))) ShowRuntimeError(kNoStructure, false);
  return true;
}

template <class T>
HANDLER(DsClear) {
  (void)result;
  if (T* s = Structure<T>(args, 0)) s->Clear();
  return true;
}

template <class T>
HANDLER(DsCopy) {
  (void)result;
  // The destination is looked up first, and returning early keeps a missing destination to one
  // report without also looking up the source.
  T* s = Structure<T>(args, 0);
  if (!s) return true;
  // Assign runs only when both indices name structures of this kind. If the source is missing, the
  // destination is left as it was.
  if (T* source = Structure<T>(args, 1)) s->Assign(source);
  return true;
}

template <class T>
HANDLER(DsSize) {
  // The size reaches the script as a real.
  if (T* s = Structure<T>(args, 0)) SetResultReal(result, s->Size());
  return true;
}

template <class T>
HANDLER(DsEmpty) {
  // Handed back as a boolean, not as the size compared with zero.
  if (T* s = Structure<T>(args, 0)) SetResultBool(result, s->IsEmpty());
  return true;
}

template <class T>
HANDLER(DsWrite) {
  // The text form comes from the structure itself and is the form DsRead accepts.
  if (T* s = Structure<T>(args, 0)) SetResultString(result, s->WriteToString());
  return true;
}

template <class T>
HANDLER(DsRead) {
  (void)result;
  T* s = Structure<T>(args, 0);
  // Only a malformed result is reported. Any other read result passes silently, and a failed
  // structure lookup skips the read altogether.
  if (s && s->ReadFromString(ArgString(args, 1)) == EReadResult::kMalformed) ShowRuntimeError(kMalformedString, false);
  return true;
}

// An operation that hands a value out: method(value out).
template <class T, void (T::*Method)(RValue&)>
HANDLER(DsTake) {
  // For non-const operations that remove what they hand out, such as pop, dequeue and the priority
  // deletes. The method writes straight into the result.
  if (T* s = Structure<T>(args, 0)) (s->*Method)(result);
  return true;
}

// The same body as DsTake, but it takes a pointer to a const member. Member-pointer types differ
// by const, so a separate template is needed for reading operations such as top, head and the
// map's first and last.
template <class T, void (T::*Method)(RValue&) const>
HANDLER(DsLook) {
  if (T* s = Structure<T>(args, 0)) (s->*Method)(result);
  return true;
}

// An operation on the value (key) given as argument 1, handing one out.
template <class T, void (T::*Method)(const RValue&, RValue&) const>
HANDLER(DsLookUp) {
  // Argument 1 goes to the method unconverted, so a map key or priority value keeps whatever type
  // the script gave it.
  if (T* s = Structure<T>(args, 0)) (s->*Method)(args[1], result);
  return true;
}

// An operation taking the values of arguments 1 and 2.
template <class T, void (T::*Method)(const RValue&, const RValue&)>
HANDLER(DsPut2) {
  (void)result;
  // Both values go through unconverted: key and value for maps, value and priority for priority
  // queues.
  if (T* s = Structure<T>(args, 0)) (s->*Method)(args[1], args[2]);
  return true;
}

template <class T, void (T::*Method)(const RValue&)>
HANDLER(DsPut1) {
  (void)result;
  // Used for pushing, enqueueing and adding, and also for the deletes that are keyed by value.
  if (T* s = Structure<T>(args, 0)) (s->*Method)(args[1]);
  return true;
}

// List.

HANDLER(F_ds_list_insert) {
  (void)result;
  // The position is converted with ArgInt, while the inserted value keeps its own type.
  if (CDS_List* l = Structure<CDS_List>(args, 0)) l->Insert(ArgInt(args, 1), args[2]);
  return true;
}

HANDLER(F_ds_list_replace) {
  (void)result;
  // Same argument shape as insert: a position and then a value.
  if (CDS_List* l = Structure<CDS_List>(args, 0)) l->Replace(ArgInt(args, 1), args[2]);
  return true;
}

HANDLER(F_ds_list_delete) {
  (void)result;
  // Only the position is read; a third argument is never looked at.
  if (CDS_List* l = Structure<CDS_List>(args, 0)) l->Delete(ArgInt(args, 1));
  return true;
}

HANDLER(F_ds_list_find_index) {
  // The index FindIndex answers reaches the script as a real.
  if (CDS_List* l = Structure<CDS_List>(args, 0)) SetResultReal(result, l->FindIndex(args[1]));
  return true;
}

HANDLER(F_ds_list_find_value) {
  // FindValue writes into the result itself rather than answering a value here.
  if (CDS_List* l = Structure<CDS_List>(args, 0)) l->FindValue(ArgInt(args, 1), result);
  return true;
}

HANDLER(F_ds_list_sort) {
  (void)result;
  // The second argument becomes a boolean that chooses the sort direction.
  if (CDS_List* l = Structure<CDS_List>(args, 0)) l->Sort(ArgBool(args, 1));
  return true;
}

HANDLER(F_ds_list_shuffle) {
  (void)result;
  if (CDS_List* l = Structure<CDS_List>(args, 0)) l->Shuffle();
  return true;
}

// Map and priority queue.

HANDLER(F_ds_map_exists) {
  if (CDS_Map* m = Structure<CDS_Map>(args, 0)) SetResultBool(result, m->Exists(args[1]));
  return true;
}

// Looks up no structure, so it cannot report a missing index; the real goes straight to
// SetDataStructurePrecision.
HANDLER(F_ds_set_precision) {
  (void)result;
  SetDataStructurePrecision(ArgReal(args, 0));
  return true;
}

// Grid.

// Whether a grid of this size may be made; reports when not.
bool GridSizeGiven(int64_t width, int64_t height) {
  // GridSizeAllowed makes the decision; this wrapper only adds the report.
  if (GridSizeAllowed(width, height)) return true;
  ShowRuntimeError(kBadGridSize, false);
  return false;
}

// The rectangle of arguments first to first + 3, cut to the grid.
RGridArea AreaArgs(const CDS_Grid& g, const RValue* args, int first) {
  // The four arguments are read in order as x1, y1, x2 and y2, as the registry rows name them.
  return g.Rectangle(ArgInt(args, first), ArgInt(args, first + 1), ArgInt(args, first + 2), ArgInt(args, first + 3));
}

RGridDisk DiskArgs(const RValue* args, int first) {
  // Centre x, centre y and radius, read as reals so that a disk can sit between cells. Unlike
  // AreaArgs, nothing here is cut to a grid.
  return RGridDisk{ArgReal(args, first), ArgReal(args, first + 1), ArgReal(args, first + 2)};
}

HANDLER(F_ds_grid_create) {
  // Read as 64-bit values so that GridSizeAllowed sees the full number. A width such as 4294967297
  // would otherwise wrap to 1 before it was checked.
  const int64_t w = ArgInt64(args, 0), h = ArgInt64(args, 1);
  if (!GridSizeGiven(w, h)) {
    // The script gets -1 in place of an index when the size is refused, and no grid is made.
    SetResultReal(result, -1);
    return true;
  }
  // The narrowing to int32_t happens only after GridSizeAllowed has accepted both sides.
  SetResultReal(result, GridTable().Create(std::make_unique<CDS_Grid>(static_cast<int32_t>(w), static_cast<int32_t>(h))));
  return true;
}

HANDLER(F_ds_grid_resize) {
  (void)result;
  // The lookup comes first, so a missing grid is reported even when the size is also bad.
  CDS_Grid* g = Structure<CDS_Grid>(args, 0);
  const int64_t w = ArgInt64(args, 1), h = ArgInt64(args, 2);
  // Because && stops early, a missing grid skips the size check, and only one error is reported.
  if (g && GridSizeGiven(w, h)) g->Resize(static_cast<int32_t>(w), static_cast<int32_t>(h));
  return true;
}

HANDLER(F_ds_grid_width) {
  // Width and height reach the script as reals.
  if (CDS_Grid* g = Structure<CDS_Grid>(args, 0)) SetResultReal(result, g->width());
  return true;
}

HANDLER(F_ds_grid_height) {
  if (CDS_Grid* g = Structure<CDS_Grid>(args, 0)) SetResultReal(result, g->height());
  return true;
}

HANDLER(F_ds_grid_clear) {
  (void)result;
  // Unlike the other kinds, the grid's clear takes a value, which SetCell-style code does not
  // touch here; Clear receives it as is.
  if (CDS_Grid* g = Structure<CDS_Grid>(args, 0)) g->Clear(args[1]);
  return true;
}

template <int32_t Operation>
HANDLER(DsGridCell) {
  (void)result;
  // Operation selects set, add or multiply, fixed per registry row. Arguments 1 and 2 are the
  // cell, and argument 3 is the value.
  if (CDS_Grid* g = Structure<CDS_Grid>(args, 0))
    ReportCombine(g->SetCell(Operation, ArgInt(args, 1), ArgInt(args, 2), args[3]));
  return true;
}

template <int32_t Operation>
HANDLER(DsGridRegion) {
  (void)result;
  // The rectangle comes from arguments 1 to 4, already cut to this grid by AreaArgs, and the value
  // from argument 5.
  if (CDS_Grid* g = Structure<CDS_Grid>(args, 0)) ReportCombine(g->SetRegion(Operation, AreaArgs(*g, args, 1), args[5]));
  return true;
}

template <int32_t Operation>
HANDLER(DsGridDisk) {
  (void)result;
  // The disk is arguments 1 to 3 and the value is argument 4, so SetDisk takes them in the order
  // value, then disk.
  if (CDS_Grid* g = Structure<CDS_Grid>(args, 0)) ReportCombine(g->SetDisk(Operation, args[4], DiskArgs(args, 1)));
  return true;
}

template <int32_t Operation>
HANDLER(DsGridGridRegion) {
  (void)result;
  // The destination is looked up first. A missing destination returns before the source lookup,
  // keeping the report to one.
  CDS_Grid* g = Structure<CDS_Grid>(args, 0);
  if (!g) return true;
  // Arguments 2 to 5 are the source rectangle and 6 and 7 the destination position. The two grids
  // may be the same index.
  if (CDS_Grid* source = Structure<CDS_Grid>(args, 1))
    ReportCombine(g->SetGridRegion(Operation, *source, ArgInt(args, 2), ArgInt(args, 3), ArgInt(args, 4),
                                   ArgInt(args, 5), ArgInt(args, 6), ArgInt(args, 7)));
  return true;
}

HANDLER(F_ds_grid_get) {
  // GetCell fills the result itself, so the cell's value keeps its own type.
  if (CDS_Grid* g = Structure<CDS_Grid>(args, 0)) g->GetCell(ArgInt(args, 1), ArgInt(args, 2), result);
  return true;
}

// Which figure of the statistics a handler gives.
enum class EGridFigure { kSum, kMax, kMin, kMean };

// Picks one figure out of statistics gathered once per call, letting four handlers share one Stats
// or DiskStats call.
double Figure(const RGridStats& s, EGridFigure figure) {
  switch (figure) {
    case EGridFigure::kSum: return s.sum;
    case EGridFigure::kMax: return s.max;
    case EGridFigure::kMin: return s.min;
    // The mean is worked out by the statistics object, not by dividing sum by count here.
    case EGridFigure::kMean: return s.Mean();
  }
  // Reached only by a value outside the four named ones.
  return 0;
}

template <EGridFigure F>
HANDLER(DsGridStat) {
  // Statistics are taken over the rectangle in arguments 1 to 4, cut to the grid.
  if (CDS_Grid* g = Structure<CDS_Grid>(args, 0)) SetResultReal(result, Figure(g->Stats(AreaArgs(*g, args, 1)), F));
  return true;
}

template <EGridFigure F>
HANDLER(DsGridDiskStat) {
  // Statistics are taken over the disk in arguments 1 to 3.
  if (CDS_Grid* g = Structure<CDS_Grid>(args, 0)) SetResultReal(result, Figure(g->DiskStats(DiskArgs(args, 1)), F));
  return true;
}

// Which answer of a search a handler gives.
enum class EGridAnswer { kExists, kX, kY };

// A failed search gives 0 for all three answers, so an x or y of 0 alone cannot tell a match at
// column or row 0 from no match. The exists answer is the one that separates the two.
double Answer(const RGridFound& f, EGridAnswer answer) {
  if (!f.found) return 0;
  // For example, a match at (4, 7) gives 1, 4 or 7 depending on the answer the row asks for.
  return answer == EGridAnswer::kExists ? 1 : answer == EGridAnswer::kX ? f.x : f.y;
}

template <EGridAnswer A>
HANDLER(DsGridFind) {
  // The rectangle is arguments 1 to 4 and the value searched for is argument 5.
  if (CDS_Grid* g = Structure<CDS_Grid>(args, 0)) SetResultReal(result, Answer(g->Find(AreaArgs(*g, args, 1), args[5]), A));
  return true;
}

template <EGridAnswer A>
HANDLER(DsGridDiskFind) {
  // The disk is arguments 1 to 3 and the value searched for is argument 4.
  if (CDS_Grid* g = Structure<CDS_Grid>(args, 0)) SetResultReal(result, Answer(g->DiskFind(DiskArgs(args, 1), args[4]), A));
  return true;
}

HANDLER(F_ds_grid_shuffle) {
  (void)result;
  // Takes no argument beyond the grid.
  if (CDS_Grid* g = Structure<CDS_Grid>(args, 0)) g->Shuffle();
  return true;
}

using Stack = CDS_Stack;
using Queue = CDS_Queue;
using List = CDS_List;
using Map = CDS_Map;
using Prio = CDS_Priority;
using Grid = CDS_Grid;

// Each row is the script name, its handler, the argument count and the argument names. The grid
// has no clear, size or empty rows from the shared templates: its clear takes a value, and its
// dimensions come from width and height.
constexpr RFunctionRow kRows[] = {
    {"ds_set_precision", F_ds_set_precision, 1, "prec"},
    {"ds_stack_create", DsCreate<Stack>, 0, ""},
    {"ds_stack_destroy", DsDestroy<Stack>, 1, "id"},
    {"ds_stack_clear", DsClear<Stack>, 1, "id"},
    {"ds_stack_copy", DsCopy<Stack>, 2, "id, source"},
    {"ds_stack_size", DsSize<Stack>, 1, "id"},
    {"ds_stack_empty", DsEmpty<Stack>, 1, "id"},
    {"ds_stack_push", DsPut1<Stack, &Stack::Push>, 2, "id, val"},
    {"ds_stack_pop", DsTake<Stack, &Stack::Pop>, 1, "id"},
    {"ds_stack_top", DsLook<Stack, &Stack::Top>, 1, "id"},
    {"ds_stack_write", DsWrite<Stack>, 1, "id"},
    {"ds_stack_read", DsRead<Stack>, 2, "id, str"},
    {"ds_queue_create", DsCreate<Queue>, 0, ""},
    {"ds_queue_destroy", DsDestroy<Queue>, 1, "id"},
    {"ds_queue_clear", DsClear<Queue>, 1, "id"},
    {"ds_queue_copy", DsCopy<Queue>, 2, "id, source"},
    {"ds_queue_size", DsSize<Queue>, 1, "id"},
    {"ds_queue_empty", DsEmpty<Queue>, 1, "id"},
    {"ds_queue_enqueue", DsPut1<Queue, &Queue::Enqueue>, 2, "id, val"},
    {"ds_queue_dequeue", DsTake<Queue, &Queue::Dequeue>, 1, "id"},
    {"ds_queue_head", DsLook<Queue, &Queue::Head>, 1, "id"},
    {"ds_queue_tail", DsLook<Queue, &Queue::Tail>, 1, "id"},
    {"ds_queue_write", DsWrite<Queue>, 1, "id"},
    {"ds_queue_read", DsRead<Queue>, 2, "id, str"},
    {"ds_list_create", DsCreate<List>, 0, ""},
    {"ds_list_destroy", DsDestroy<List>, 1, "id"},
    {"ds_list_clear", DsClear<List>, 1, "id"},
    {"ds_list_copy", DsCopy<List>, 2, "id, source"},
    {"ds_list_size", DsSize<List>, 1, "id"},
    {"ds_list_empty", DsEmpty<List>, 1, "id"},
    {"ds_list_add", DsPut1<List, &List::Add>, 2, "id, val"},
    {"ds_list_insert", F_ds_list_insert, 3, "id, pos, val"},
    {"ds_list_replace", F_ds_list_replace, 3, "id, pos, val"},
    {"ds_list_delete", F_ds_list_delete, 2, "id, pos"},
    {"ds_list_find_index", F_ds_list_find_index, 2, "id, val"},
    {"ds_list_find_value", F_ds_list_find_value, 2, "id, pos"},
    {"ds_list_sort", F_ds_list_sort, 2, "id, ascend"},
    {"ds_list_shuffle", F_ds_list_shuffle, 1, "id"},
    {"ds_list_write", DsWrite<List>, 1, "id"},
    {"ds_list_read", DsRead<List>, 2, "id, str"},
    {"ds_map_create", DsCreate<Map>, 0, ""},
    {"ds_map_destroy", DsDestroy<Map>, 1, "id"},
    {"ds_map_clear", DsClear<Map>, 1, "id"},
    {"ds_map_copy", DsCopy<Map>, 2, "id, source"},
    {"ds_map_size", DsSize<Map>, 1, "id"},
    {"ds_map_empty", DsEmpty<Map>, 1, "id"},
    {"ds_map_add", DsPut2<Map, &Map::Add>, 3, "id, key, val"},
    {"ds_map_replace", DsPut2<Map, &Map::Replace>, 3, "id, key, val"},
    {"ds_map_delete", DsPut1<Map, &Map::Delete>, 2, "id, key"},
    {"ds_map_exists", F_ds_map_exists, 2, "id, key"},
    {"ds_map_find_value", DsLookUp<Map, &Map::FindValue>, 2, "id, key"},
    {"ds_map_find_previous", DsLookUp<Map, &Map::FindPrevious>, 2, "id, key"},
    {"ds_map_find_next", DsLookUp<Map, &Map::FindNext>, 2, "id, key"},
    {"ds_map_find_first", DsLook<Map, &Map::FindFirst>, 1, "id"},
    {"ds_map_find_last", DsLook<Map, &Map::FindLast>, 1, "id"},
    {"ds_map_write", DsWrite<Map>, 1, "id"},
    {"ds_map_read", DsRead<Map>, 2, "id, str"},
    {"ds_priority_create", DsCreate<Prio>, 0, ""},
    {"ds_priority_destroy", DsDestroy<Prio>, 1, "id"},
    {"ds_priority_clear", DsClear<Prio>, 1, "id"},
    {"ds_priority_copy", DsCopy<Prio>, 2, "id, source"},
    {"ds_priority_size", DsSize<Prio>, 1, "id"},
    {"ds_priority_empty", DsEmpty<Prio>, 1, "id"},
    {"ds_priority_add", DsPut2<Prio, &Prio::Add>, 3, "id, val, prio"},
    {"ds_priority_change_priority", DsPut2<Prio, &Prio::ChangePriority>, 3, "id, val, prio"},
    {"ds_priority_find_priority", DsLookUp<Prio, &Prio::FindPriority>, 2, "id, val"},
    {"ds_priority_delete_value", DsPut1<Prio, &Prio::DeleteValue>, 2, "id, val"},
    {"ds_priority_delete_min", DsTake<Prio, &Prio::DeleteMin>, 1, "id"},
    {"ds_priority_find_min", DsLook<Prio, &Prio::FindMin>, 1, "id"},
    {"ds_priority_delete_max", DsTake<Prio, &Prio::DeleteMax>, 1, "id"},
    {"ds_priority_find_max", DsLook<Prio, &Prio::FindMax>, 1, "id"},
    {"ds_priority_write", DsWrite<Prio>, 1, "id"},
    {"ds_priority_read", DsRead<Prio>, 2, "id, str"},
    {"ds_grid_create", F_ds_grid_create, 2, "w, h"},
    {"ds_grid_destroy", DsDestroy<Grid>, 1, "id"},
    {"ds_grid_copy", DsCopy<Grid>, 2, "id, source"},
    {"ds_grid_resize", F_ds_grid_resize, 3, "id, w, h"},
    {"ds_grid_width", F_ds_grid_width, 1, "id"},
    {"ds_grid_height", F_ds_grid_height, 1, "id"},
    {"ds_grid_clear", F_ds_grid_clear, 2, "id, val"},
    {"ds_grid_set", DsGridCell<kCombineSet>, 4, "id, x, y, val"},
    {"ds_grid_add", DsGridCell<kCombineAdd>, 4, "id, x, y, val"},
    {"ds_grid_multiply", DsGridCell<kCombineMultiply>, 4, "id, x, y, val"},
    {"ds_grid_set_region", DsGridRegion<kCombineSet>, 6, "id, x1, y1, x2, y2, val"},
    {"ds_grid_add_region", DsGridRegion<kCombineAdd>, 6, "id, x1, y1, x2, y2, val"},
    {"ds_grid_multiply_region", DsGridRegion<kCombineMultiply>, 6, "id, x1, y1, x2, y2, val"},
    {"ds_grid_set_disk", DsGridDisk<kCombineSet>, 5, "id, xm, ym, r, val"},
    {"ds_grid_add_disk", DsGridDisk<kCombineAdd>, 5, "id, xm, ym, r, val"},
    {"ds_grid_multiply_disk", DsGridDisk<kCombineMultiply>, 5, "id, xm, ym, r, val"},
    {"ds_grid_set_grid_region", DsGridGridRegion<kCombineSet>, 8, "id, source, x1, y1, x2, y2, xpos, ypos"},
    {"ds_grid_add_grid_region", DsGridGridRegion<kCombineAdd>, 8, "id, source, x1, y1, x2, y2, xpos, ypos"},
    {"ds_grid_multiply_grid_region", DsGridGridRegion<kCombineMultiply>, 8, "id, source, x1, y1, x2, y2, xpos, ypos"},
    {"ds_grid_get", F_ds_grid_get, 3, "id, x, y"},
    {"ds_grid_get_sum", DsGridStat<EGridFigure::kSum>, 5, "id, x1, y1, x2, y2"},
    {"ds_grid_get_max", DsGridStat<EGridFigure::kMax>, 5, "id, x1, y1, x2, y2"},
    {"ds_grid_get_min", DsGridStat<EGridFigure::kMin>, 5, "id, x1, y1, x2, y2"},
    {"ds_grid_get_mean", DsGridStat<EGridFigure::kMean>, 5, "id, x1, y1, x2, y2"},
    {"ds_grid_get_disk_sum", DsGridDiskStat<EGridFigure::kSum>, 4, "id, xm, ym, r"},
    {"ds_grid_get_disk_max", DsGridDiskStat<EGridFigure::kMax>, 4, "id, xm, ym, r"},
    {"ds_grid_get_disk_min", DsGridDiskStat<EGridFigure::kMin>, 4, "id, xm, ym, r"},
    {"ds_grid_get_disk_mean", DsGridDiskStat<EGridFigure::kMean>, 4, "id, xm, ym, r"},
    {"ds_grid_value_exists", DsGridFind<EGridAnswer::kExists>, 6, "id, x1, y1, x2, y2, val"},
    {"ds_grid_value_x", DsGridFind<EGridAnswer::kX>, 6, "id, x1, y1, x2, y2, val"},
    {"ds_grid_value_y", DsGridFind<EGridAnswer::kY>, 6, "id, x1, y1, x2, y2, val"},
    {"ds_grid_value_disk_exists", DsGridDiskFind<EGridAnswer::kExists>, 5, "id, xm, ym, r, val"},
    {"ds_grid_value_disk_x", DsGridDiskFind<EGridAnswer::kX>, 5, "id, xm, ym, r, val"},
    {"ds_grid_value_disk_y", DsGridDiskFind<EGridAnswer::kY>, 5, "id, xm, ym, r, val"},
    {"ds_grid_shuffle", F_ds_grid_shuffle, 1, "id"},
    {"ds_grid_write", DsWrite<Grid>, 1, "id"},
    {"ds_grid_read", DsRead<Grid>, 2, "id, str"},
};
// Fixes the table length at compile time, so adding or removing a row also means changing this
// count.
static_assert(std::size(kRows) == 110, "the family registers 110 names");

}  // namespace

// The handlers sit in the anonymous namespace, so this table handed to RegisterFunctions is the
// only way they are reached.
void RegisterDataStructureFunctions() { RegisterFunctions(kRows); }
