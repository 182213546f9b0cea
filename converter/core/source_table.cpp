/*
 * Stores a table column by column and converts cells when they are read. Each column keeps one
 * 64-bit word per row and a Null bitmap with one bit per row. The word holds an int64, a double's
 * bits, 0 or 1 for Booleans, or an offset into the shared texts_ buffer, where each text is a
 * 4-byte length followed by its UTF-8 bytes. Every reader finds the column by case-insensitive
 * name and checks the row, then converts by the column's kind. A value that cannot serve throws
 * SourceValueError naming the table, the column and the 1-based row.
 */
#include "source_table.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "texts.h"

namespace conv {
namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are folded; other bytes, including UTF-8 sequences, must match exactly.
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A text spelling a number, in the C locale; nullopt otherwise.
bool ParseNumber(std::string_view text, double& out) {
  text = Trimmed(text);
  if (text.empty()) return false;
  // from_chars rejects a leading '+', so it is dropped first, and from_chars ignores the locale.
  // The whole trimmed text must be consumed and finite: " +12.5 " gives 12.5, while "12abc", "inf"
  // and "1e999" fail.
  if (text.front() == '+') text.remove_prefix(1);
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(out);
}

std::string ShortestDecimal(double d) {
  char buffer[32];
  // to_chars without a precision writes the shortest text that reads back as the same double: 17.0
  // gives "17" and 0.1 gives "0.1".
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, r.ptr);
}

}  // namespace

int SourceTable::FindColumn(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (SameNameIgnoringCase(columns_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

std::string SourceTable::ValueMessage(size_t row, std::string_view column, std::string_view what) const {
  const int c = FindColumn(column);
  const std::string_view name = c < 0 ? column : std::string_view(columns_[static_cast<size_t>(c)].name);
  // Rows are numbered from 1 for the user, and the column is named as the table spells it when it
  // is found.
  return Text(TextId::SourceValueAt, {name_, name, std::to_string(row + 1), what});
}

void SourceTable::AddRow(std::span<const SourceCell> cells) {
  if (cells.size() != columns_.size())
    throw std::invalid_argument("SourceTable::AddRow: one cell per column");
  // Row 70 lands in word 1 at bit 6; each column's bitmap gains a word at the first row of every
  // group of 64.
  const size_t word = rows_ / 64;
  const uint64_t bit = uint64_t{1} << (rows_ % 64);
  for (size_t c = 0; c < columns_.size(); ++c) {
    ColumnCells& column = cells_[c];
    const SourceCell& cell = cells[c];
    if (column.nulls.size() == word) column.nulls.push_back(0);
    // Columns of kind Other keep no value, so every cell in them is stored as Null.
    if (cell.null || columns_[c].kind == SourceKind::Other) {
      column.nulls[word] |= bit;
      column.bits.push_back(0);
    } else if (columns_[c].kind == SourceKind::Text) {
      // The cell stores the offset of its text's length prefix; the length is written in host byte
      // order, and TextAt reads it back the same way.
      column.bits.push_back(texts_.size());
      const auto length = static_cast<uint32_t>(cell.text.size());
      texts_.append(reinterpret_cast<const char*>(&length), sizeof length);
      texts_.append(cell.text);
    } else {
      column.bits.push_back(cell.bits);
    }
  }
  ++rows_;
}

void SourceTable::Fail(size_t row, size_t column, const std::string& what) const {
  throw SourceValueError(ValueMessage(row, columns_[column].name, what));
}

size_t SourceTable::Locate(size_t row, std::string_view column) const {
  const int c = FindColumn(column);
  if (c < 0) throw SourceValueError(Text(TextId::SourceNoColumn, {name_, column}));
  // Out-of-range rows throw here, before NullAt or TextAt index the column vectors.
  if (row >= rows_)
    throw SourceValueError("Table " + name_ + ", column " + std::string(column) + ": no row " +
                           std::to_string(row + 1) + " (the table has " + std::to_string(rows_) + ")");
  return static_cast<size_t>(c);
}

bool SourceTable::NullAt(size_t row, size_t column) const {
  return (cells_[column].nulls[row / 64] >> (row % 64) & 1) != 0;
}

std::string_view SourceTable::TextAt(size_t row, size_t column) const {
  const uint64_t at = cells_[column].bits[row];
  uint32_t length;
  // memcpy reads the length because its offset in texts_ need not be aligned.
  std::memcpy(&length, texts_.data() + at, sizeof length);
  return std::string_view(texts_).substr(at + sizeof length, length);
}

SourceValue SourceTable::ValueAt(size_t row, size_t column) const {
  if (NullAt(row, column)) return {};
  const uint64_t bits = cells_[column].bits[row];
  switch (columns_[column].kind) {
    case SourceKind::Integer:
      return static_cast<int64_t>(bits);
    case SourceKind::Float:
    case SourceKind::DateTime:
      return std::bit_cast<double>(bits);
    case SourceKind::Boolean:
      return bits != 0;
    case SourceKind::Text:
      return std::string(TextAt(row, column));
    case SourceKind::Other:
      break;
  }
  return {};
}

SourceValue SourceTable::Value(size_t row, std::string_view column) const {
  return ValueAt(row, Locate(row, column));
}

bool SourceTable::IsNull(size_t row, std::string_view column) const {
  return NullAt(row, Locate(row, column));
}

double SourceTable::FloatAt(size_t row, size_t c) const {
  if (!NullAt(row, c)) {
    const uint64_t bits = cells_[c].bits[row];
    switch (columns_[c].kind) {
      case SourceKind::Integer:
        return static_cast<double>(static_cast<int64_t>(bits));
      case SourceKind::Float:
      case SourceKind::DateTime:
        return std::bit_cast<double>(bits);
      case SourceKind::Boolean:
        // True reads as -1 and False as 0.
        return bits != 0 ? -1.0 : 0.0;
      case SourceKind::Text: {
        const std::string_view text = TextAt(row, c);
        double d;
        if (ParseNumber(text, d)) return d;
        // A cell in a text column must spell a number; otherwise the error quotes the text, and
        // Fail always throws.
        Fail(row, c, Text(TextId::SourceTextNotNumber, {text}));
      }
      case SourceKind::Other:
        break;
    }
  }
  // Null cells, and every cell of kind Other, reach this error.
  Fail(row, c, Text(TextId::SourceNullNumber));
}

double SourceTable::ReadFloat(size_t row, std::string_view column) const {
  return FloatAt(row, Locate(row, column));
}

int32_t SourceTable::ReadInteger(size_t row, std::string_view column) const {
  const size_t c = Locate(row, column);
  // Integer cells are range-checked exactly, without passing through double, so values near the
  // int64 limits are not rounded first.
  if (columns_[c].kind == SourceKind::Integer && !NullAt(row, c)) {
    const auto i = static_cast<int64_t>(cells_[c].bits[row]);
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
      Fail(row, c, Text(TextId::SourceOutOfRange, {std::to_string(i)}));
    return static_cast<int32_t>(i);
  }
  const double d = FloatAt(row, c);
  const double rounded = std::nearbyint(d);  // the default rounding mode: half to even
  // The test is written negated so that a NaN also fails. Examples: 2.5 rounds to 2, 3.5 rounds to
  // 4, and 2147483647.6 rounds to 2147483648 and fails.
  if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
    Fail(row, c, Text(TextId::SourceOutOfRange, {ShortestDecimal(d)}));
  return static_cast<int32_t>(rounded);
}

double SourceTable::ReadDateTime(size_t row, std::string_view column) const {
  const size_t c = Locate(row, column);
  // Texts are not parsed as dates; Integer and Boolean cells read as their numbers through
  // FloatAt.
  if (columns_[c].kind == SourceKind::Text && !NullAt(row, c)) Fail(row, c, Text(TextId::SourceTextNotDate));
  return FloatAt(row, c);
}

std::string SourceTable::ReadTextUtf8(size_t row, std::string_view column) const {
  const size_t c = Locate(row, column);
  // Null gives an empty text; numbers are spelled in plain decimal, and Booleans as "True" or
  // "False".
  if (NullAt(row, c)) return {};
  const uint64_t bits = cells_[c].bits[row];
  switch (columns_[c].kind) {
    case SourceKind::Text:
      return std::string(TextAt(row, c));
    case SourceKind::Integer:
      return std::to_string(static_cast<int64_t>(bits));
    case SourceKind::Float:
    case SourceKind::DateTime:
      return ShortestDecimal(std::bit_cast<double>(bits));
    case SourceKind::Boolean:
      return bits != 0 ? "True" : "False";
    case SourceKind::Other:
      break;
  }
  return {};
}

std::string SourceTable::ReadText(size_t row, std::string_view column) const {
  const size_t c = Locate(row, column);
  // Text cells are converted straight from their stored view; other kinds are converted after
  // ReadTextUtf8 spells them.
  if (columns_[c].kind == SourceKind::Text && !NullAt(row, c))
    return Utf8ToCodePage(TextAt(row, c), codePage_);
  return Utf8ToCodePage(ReadTextUtf8(row, column), codePage_);
}

}  // namespace conv
