/*
 * Implements the stored side of a per-scope variable list: lookup by id with a reusable slot hint,
 * creation into reserved or appended slots, array elements kept as rows of cells taken from a flat
 * index, and a versioned binary saved form. The inline hinted paths in the header fall back to the
 * Slow methods here, which search, create and write through StoreElement. Reserve marks each slot
 * with the complement of its id so that a later Append claims that slot instead of growing the
 * list. Element growth is charged against the shared g_script element budget whenever that budget
 * is not negative.
 */
#include "script/variable_list.h"

#include "base/stream.h"
#include "script/script_host.h"
#include "script/script_state.h"

bool UninitialisedVariablesAreZero() { return ScriptHost().uninitialised_variables_are_zero(); }

int32_t CVariableList::Find(int32_t id) const {
  // Searching from the last slot back finds recently appended variables first; each id appears
  // once, so the direction only affects speed.
  for (int32_t i = count() - 1; i >= 0; --i) {
    if (variables_[static_cast<size_t>(i)].id == id) return i;
  }
  return -1;
}

int32_t CVariableList::FindHinted(int32_t id, int32_t& hint) const {
  // A list holds one variable per id, so a slot whose id matches is the one.
  if (hint >= 0 && hint < count() && variables_[static_cast<size_t>(hint)].id == id) return hint;
  int32_t slot = Find(id);
  if (slot >= 0) hint = slot;
  return slot;
}

RValue* CVariableList::ValueSlow(int32_t id, int32_t index, int32_t& hint) {
  const int32_t slot = FindHinted(id, hint);
  if (slot < 0) return nullptr;
  RVariable& v = variables_[static_cast<size_t>(slot)];
  return index == 0 ? &v.value : ExistingElement(v, index);
}

void CVariableList::Reserve(const std::vector<int32_t>& ids) {
  variables_.resize(ids.size());
  // A reserved slot holds ~id, for example -100004 for id 100003, so a search by a non-negative id
  // never matches it until Append restores the real id.
  for (size_t i = 0; i < ids.size(); ++i) variables_[i].id = ~ids[i];
  reserved_ = static_cast<int32_t>(ids.size());
}

RVariable& CVariableList::Append(int32_t id) {
  // reserved_ counts slots not yet claimed; once it reaches 0 the scan is skipped and every new
  // variable is appended.
  if (reserved_ > 0) {
    for (RVariable& v : variables_) {
      if (v.id == ~id) {
        v.id = id;
        --reserved_;
        return v;
      }
    }
  }
  // Growing the vector can move every variable, so pointers and references taken earlier stop
  // being valid; hints stay valid because they are slot numbers.
  variables_.emplace_back();
  variables_.back().id = id;
  return variables_.back();
}

void CVariableList::StoreElement(RVariable& v, int32_t index, const RValue& value) {
  if (index == 0) {
    CopyValue(v.value, value);
    return;
  }
  // For example, index 64005 gives row 2, column 5, and index 31999 gives row 0, column 31999;
  // cell 0 of row 0 is never used because index 0 is the plain value.
  size_t row = static_cast<size_t>(index / kArrayRowSize);
  size_t column = static_cast<size_t>(index % kArrayRowSize);
  // The cost counts missing rows plus missing cells in the target row only. With no rows, index
  // 32001 gives row 1, column 1, so new_rows is 2 and new_cells is 2, a cost of 4. Rows skipped
  // over are added empty.
  size_t new_rows = v.rows.size() <= row ? row + 1 - v.rows.size() : 0;
  size_t new_cells = 0;
  if (row < v.rows.size()) {
    new_cells = v.rows[row].size() <= column ? column + 1 - v.rows[row].size() : 0;
  } else {
    new_cells = column + 1;
  }
  // A negative budget means no limit; a write costing more than the remaining budget is dropped
  // without any change.
  if (g_script.element_budget >= 0) {
    int64_t cost = static_cast<int64_t>(new_rows + new_cells);
    if (cost > g_script.element_budget) return;
    g_script.element_budget -= cost;
  }
  if (new_rows > 0) v.rows.resize(row + 1);
  std::vector<RValue>& cells = v.rows[row];
  if (cells.size() <= column) cells.resize(column + 1);
  CopyValue(cells[column], value);
}

bool CVariableList::ReadElement(const RVariable& v, int32_t index, RValue& value) {
  if (index == 0) {
    CopyValue(value, v.value);
    return true;
  }
  // Index 0 is handled above, so any index that reaches here must be above 0 to address a cell.
  if (index < 0) return false;
  size_t row = static_cast<size_t>(index / kArrayRowSize);
  size_t column = static_cast<size_t>(index % kArrayRowSize);
  if (row >= v.rows.size() || column >= v.rows[row].size()) return false;
  CopyValue(value, v.rows[row][column]);
  return true;
}

namespace {
bool MissingValue(RValue& value) {
  // The value is left untouched when the setting is off, so the caller sees only the false result.
  if (!UninitialisedVariablesAreZero()) return false;
  value.SetReal(0.0);
  return true;
}
}  // namespace

void CVariableList::SetValue(int32_t id, int32_t index, const RValue& value) {
  int32_t hint = -1;
  SetValueHinted(id, index, value, hint);
}

void CVariableList::SetValueSlow(int32_t id, int32_t index, const RValue& value, int32_t& hint) {
  // A negative index is ignored before lookup, so it never creates the variable.
  if (index < 0) return;
  int32_t slot = FindHinted(id, hint);
  if (slot < 0) {
    RVariable& v = Append(id);
    // Append returns a reference into variables_, so its offset from data() is the new slot that
    // future calls should try first.
    hint = static_cast<int32_t>(&v - variables_.data());
    StoreElement(v, index, value);
    return;
  }
  StoreElement(variables_[static_cast<size_t>(slot)], index, value);
}

bool CVariableList::GetValue(int32_t id, int32_t index, RValue& value) const {
  int32_t hint = -1;
  return GetValueHinted(id, index, value, hint);
}

bool CVariableList::GetValueSlow(int32_t id, int32_t index, RValue& value, int32_t& hint) const {
  int32_t slot = FindHinted(id, hint);
  if (slot >= 0 && ReadElement(variables_[static_cast<size_t>(slot)], index, value)) return true;
  // Covers both a missing variable and an existing variable whose element is missing.
  return MissingValue(value);
}

void CVariableList::Declare(int32_t id) {
  // An existing variable keeps its value; only an absent one is created.
  if (Find(id) < 0) Append(id);
}

namespace {

void WriteValue(CStream& s, const RValue& v) {
  // Every value is saved as a kind flag (1 for a string), its real and its string, whatever its
  // kind.
  s.WriteInteger(v.IsString() ? 1 : 0);
  s.WriteReal(v.real);
  s.WriteString(v.Str());
}

void ReadValue(CStream& s, RValue& v) {
  // Only the two kinds exist; anything else in a file counts as a real.
  const bool is_string = s.ReadInteger() == 1;
  const double real = s.ReadReal();
  std::string text = s.ReadString();
  if (is_string) v.SetString(std::move(text));
  else v.SetReal(0.0);
  // The saved real is set after the kind, so it is restored for strings as well as reals.
  v.real = real;
}

// Smallest sizes in the saved form, to bound counts before allocating.
constexpr size_t kMinValueBytes = 4 + 8 + 4;
// An id, a value of at least 16 bytes and a row count make at least 24 bytes per variable.
constexpr size_t kMinVariableBytes = 4 + kMinValueBytes + 4;

bool CountFits(int32_t count, size_t unit, const CStream& s) {
  // Dividing the remaining bytes avoids overflow in the product; with 100 bytes left and a unit of
  // 24, at most 4 entries fit.
  return count >= 0 && static_cast<size_t>(count) <= s.Remaining() / unit;
}

}  // namespace

void CVariableList::SaveToStream(CStream& s) const {
  s.WriteInteger(kVariableListVersion);
  s.WriteInteger(count());
  for (const RVariable& v : variables_) {
    s.WriteInteger(v.id);
    WriteValue(s, v.value);
    s.WriteInteger(static_cast<int32_t>(v.rows.size()));
    for (const auto& row : v.rows) {
      s.WriteInteger(static_cast<int32_t>(row.size()));
      for (const RValue& cell : row) WriteValue(s, cell);
    }
  }
}

bool CVariableList::LoadFromStream(CStream& s) {
  Clear();
  // A version mismatch is not an error: the list stays empty and the result is true.
  if (s.ReadInteger() != kVariableListVersion) return true;
  int32_t n = s.ReadInteger();
  if (!CountFits(n, kMinVariableBytes, s)) return false;
  variables_.resize(static_cast<size_t>(n));
  for (RVariable& v : variables_) {
    v.id = s.ReadInteger();
    ReadValue(s, v.value);
    int32_t rows = s.ReadInteger();
    // Each row needs at least its 4-byte cell count, which bounds the row count.
    if (!CountFits(rows, 4, s)) {
      Clear();
      return false;
    }
    v.rows.resize(static_cast<size_t>(rows));
    for (auto& row : v.rows) {
      int32_t cells = s.ReadInteger();
      if (!CountFits(cells, kMinValueBytes, s)) {
        Clear();
        return false;
      }
      row.resize(static_cast<size_t>(cells));
      for (RValue& cell : row) ReadValue(s, cell);
    }
  }
  // Clear reset reserved_ to 0, so a loaded list has no reserved slots.
  return true;
}
