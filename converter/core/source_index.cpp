/*
 * Builds lookups over a SourceTable with one scan each, and wraps single rows so that value errors
 * carry the row's key. FirstRowIndex keeps the first row of each integral key, and RowsByKey keeps
 * every row of each numeric key in scan order. DescriptionByKey reads Description through a
 * FirstRowIndex. SourceRow sends each read to the table through Keyed. DescriptionByKey and
 * SourceRow hold a reference to the table, so it must outlive them.
 */
#include "source_index.h"

#include <cmath>

#include "texts.h"

namespace conv {

// Only integers, and finite floats with no fractional part, give a key; the 9e18 bound keeps the
// cast inside int64_t. Example: 17.0 gives 17, while 17.5, infinity, Null and texts give nullopt.
std::optional<int64_t> KeyOf(const SourceValue& value) {
  if (const int64_t* i = std::get_if<int64_t>(&value)) return *i;
  if (const double* d = std::get_if<double>(&value)) {
    if (std::isfinite(*d) && *d == std::floor(*d) && std::fabs(*d) < 9.0e18) return static_cast<int64_t>(*d);
  }
  return std::nullopt;
}

namespace {

// Unlike KeyOf, any number except NaN counts, as a double; NaN is left out because it equals no
// value and so could never be found.
std::optional<double> NumberOf(const SourceValue& value) {
  if (const int64_t* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
  if (const double* d = std::get_if<double>(&value)) {
    if (!std::isnan(*d)) return *d == 0.0 ? 0.0 : *d;  // -0 and 0 are one key
  }
  return std::nullopt;
}

void RequireColumn(const SourceTable& table, std::string_view column) {
  if (!table.HasColumn(column)) throw SourceValueError(Text(TextId::SourceNoColumn, {table.name(), column}));
}

}  // namespace

FirstRowIndex::FirstRowIndex(const SourceTable& table, std::string_view column) {
  RequireColumn(table, column);
  rows_.reserve(table.rowCount());
  for (size_t row = 0; row < table.rowCount(); ++row) {
    // try_emplace leaves an existing entry alone, so with keys 5, 5, 7 in rows 0 to 2, Find(5)
    // gives row 0, the first row a query would return.
    if (std::optional<int64_t> key = KeyOf(table.Value(row, column))) rows_.try_emplace(*key, row);
  }
}

std::optional<size_t> FirstRowIndex::Find(int64_t key) const {
  const auto it = rows_.find(key);
  if (it == rows_.end()) return std::nullopt;
  return it->second;
}

RowsByKey::RowsByKey(const SourceTable& table, std::string_view column) {
  RequireColumn(table, column);
  for (size_t row = 0; row < table.rowCount(); ++row) {
    // Rows are appended in scan order, so each list is ascending.
    if (std::optional<double> key = NumberOf(table.Value(row, column))) rows_[*key].push_back(row);
  }
}

const std::vector<size_t>& RowsByKey::Find(double value) const {
  // A static empty list lets Find return a reference on a miss too, and that reference stays valid
  // after the call.
  static const std::vector<size_t> kNone;
  const auto it = rows_.find(value == 0.0 ? 0.0 : value);
  return it == rows_.end() ? kNone : it->second;
}

// index_ is built from keyColumn_, which is declared before it and so is already set here.
DescriptionByKey::DescriptionByKey(const SourceTable& table, std::string keyColumn)
    : table_(table), keyColumn_(std::move(keyColumn)), index_(table, keyColumn_) {}

std::string DescriptionByKey::Find(int64_t key) const {
  const std::optional<size_t> row = index_.Find(key);
  return row ? SourceRow(table_, *row, keyColumn_).Text("Description") : std::string();
}

std::string DescriptionByKey::FindUtf8(int64_t key) const {
  const std::optional<size_t> row = index_.Find(key);
  return row ? SourceRow(table_, *row, keyColumn_).TextUtf8("Description") : std::string();
}

SourceRow::SourceRow(const SourceTable& table, size_t row, std::string_view keyColumn)
    : table_(table), row_(row) {
  // The key is set only when the column exists, the row is in range and the value is not Null; an
  // integer 17 in column Waypoint gives "Waypoint 17".
  if (table.HasColumn(keyColumn) && row < table.rowCount() && !table.IsNull(row, keyColumn))
    key_ = std::string(keyColumn) + " " + table.ReadTextUtf8(row, keyColumn);
}

template <typename Read>
auto SourceRow::Keyed(Read read) const {
  try {
    return read();
  } catch (const SourceValueError& e) {
    // Without a key the original error goes on unchanged; with one it becomes "message (Waypoint
    // 17)".
    if (key_.empty()) throw;
    throw SourceValueError(std::string(e.what()) + " (" + key_ + ")");
  }
}

bool SourceRow::IsNull(std::string_view column) const {
  return Keyed([&] { return table_.IsNull(row_, column); });
}
int32_t SourceRow::Integer(std::string_view column) const {
  return Keyed([&] { return table_.ReadInteger(row_, column); });
}
double SourceRow::Float(std::string_view column) const {
  return Keyed([&] { return table_.ReadFloat(row_, column); });
}
double SourceRow::DateTime(std::string_view column) const {
  return Keyed([&] { return table_.ReadDateTime(row_, column); });
}
std::string SourceRow::Text(std::string_view column) const {
  return Keyed([&] { return table_.ReadText(row_, column); });
}
std::string SourceRow::TextUtf8(std::string_view column) const {
  return Keyed([&] { return table_.ReadTextUtf8(row_, column); });
}

std::string SourceRow::ValueMessage(std::string_view column, std::string_view what) const {
  return table_.ValueMessage(row_, column, what) + (key_.empty() ? "" : " (" + key_ + ")");
}

}  // namespace conv
