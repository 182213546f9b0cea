// Lookups into the old database's tables, built with one scan of each table
// and answering exactly what a "WHERE column = key" query per lookup would:
// the first matching row in the engine's order, or none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "source_table.h"

namespace conv {

// The key a "WHERE column = key" query matches in a value: an integer, or a
// floating number with an integral value. Null and texts match no key.
std::optional<int64_t> KeyOf(const SourceValue& value);

// The first row of each key of column. SourceValueError when the column is
// missing.
class FirstRowIndex {
public:
  FirstRowIndex() = default;
  FirstRowIndex(const SourceTable& table, std::string_view column);
  // The first row holding key, or nullopt.
  std::optional<size_t> Find(int64_t key) const;

private:
  std::unordered_map<int64_t, size_t> rows_;
};

// Every row of each key, in the engine's order (the rows a query without
// ORDER BY returns). Rows whose value is no number belong to no key.
// SourceValueError when the column is missing.
class RowsByKey {
public:
  RowsByKey() = default;
  RowsByKey(const SourceTable& table, std::string_view column);
  // The rows holding exactly value (empty when none); a row holding an
  // integer matches the same number as a floating value.
  const std::vector<size_t>& Find(double value) const;

private:
  std::unordered_map<double, std::vector<size_t>> rows_;
};

class SourceRow;

// The Description of the first row of each key, as "SELECT Description FROM
// table WHERE keyColumn = key" reads it: empty when no row has the key.
class DescriptionByKey {
public:
  DescriptionByKey(const SourceTable& table, std::string keyColumn);
  std::string Find(int64_t key) const;      // in the table's code page
  std::string FindUtf8(int64_t key) const;  // for messages

private:
  const SourceTable& table_;
  std::string keyColumn_;
  FirstRowIndex index_;
};

// One row of a table, read with the row's key ("Waypoint 17") added to the
// message of every SourceValueError, so the user can find the row in the old
// program.
class SourceRow {
public:
  // keyColumn names the row's own key column; a row without a readable key
  // is named by its position only.
  SourceRow(const SourceTable& table, size_t row, std::string_view keyColumn);

  const SourceTable& table() const { return table_; }
  size_t index() const { return row_; }
  // "Waypoint 17", or empty when the key is Null or the column is missing.
  const std::string& key() const { return key_; }

  bool IsNull(std::string_view column) const;
  int32_t Integer(std::string_view column) const;
  double Float(std::string_view column) const;
  double DateTime(std::string_view column) const;
  std::string Text(std::string_view column) const;      // in the table's code page
  std::string TextUtf8(std::string_view column) const;  // for messages and paths

  // A message about the value in column, in the current language, naming
  // the table, the column, the row and its key.
  std::string ValueMessage(std::string_view column, std::string_view what) const;

private:
  template <typename Read>
  auto Keyed(Read read) const;

  const SourceTable& table_;
  size_t row_;
  std::string key_;
};

}  // namespace conv
