/*
 * Parses the helper's byte stream piece by piece into SourceTables, through the states header,
 * table start, rows and end. Feed cuts the bytes into steps. Each step reads through a Cursor from
 * the start of the unparsed bytes and then completes, asks for more or fails; asking for more
 * leaves its bytes to be reread whole later. Rows are decoded into the reused cells_ and copied
 * into the current table, which moves into parsed_ at its end marker. A failure clears everything
 * parsed so far.
 */
#include "source_stream.h"

#include <algorithm>
#include <cstring>

namespace conv {
namespace {

constexpr size_t kMaxColumns = 256;

// Accepts a kind byte only up to Text's value; anything above it is rejected.
bool KindKnown(uint8_t k) { return k <= static_cast<uint8_t>(SourceKind::Text); }

// Which cell tags a column of a kind may carry besides Null.
bool CellFits(SourceKind kind, uint8_t tag) {
  switch (kind) {
    case SourceKind::Integer:
      return tag == 1;
    case SourceKind::Float:
    case SourceKind::DateTime:
      return tag == 2;
    case SourceKind::Boolean:
      return tag == 3 || tag == 4;
    case SourceKind::Text:
      return tag == 5;
    case SourceKind::Other:
      return false;
  }
  return false;
}

}  // namespace

// Bounds-checked cursor over the bytes at hand. Running out of them is not
// an error but a wait for the next piece: short() tells the two apart.
class SourceStreamParser::Cursor {
public:
  explicit Cursor(std::string_view b) : b_(b) {}
  bool ok() const { return !short_; }
  bool isShort() const { return short_; }
  size_t used() const { return at_; }
  size_t left() const { return b_.size() - at_; }
  bool Bytes(void* p, size_t n) {
    // On a shortfall nothing is copied, and the cursor marks itself short and returns false. From
    // then on every read yields zeros or an empty view, so callers check ok() once after a group
    // of reads.
    if (short_ || n > left()) return !(short_ = true);
    std::memcpy(p, b_.data() + at_, n);
    at_ += n;
    return true;
  }
  uint8_t U8() {
    uint8_t v = 0;
    Bytes(&v, 1);
    return v;
  }
  uint64_t Uint(size_t n) {
    uint8_t raw[8] = {};
    Bytes(raw, n);
    uint64_t v = 0;
    // Little-endian: the bytes {0x01, 0x02} with n = 2 give 0x0201, which is 513.
    for (size_t i = n; i-- > 0;) v = v << 8 | raw[i];
    return v;
  }
  // A text of a length of lengthBytes bytes, viewed where it lies.
  std::string_view Text(size_t lengthBytes) {
    const uint64_t n = Uint(lengthBytes);
    // A length beyond the bytes at hand is a wait, not an error; if no more bytes arrive, Finish
    // reports the stream incomplete.
    if (short_ || n > left()) {
      short_ = true;
      return {};
    }
    // The view points into the piece being parsed, so callers must copy it before that piece goes
    // away; AddRow copies row texts into the table.
    const std::string_view s = b_.substr(at_, static_cast<size_t>(n));
    at_ += static_cast<size_t>(n);
    return s;
  }

private:
  std::string_view b_;
  size_t at_ = 0;
  bool short_ = false;
};

bool SourceStreamParser::Fail(const char* what) {
  failed_ = true;
  error_ = what;
  // Discarding the partial tables means a failed stream never yields half its data.
  parsed_.tables.clear();
  table_.reset();
  return false;
}

bool SourceStreamParser::Feed(std::string_view bytes) {
  if (failed_) return false;
  if (bytes.empty()) return true;
  if (part_ == Part::Ended) return Fail("bytes follow the end of the reader's output");
  // Most pieces are parsed where they lie; only an unfinished row is kept.
  if (!pending_.empty()) {
    pending_.append(bytes);
    bytes = pending_;
  }
  size_t used = 0;
  while (used < bytes.size()) {
    if (part_ == Part::Ended) return Fail("bytes follow the end of the reader's output");
    Cursor in(bytes.substr(used));
    const Step step = ParseOne(in);
    if (step == Step::Malformed) return false;
    if (step == Step::NeedMore) break;
    // Only completed steps advance used; a NeedMore step leaves its bytes for the next call.
    used += in.used();
  }
  // Parsing ran inside pending_ only when there was a leftover, and then its consumed part is
  // erased. Otherwise the unparsed tail of the caller's view is copied, because the view is not
  // kept.
  if (bytes.data() == pending_.data()) {
    pending_.erase(0, used);
  } else {
    pending_.assign(bytes.substr(used));
  }
  return true;
}

bool SourceStreamParser::Finish(ParsedSource& out) {
  if (failed_) return false;
  // Still at the header: under 6 bytes the magic never completed, and under 10 the version never
  // did. At exactly 10 bytes only the Jet byte is missing, which gets the general message below.
  if (part_ == Part::Header && pending_.size() < sizeof kSourceStreamMagic)
    return Fail("the reader's output does not start with its magic");
  if (part_ == Part::Header && pending_.size() < sizeof kSourceStreamMagic + 4)
    return Fail("the reader's output has an unknown version");
  if (part_ != Part::Ended) return Fail("the reader's output is malformed or incomplete");
  out = std::move(parsed_);
  parsed_ = {};
  return true;
}

SourceStreamParser::Step SourceStreamParser::ParseOne(Cursor& in) {
  switch (part_) {
    case Part::Header:
      return ParseHeader(in);
    case Part::Tables:
      return ParseTableStart(in);
    case Part::Rows:
      return ParseRow(in);
    case Part::Ended:
      break;
  }
  return Step::NeedMore;
}

SourceStreamParser::Step SourceStreamParser::ParseHeader(Cursor& in) {
  char magic[sizeof kSourceStreamMagic];
  // A first piece shorter than the magic is compared as far as it goes, so a wrong start fails at
  // once instead of waiting.
  if (!in.Bytes(magic, std::min(sizeof magic, in.left()))) return Step::NeedMore;
  if (std::memcmp(magic, kSourceStreamMagic, in.used()) != 0) {
    Fail("the reader's output does not start with its magic");
    return Step::Malformed;
  }
  if (in.used() < sizeof kSourceStreamMagic) return Step::NeedMore;
  const uint64_t version = in.Uint(4);
  const uint8_t jetVersion = in.U8();
  if (!in.ok()) return Step::NeedMore;
  if (version != kSourceStreamVersion) {
    Fail("the reader's output has an unknown version");
    return Step::Malformed;
  }
  parsed_.jetVersion = jetVersion;
  part_ = Part::Tables;
  return Step::Parsed;
}

SourceStreamParser::Step SourceStreamParser::ParseTableStart(Cursor& in) {
  const uint8_t tag = in.U8();
  if (!in.ok()) return Step::NeedMore;
  if (tag == 'Z') {
    part_ = Part::Ended;
    return Step::Parsed;
  }
  if (tag != 'T') {
    Fail("the reader's output is malformed or incomplete");
    return Step::Malformed;
  }
  const std::string_view name = in.Text(2);
  const uint64_t count = in.Uint(2);
  if (!in.ok()) return Step::NeedMore;
  if (count == 0 || count > kMaxColumns) {
    Fail("the reader's output is malformed or incomplete");
    return Step::Malformed;
  }
  // The whole table header must be in the bytes at hand; otherwise the step is reread from its 'T'
  // with the next piece.
  std::vector<SourceColumn> columns(static_cast<size_t>(count));
  for (SourceColumn& c : columns) {
    c.name = std::string(in.Text(2));
    const uint8_t kind = in.U8();
    if (!in.ok()) return Step::NeedMore;
    if (!KindKnown(kind)) {
      Fail("the reader's output is malformed or incomplete");
      return Step::Malformed;
    }
    c.kind = static_cast<SourceKind>(kind);
  }
  // cells_ is sized once per table and reused for every row.
  cells_.assign(columns.size(), SourceCell{});
  table_.emplace(std::string(name), std::move(columns), codePage_);
  part_ = Part::Rows;
  return Step::Parsed;
}

SourceStreamParser::Step SourceStreamParser::ParseRow(Cursor& in) {
  const uint8_t marker = in.U8();
  if (!in.ok()) return Step::NeedMore;
  if (marker == 'E') {
    parsed_.tables.push_back(std::move(*table_));
    table_.reset();
    part_ = Part::Tables;
    return Step::Parsed;
  }
  if (marker != 'R') {
    Fail("the reader's output is malformed or incomplete");
    return Step::Malformed;
  }
  const std::vector<SourceColumn>& columns = table_->columns();
  for (size_t i = 0; i < columns.size(); ++i) {
    SourceCell& cell = cells_[i];
    const uint8_t tag = in.U8();
    if (!in.ok()) return Step::NeedMore;
    // Each cell is overwritten or flagged Null; a Null cell keeps stale bits and text, which
    // AddRow ignores because it checks null first.
    cell.null = tag == 0;
    if (cell.null) continue;
    if (!CellFits(columns[i].kind, tag)) {
      Fail("the reader's output is malformed or incomplete");
      return Step::Malformed;
    }
    if (tag == 1 || tag == 2) cell.bits = in.Uint(8);
    if (tag == 3 || tag == 4) cell.bits = tag == 4;
    if (tag == 5) cell.text = in.Text(4);
    if (!in.ok()) return Step::NeedMore;
  }
  table_->AddRow(cells_);
  ++rows_;
  return Step::Parsed;
}

// Feeds the whole buffer as one piece and then requires a complete end; on failure out is emptied
// and error is set.
bool ParseSourceStream(std::string_view bytes, int codePage, ParsedSource& out, std::string& error) {
  SourceStreamParser parser(codePage);
  out.tables.clear();
  if (parser.Feed(bytes) && parser.Finish(out)) return true;
  error = parser.error();
  out.tables.clear();
  return false;
}

}  // namespace conv
