// The user variables of one scope: an instance, the global scope or the
// locals of one execution. Each variable has a plain value and, when used as
// an array, rows of further values addressed by one flat index.
#pragma once

#include <cstdint>
#include <vector>

#include "script/value.h"

class CStream;

// Flat index: 0 the plain value, i > 0 row i div 32000, column i mod 32000.
constexpr int32_t kArrayRowSize = 32000;
constexpr int32_t kVariableListVersion = 440;

struct RVariable {
  int32_t id = 0;
  RValue value;
  std::vector<std::vector<RValue>> rows;
};

class CVariableList {
 public:
  CVariableList() = default;
  CVariableList(const CVariableList& other) = default;
  CVariableList& operator=(const CVariableList& other) = default;
  CVariableList(CVariableList&& other) noexcept = default;
  CVariableList& operator=(CVariableList&& other) noexcept = default;

  int32_t count() const { return static_cast<int32_t>(variables_.size()); }
  bool empty() const { return variables_.empty(); }
  const RVariable& variable(int32_t slot) const { return variables_[static_cast<size_t>(slot)]; }

  void Clear() {
    variables_.clear();
    reserved_ = 0;
  }
  // A deep copy of the source: same variables, order, values and row shapes.
  void Assign(const CVariableList& source) {
    variables_ = source.variables_;
    reserved_ = source.reserved_;
  }
  // Sets aside one slot per id, in order, for variables not made yet (the
  // locals of one execution): a variable made later takes its slot, so slot
  // i always holds ids[i] once it exists. The list must be empty.
  void Reserve(const std::vector<int32_t>& ids);
  // The value or element of the variable set aside at the slot when it has
  // been made; else null. The slot must be below the number reserved.
  [[gnu::always_inline]] RValue* ReservedValue(int32_t slot, int32_t id) {
    RVariable& v = variables_[static_cast<size_t>(slot)];
    return v.id == id ? &v.value : nullptr;
  }
  [[gnu::always_inline]] RValue* ReservedElement(int32_t slot, int32_t id, int32_t row, int32_t column) {
    RVariable& v = variables_[static_cast<size_t>(slot)];
    if (v.id != id) return nullptr;
    return CellOf(v, row, column);
  }
  // The variables by slot, for a loop that reads reserved slots itself; the
  // pointer is valid until the list grows past its reserved slots.
  RVariable* slots() { return variables_.data(); }
  // Where the variables are stored (null when none are), for a prefetch.
  const RVariable* storage() const { return variables_.data(); }
  // Writes a value, creating the variable, rows and elements that are missing.
  void SetValue(int32_t id, int32_t index, const RValue& value);
  // Reads a value; a missing variable or element fails (or gives real 0 when
  // the game treats uninitialised variables as 0).
  bool GetValue(int32_t id, int32_t index, RValue& value) const;
  // Makes sure the variable exists (real 0 when new).
  void Declare(int32_t id);

  // The same with a slot hint: where the variable was found last time. The
  // hint is checked before use and updated.
  [[gnu::always_inline]] void SetValueHinted(int32_t id, int32_t index, const RValue& value, int32_t& hint) {
    if (RVariable* v = HintedVariable(id, hint)) {
      // Fast paths: the plain value, or an element that already exists.
      if (index == 0) {
        CopyValue(v->value, value);
        return;
      }
      if (RValue* cell = ExistingElement(*v, index)) {
        CopyValue(*cell, value);
        return;
      }
    }
    SetValueSlow(id, index, value, hint);
  }
  [[gnu::always_inline]] bool GetValueHinted(int32_t id, int32_t index, RValue& value, int32_t& hint) const {
    if (const RVariable* v = HintedVariable(id, hint)) {
      if (index == 0) {
        CopyValue(value, v->value);
        return true;
      }
      if (const RValue* cell = ExistingElement(*v, index)) {
        CopyValue(value, *cell);
        return true;
      }
    }
    return GetValueSlow(id, index, value, hint);
  }
  // The value at the flat index (the plain value for 0) when the list
  // already holds it, found through the hint (updated); else null. Valid
  // until the list or that variable's rows grow.
  [[gnu::always_inline]] RValue* ValueHinted(int32_t id, int32_t index, int32_t& hint) {
    if (RVariable* v = HintedVariable(id, hint)) return index == 0 ? &v->value : ExistingElement(*v, index);
    return ValueSlow(id, index, hint);
  }

  // The same addressed by row and column (both 0: the plain value), as the
  // interpreter has them before folding them into a flat index.
  [[gnu::always_inline]] RValue* ElementHinted(int32_t id, int32_t row, int32_t column, int32_t& hint) {
    RVariable* v = VariableHinted(id, hint);
    return v != nullptr ? CellOf(*v, row, column) : nullptr;
  }
  // The cells of one row of the variable's array, found through the hint
  // (updated); null when the variable or the row does not exist. Cell 0 of
  // row 0 is unused (index 0 is the plain value). Valid until the list or
  // that variable's rows grow.
  std::vector<RValue>* RowHinted(int32_t id, int32_t row, int32_t& hint) {
    RVariable* v = VariableHinted(id, hint);
    return v != nullptr ? ElementOrNull(v->rows, static_cast<uint32_t>(row)) : nullptr;
  }

  // The saved form (version 440). Loading clears the list first; a foreign
  // version leaves it empty having read 4 bytes; counts that the remaining
  // bytes cannot hold give false (list empty).
  void SaveToStream(CStream& s) const;
  bool LoadFromStream(CStream& s);

  // Slot of the variable, searching from the last made back; -1 when absent.
  int32_t Find(int32_t id) const;

 private:
  void SetValueSlow(int32_t id, int32_t index, const RValue& value, int32_t& hint);
  bool GetValueSlow(int32_t id, int32_t index, RValue& value, int32_t& hint) const;
  RValue* ValueSlow(int32_t id, int32_t index, int32_t& hint);
  int32_t FindHinted(int32_t id, int32_t& hint) const;
  // The variable at the hint when it has the id (a list holds one variable
  // per id, so a matching slot is the one); else null.
  [[gnu::always_inline]] RVariable* HintedVariable(int32_t id, int32_t hint) {
    // A negative hint becomes a huge unsigned one and lands past the end.
    RVariable* const slot = ElementOrNull(variables_, static_cast<uint32_t>(hint));
    return slot != nullptr && slot->id == id ? slot : nullptr;
  }
  // The variable with the id, through the hint (updated); null when absent.
  [[gnu::always_inline]] RVariable* VariableHinted(int32_t id, int32_t& hint) {
    RVariable* v = HintedVariable(id, hint);
    if (v == nullptr) [[unlikely]] {
      const int32_t slot = FindHinted(id, hint);
      if (slot < 0) return nullptr;
      v = &variables_[static_cast<size_t>(slot)];
    }
    return v;
  }
  const RVariable* HintedVariable(int32_t id, int32_t hint) const {
    return const_cast<CVariableList*>(this)->HintedVariable(id, hint);
  }
  // The element of a flat index above 0 when the rows already hold it.
  static RValue* ExistingElement(RVariable& v, int32_t index) {
    if (index <= 0) return nullptr;
    const size_t row = static_cast<size_t>(index / kArrayRowSize);
    const size_t column = static_cast<size_t>(index % kArrayRowSize);
    if (row >= v.rows.size() || column >= v.rows[row].size()) return nullptr;
    return &v.rows[row][column];
  }
  static const RValue* ExistingElement(const RVariable& v, int32_t index) {
    return ExistingElement(const_cast<RVariable&>(v), index);
  }
  RVariable& Append(int32_t id);
  static void StoreElement(RVariable& v, int32_t index, const RValue& value);
  static bool ReadElement(const RVariable& v, int32_t index, RValue& value);

  // The plain value (row and column 0) or an existing element; else null.
  [[gnu::always_inline]] static RValue* CellOf(RVariable& v, int32_t row, int32_t column) {
    if ((row | column) == 0) return &v.value;
    std::vector<RValue>* const line = ElementOrNull(v.rows, static_cast<uint32_t>(row));
    return line != nullptr ? ElementOrNull(*line, static_cast<uint32_t>(column)) : nullptr;
  }
  // The element at index i when the vector holds it, else null; the bound
  // is compared in bytes, with no division by the element size.
  template <class T>
  [[gnu::always_inline]] static T* ElementOrNull(std::vector<T>& v, uint32_t i) {
    T* const first = v.data();
    const size_t bytes = static_cast<size_t>(reinterpret_cast<const char*>(first + v.size()) -
                                             reinterpret_cast<const char*>(first));
    return size_t{i} * sizeof(T) < bytes ? &first[i] : nullptr;
  }

  std::vector<RVariable> variables_;
  int32_t reserved_ = 0;  // slots set aside and not made yet
};

// Whether reading a missing variable gives the real 0 (a game setting the
// script host reports).
bool UninitialisedVariablesAreZero();
