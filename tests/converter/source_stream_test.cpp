// The stream between the reading process and the converter.
#include "source_stream.h"

#include <gtest/gtest.h>

namespace {

// One table with four columns: a full first row, and a second row with three nulls and false;
// Finish ends the stream and Take returns its bytes.
std::string SampleStream() {
  conv::SourceStreamWriter w(1);
  w.BeginTable("Waypoint types", {{"Type", conv::SourceKind::Integer},
                                  {"Description", conv::SourceKind::Text},
                                  {"Size", conv::SourceKind::Float},
                                  {"Shown", conv::SourceKind::Boolean}});
  w.BeginRow();
  w.Integer(-7);
  w.Text("Harbour");
  w.Float(1.25);
  w.Boolean(true);
  w.BeginRow();
  w.Null();
  w.Null();
  w.Null();
  w.Boolean(false);
  w.EndTable();
  w.Finish();
  return w.Take();
}

TEST(SourceStream, RoundTripKeepsTablesAndValues) {
  conv::ParsedSource parsed;
  std::string error;
  // 1252 is the code page handed to the parser for the text cells.
  ASSERT_TRUE(conv::ParseSourceStream(SampleStream(), 1252, parsed, error)) << error;
  EXPECT_EQ(parsed.jetVersion, 1);
  ASSERT_EQ(parsed.tables.size(), 1u);
  const auto& t = parsed.tables[0];
  EXPECT_EQ(t.name(), "Waypoint types");
  ASSERT_EQ(t.rowCount(), 2u);
  EXPECT_EQ(t.ReadInteger(0, "Type"), -7);
  EXPECT_EQ(t.ReadText(0, "Description"), "Harbour");
  EXPECT_EQ(t.ReadFloat(0, "Size"), 1.25);
  EXPECT_TRUE(t.IsNull(1, "Type"));
  EXPECT_FALSE(std::get<bool>(t.Value(1, "Shown")));
}

// Every cell of a parsed table, as the typed reads see it.
std::vector<conv::SourceValue> Cells(const conv::SourceTable& t) {
  std::vector<conv::SourceValue> cells;
  for (size_t r = 0; r < t.rowCount(); ++r) {
    for (const conv::SourceColumn& c : t.columns()) cells.push_back(t.Value(r, c.name));
  }
  return cells;
}

// The reader's output arrives in pieces of whatever size the pipe gives.
TEST(SourceStream, PiecesOfAnySizeParseAsTheWhole) {
  conv::SourceStreamWriter w(0);
  w.BeginTable("Empty", {{"Id", conv::SourceKind::Integer}});
  w.EndTable();
  w.BeginTable("Track data", {{"Date", conv::SourceKind::DateTime},
                              {"Note", conv::SourceKind::Text},
                              {"Picture", conv::SourceKind::Other}});
  // 70 rows: every third note is null, the other notes are i copies of one letter, and Picture is
  // always null.
  for (int i = 0; i < 70; ++i) {
    w.BeginRow();
    w.Float(40000.0 + i / 1440.0);
    if (i % 3 == 0) {
      w.Null();
    } else {
      w.Text(std::string(static_cast<size_t>(i), static_cast<char>('a' + i % 26)));
    }
    w.Null();
  }
  w.EndTable();
  // The second writer's output, without its first 11 bytes and with no Finish, is inserted at
  // offset 11 of the sample, which puts its two tables before "Waypoint types"; this is why
  // tables[1] holds the 70 rows.
  const std::string stream = SampleStream().insert(11, w.Take().substr(11, std::string::npos));
  conv::ParsedSource whole;
  std::string error;
  ASSERT_TRUE(conv::ParseSourceStream(stream, 1252, whole, error)) << error;
  ASSERT_EQ(whole.tables.size(), 3u);
  ASSERT_EQ(whole.tables[1].rowCount(), 70u);
  // Besides the whole stream: the last byte cut off, a byte added, only the first 8 bytes, and the
  // byte at offset 3 replaced with 'X'.
  for (const std::string& bad : {stream, stream.substr(0, stream.size() - 1), stream + "Z",
                                 stream.substr(0, 8), stream.substr(0, 3) + "X" + stream.substr(4)}) {
    const bool sound = bad == stream;
    // Piece sizes go 1 to 39 one at a time, then in steps of 97.
    for (size_t piece = 1; piece <= bad.size(); piece += piece < 40 ? 1 : 97) {
      SCOPED_TRACE(piece);
      conv::SourceStreamParser parser(1252);
      bool fed = true;
      // Feeding stops at the first piece the parser refuses.
      for (size_t at = 0; at < bad.size() && fed; at += piece) fed = parser.Feed(bad.substr(at, piece));
      conv::ParsedSource parsed;
      // Only the whole stream may succeed, and a refused stream must give the same error whether
      // it comes in pieces or at once.
      ASSERT_EQ(fed && parser.Finish(parsed), sound) << parser.error();
      if (!sound) {
        std::string wholeError;
        ASSERT_FALSE(conv::ParseSourceStream(bad, 1252, parsed, wholeError));
        EXPECT_EQ(parser.error(), wholeError);
        continue;
      }
      ASSERT_EQ(parsed.tables.size(), whole.tables.size());
      // 72 rows in all: 2 + 0 + 70.
      EXPECT_EQ(parser.rowCount(), 72u);
      for (size_t t = 0; t < parsed.tables.size(); ++t) {
        EXPECT_EQ(parsed.tables[t].name(), whole.tables[t].name());
        EXPECT_EQ(Cells(parsed.tables[t]), Cells(whole.tables[t]));
      }
    }
  }
}

TEST(SourceStream, EveryTruncationAndTrailingByteIsRefused) {
  const std::string full = SampleStream();
  // Every proper prefix is refused, and a refusal leaves parsed with no tables.
  for (size_t n = 0; n < full.size(); ++n) {
    conv::ParsedSource parsed;
    std::string error;
    EXPECT_FALSE(conv::ParseSourceStream(full.substr(0, n), 1252, parsed, error)) << n;
    EXPECT_TRUE(parsed.tables.empty());
  }
  conv::ParsedSource parsed;
  std::string error;
  EXPECT_FALSE(conv::ParseSourceStream(full + "x", 1252, parsed, error));
}

TEST(SourceStream, CellsThatDoNotMatchTheirColumnAreRefused) {
  conv::SourceStreamWriter w(0);
  w.BeginTable("T", {{"A", conv::SourceKind::Integer}});
  w.BeginRow();
  // A text cell in an integer column makes the whole stream fail.
  w.Text("not a number");
  w.EndTable();
  w.Finish();
  conv::ParsedSource parsed;
  std::string error;
  EXPECT_FALSE(conv::ParseSourceStream(w.Take(), 1252, parsed, error));
  // A text length beyond the bytes left.
  std::string s = SampleStream();
  const size_t at = s.find("Harbour") - 4;
  // Setting the last of the four bytes before "Harbour" to 0x7F makes that text's length run past
  // the end of the stream.
  s[at + 3] = '\x7F';
  EXPECT_FALSE(conv::ParseSourceStream(s, 1252, parsed, error));
}

}  // namespace
