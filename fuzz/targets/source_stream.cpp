// The parser of the reading process's table stream over arbitrary bytes; the
// first byte picks the code page of the texts (its low two bits) and the
// size of the pieces (the rest) in which the same bytes are fed once more,
// as the pipe hands them over: both parses must agree in every value.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "source_stream.h"

namespace {

// Doubles by their bits: a NaN read twice is the same value.
bool SameValue(const conv::SourceValue& a, const conv::SourceValue& b) {
  const double* x = std::get_if<double>(&a);
  const double* y = std::get_if<double>(&b);
  if (x != nullptr && y != nullptr) return std::bit_cast<uint64_t>(*x) == std::bit_cast<uint64_t>(*y);
  return a == b;
}

bool SameTables(const conv::ParsedSource& a, const conv::ParsedSource& b) {
  if (a.jetVersion != b.jetVersion || a.tables.size() != b.tables.size()) return false;
  for (size_t t = 0; t < a.tables.size(); ++t) {
    const conv::SourceTable& x = a.tables[t];
    const conv::SourceTable& y = b.tables[t];
    if (x.name() != y.name() || x.rowCount() != y.rowCount() || x.columns().size() != y.columns().size())
      return false;
    for (size_t r = 0; r < x.rowCount(); ++r) {
      for (const conv::SourceColumn& c : x.columns()) {
        if (!SameValue(x.Value(r, c.name), y.Value(r, c.name))) return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int kCodePages[] = {1252, 1250, 1251, 65001};
  const int codePage = kCodePages[data[0] & 3];
  const size_t piece = (data[0] >> 2) + 1u;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  conv::ParsedSource whole;
  std::string error;
  const bool parsed = conv::ParseSourceStream(bytes, codePage, whole, error);

  conv::SourceStreamParser parser(codePage);
  bool fed = true;
  for (size_t at = 0; at < bytes.size() && fed; at += piece) fed = parser.Feed(bytes.substr(at, piece));
  conv::ParsedSource inPieces;
  const bool parsedInPieces = fed && parser.Finish(inPieces);
  if (parsed != parsedInPieces || (!parsed && error != parser.error()) ||
      (parsed && !SameTables(whole, inPieces)))
    std::abort();
  return 0;
}
