// The compact form in which the reading process hands the tables to the
// converter over a pipe. All integers little-endian.
//
//   "VMSRC\0" magic (6), version u32 = 1, Jet version u8 (0 = Jet 3, 1 = Jet 4, ...)
//   per table:  'T', name (u16 length + UTF-8), column count u16,
//               per column: name (u16 length + UTF-8), kind u8 (SourceKind)
//               per row: 'R', then per column a cell
//               'E' ends the table
//   'Z' ends the stream; nothing may follow.
//   cell: 0 Null | 1 int64 | 2 float64 | 3 false | 4 true | 5 text (u32 length + UTF-8)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source_table.h"

namespace conv {

inline constexpr char kSourceStreamMagic[6] = {'V', 'M', 'S', 'R', 'C', '\0'};
inline constexpr uint32_t kSourceStreamVersion = 1;

// Appends the stream's pieces to a byte buffer.
class SourceStreamWriter {
public:
  explicit SourceStreamWriter(uint8_t jetVersion);
  void BeginTable(std::string_view name, const std::vector<SourceColumn>& columns);
  void BeginRow() { out_.push_back('R'); }
  void Null() { out_.push_back(0); }
  void Integer(int64_t v);
  void Float(double v);
  void Boolean(bool v) { out_.push_back(v ? 4 : 3); }
  void Text(std::string_view v);
  void EndTable() { out_.push_back('E'); }
  void Finish() { out_.push_back('Z'); }

  // The bytes so far, handed over and cleared, so a writer can stream.
  std::string Take();
  // The bytes so far, kept until Clear, which keeps the buffer for what follows.
  std::string_view bytes() const { return out_; }
  size_t size() const { return out_.size(); }
  void Clear() { out_.clear(); }

private:
  void Put(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
  void PutName(std::string_view s);
  std::string out_;
};

struct ParsedSource {
  uint8_t jetVersion = 0;
  std::vector<SourceTable> tables;
};

// Parses the stream piece by piece as it arrives, so that the reader's output
// is never held whole: each piece's complete rows go into their table, and
// only an unfinished row waits for the next piece.
class SourceStreamParser {
public:
  explicit SourceStreamParser(int codePage) : codePage_(codePage) {}

  // The next bytes of the stream; false once it is malformed (a bad magic or
  // version, a tag, kind or column count out of range, a cell that does not
  // match its column's kind, bytes after the end), with error() saying what.
  bool Feed(std::string_view bytes);
  // The stream has ended: true, with the tables, when it ended complete.
  bool Finish(ParsedSource& out);
  const std::string& error() const { return error_; }
  // Rows parsed so far, in every table.
  uint64_t rowCount() const { return rows_; }

private:
  enum class Part { Header, Tables, Rows, Ended };
  enum class Step { Parsed, NeedMore, Malformed };
  class Cursor;

  Step ParseOne(Cursor& in);
  Step ParseHeader(Cursor& in);
  Step ParseTableStart(Cursor& in);
  Step ParseRow(Cursor& in);
  bool Fail(const char* what);

  int codePage_;
  Part part_ = Part::Header;
  bool failed_ = false;
  std::string error_;
  std::string pending_;  // the start of a piece not parsed yet
  ParsedSource parsed_;
  std::vector<SourceColumn> columns_;  // of the table whose rows come
  std::optional<SourceTable> table_;   // that table
  std::vector<SourceCell> cells_;      // the row being read
  uint64_t rows_ = 0;
};

// Parses a complete stream; false (with what is wrong in error) for anything
// malformed: a bad magic, a count or length beyond the bytes left, a cell that
// does not match its column's kind, a missing end, trailing bytes.
bool ParseSourceStream(std::string_view bytes, int codePage, ParsedSource& out, std::string& error);

}  // namespace conv
