// The rows of one table of the old database, as the reader brought them back,
// with the typed reads of the import steps.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "code_page.h"

namespace conv {

// A read that cannot give a value: a Null in a number, a text that is not a
// number, a value out of range, a missing column. The message, in the
// current language, names the table, the column and the row (counted from 1).
class SourceValueError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// How a column's values come back.
enum class SourceKind : uint8_t {
  Other = 0,  // binary, OLE, GUID, scaled decimal: always reads as Null
  Integer,    // byte, integer, long
  Float,      // single, double, currency
  DateTime,   // day count
  Boolean,
  Text,  // text and memo, UTF-8
};

using SourceValue = std::variant<std::monostate, int64_t, double, bool, std::string>;

struct SourceColumn {
  std::string name;  // UTF-8
  SourceKind kind = SourceKind::Other;
};

// One cell of a row on its way into a table: Null, or a value of its
// column's kind. The text is copied when the row is added.
struct SourceCell {
  bool null = true;
  uint64_t bits = 0;      // Integer: two's complement; Float, DateTime: IEEE 754; Boolean: 0 or 1
  std::string_view text;  // Text, UTF-8
};

class SourceTable {
public:
  SourceTable(std::string name, std::vector<SourceColumn> columns, int codePage = kDefaultCodePage)
      : name_(std::move(name)), columns_(std::move(columns)), cells_(columns_.size()), codePage_(codePage) {}

  const std::string& name() const { return name_; }
  const std::vector<SourceColumn>& columns() const { return columns_; }
  size_t rowCount() const { return rows_; }

  // Index of a column by name, case-insensitively; -1 when absent.
  int FindColumn(std::string_view name) const;
  bool HasColumn(std::string_view name) const { return FindColumn(name) >= 0; }

  // Typed reads of row (from 0) and column (by name). Each throws
  // SourceValueError for a missing column or a row out of range.
  // libmdb does not tell an empty text from Null: both come back as Null.
  bool IsNull(size_t row, std::string_view column) const;
  // Numbers convert as the platform's variants do: a floating number rounds
  // half to even, a boolean is -1 or 0, a text must spell a number; a Null
  // or a value outside int32 throws.
  int32_t ReadInteger(size_t row, std::string_view column) const;
  double ReadFloat(size_t row, std::string_view column) const;
  // The stored day count (days since 1899-12-30, time of day as fraction),
  // unchanged: no time zone is applied. Null throws.
  double ReadDateTime(size_t row, std::string_view column) const;
  // Text in the table's code page ("?" for what it cannot hold); Null reads
  // as empty, a number as its shortest decimal form.
  std::string ReadText(size_t row, std::string_view column) const;
  std::string ReadTextUtf8(size_t row, std::string_view column) const;
  // The cell as stored: monostate for Null, else the value of its column's kind.
  SourceValue Value(size_t row, std::string_view column) const;
  // A message about a value, in the current language: "Table Waypoints,
  // column Latitude, row 2: " followed by what is wrong.
  std::string ValueMessage(size_t row, std::string_view column, std::string_view what) const;

  // Appends a row of one cell per column, each Null or of its column's kind
  // (the reader's stream is checked for that before its rows are added);
  // std::invalid_argument for another count of cells.
  void AddRow(std::span<const SourceCell> cells);

private:
  // A table holds years of track points: each column keeps eight bytes a
  // row (the value's bits, or where its text starts in texts_) and a Null
  // bit, in blocks, so that neither a row nor growth costs more.
  struct ColumnCells {
    std::deque<uint64_t> bits;
    std::vector<uint64_t> nulls;  // bit row % 64 of word row / 64
  };

  size_t Locate(size_t row, std::string_view column) const;
  bool NullAt(size_t row, size_t column) const;
  std::string_view TextAt(size_t row, size_t column) const;
  SourceValue ValueAt(size_t row, size_t column) const;
  double FloatAt(size_t row, size_t column) const;
  [[noreturn]] void Fail(size_t row, size_t column, const std::string& what) const;

  std::string name_;
  std::vector<SourceColumn> columns_;
  std::vector<ColumnCells> cells_;
  std::string texts_;  // each text: u32 length, then its bytes
  size_t rows_ = 0;
  int codePage_;
};

}  // namespace conv
