// Opening archives and restoring every section, from archives the writer
// made and from hand-built ones.
#include "nav/backup_fixtures.h"

namespace backuptest {
namespace {

namespace fs = std::filesystem;

// Wraps NavBackupCreate so the test owns the archive object; a refused file yields null and leaves
// its code in *err, which the tests compare with the expected one.
Owned<CNavBackup> Open(const std::string& path, uint8_t kind, int32_t* err,
                       NavThumbnailCallback cb = nullptr) {
  return Owned<CNavBackup>(NavBackupCreate(S(path), kind, cb, err));
}

// A hand-built archive: header, the given body at 26, then a directory
// whose only non-empty list is the track list.
std::vector<uint8_t> TrackArchive(uint8_t kind,
                                  const std::vector<std::pair<std::string, std::string>>& tracks) {
  // Each record is a 4-byte name length, the name, then the content, laid end to end from offset
  // 26.
  Bytes body;
  std::vector<Entry> entries;
  for (const auto& [name, content] : tracks) {
    // The entry's offset points at the start of its record, the name length, while its size counts
    // only the content: one track "a.trk" holding "abc" gets offset 26 and size 3.
    entries.push_back({name, 26 + static_cast<int64_t>(body.b.size()), static_cast<int64_t>(content.size())});
    body.u32(static_cast<uint32_t>(name.size())).raw(name).raw(content);
  }
  Bytes a;
  // The 26-byte header is 13 bytes of magic, 4 version bytes at 13, the kind byte at 17 and the
  // 8-byte directory offset at 18. The damaged-file cases patch exactly these places. The
  // directory offset is 26 plus the body, so the directory follows the last record directly.
  a.raw("Ankrum4Backup").u32(0x01000000).u8(kind).le(26 + body.b.size(), 8);
  a.b.insert(a.b.end(), body.b.begin(), body.b.end());
  // The directory as these tests lay it out: the chart collection list's count, 32 bytes, then
  // four list counts, of which the fourth is the track list. Each entry is a name with a 1-byte
  // length followed by an 8-byte offset and an 8-byte size, so "a.trk" takes 22 bytes.
  a.u32(0).pad(32).u32(0).u32(0).u32(0).u32(static_cast<uint32_t>(entries.size()));
  for (const Entry& e : entries) a.str8(e.name).le(e.offset, 8).le(e.size, 8);
  return a.b;
}

TEST(BackupReader, DamagedOrForeignFilesAreRefused) {
  vmtest::TempDir dir;
  const std::string path = dir.str() + "/x.a4db";
  // The 112 bytes of good are the 26-byte header, 12 bytes of record and a 74-byte directory, and
  // every case below is a copy with a few bytes overwritten or cut off.
  const auto good = TrackArchive(0, {{"a.trk", "abc"}});
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    auto b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + at);
    return b;
  };
  // Version bytes {1,0,0,1} read as 0x01000001, one past the supported 0x01000000, while all zeros
  // is an older version the reader does not know. The list-count case writes into the 4 bytes just
  // before the last 22-byte entry, the track count, and claims far more entries than the
  // directory's remaining bytes hold. Both truncations give 0x10009: ten bytes stop inside the
  // magic, and five fewer bytes stop inside the track entry's size.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t code;
  } cases[] = {
      {"other magic", patched(0, Text("Ankrum4Backuq")), 0x10020},
      {"newer version", patched(13, {1, 0, 0, 1}), 0x10022},
      {"unknown older version", patched(13, {0, 0, 0, 0}), 0x10021},
      {"incomplete archive (directory offset 0)", patched(18, {0, 0, 0, 0, 0, 0, 0, 0}), 0x1001F},
      {"directory beyond the end", patched(18, {0, 1, 0, 0, 0, 0, 0, 0}), 0x1000C},
      {"list count beyond the bytes left", patched(good.size() - 22 - 4, {0xFF, 0xFF, 0, 0}), 0x1001F},
      {"truncated directory", std::vector<uint8_t>(good.begin(), good.end() - 5), 0x10009},
      {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 10), 0x10009},
  };
  // Every case rewrites the same path, so no cleanup is needed between rounds. err starts at 0, so
  // each refusal must set its own code.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, c.bytes);
    int32_t err = 0;
    EXPECT_EQ(Open(path, 0, &err), nullptr);
    EXPECT_EQ(err, c.code);
  }
  // A path with no file behind it gives 0x10000, which differs from every code for a file that
  // exists but is damaged.
  int32_t err = 0;
  EXPECT_EQ(Open(dir.str() + "/missing.a4db", 0, &err), nullptr);
  EXPECT_EQ(err, 0x10000);
}

TEST(BackupReader, KindDecidesSelectionAndMustMatch) {
  vmtest::TempDir dir;
  const std::string path = dir.str() + "/x.a4db";
  // Kind 0 leaves each track unselected and kind 1 selects it. The kind byte in the file must
  // equal the kind passed to Open, and the second Open in each round checks that a mismatch gives
  // 0x1001F.
  for (uint8_t kind : {0, 1}) {
    SCOPED_TRACE(kind);
    WriteFile(path, TrackArchive(kind, {{"a.trk", "abc"}}));
    int32_t err = -1;
    Owned<CNavBackup> b = Open(path, kind, &err);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(b->GetKind(), kind);
    EXPECT_EQ(b->GetContents(), kBackupTracks);
    ASSERT_EQ(b->GetTrackCount(), 1);
    EXPECT_EQ(b->GetTrack(0)->GetSelected(), kind == 1);
    EXPECT_FALSE(b->GetTrack(0)->GetReplaceExisting());
    EXPECT_EQ(b->GetTrack(0)->GetReserved(), 0);
    // An index past the last track returns null.
    EXPECT_EQ(b->GetTrack(1), nullptr);
    EXPECT_EQ(Open(path, kind ^ 1, &err), nullptr);
    EXPECT_EQ(err, 0x1001F);
  }
}

TEST(BackupReader, UnselectedTracksAreNotRestored) {
  vmtest::TempDir dir, target;
  const std::string path = dir.str() + "/x.a4db";
  WriteFile(path, TrackArchive(0, {{"a.trk", "abc"}}));
  int32_t err = -1;
  Owned<CNavBackup> b = Open(path, 0, &err);
  ASSERT_NE(b, nullptr);
  // With kind 0 no track is selected, so the restore succeeds and writes no file.
  b->RestoreTracks(S(target.str() + "/"), false, &err);
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(FilesBelow(target.path()).empty());
  // The archive's contents are tracks only, so asking for a database file is refused.
  b->RestoreDatabaseFile(S(target.str() + "/db.wpt"), &err);
  EXPECT_EQ(err, 0x1001F) << "no database file in the archive";
}

TEST(BackupReader, TrackRestoreMakesUniqueNamesDeletesOldTracksAndNeedsTheFolder) {
  vmtest::TempDir dir, target;
  const std::string path = dir.str() + "/x.a4db";
  // The stored name carries a drive and folders; the restore keeps only what follows the last "\",
  // day.trk.
  WriteFile(path, TrackArchive(1, {{"C:\\Tracks\\day.trk", "first"}}));
  int32_t err = -1;
  Owned<CNavBackup> b = Open(path, 1, &err);
  ASSERT_NE(b, nullptr);
  const std::string folder = target.str() + "/";
  b->RestoreTracks(S(folder), false, &err);
  ASSERT_EQ(err, 0);
  // The second restore finds day.trk taken and inserts " (1)" before the extension.
  b->RestoreTracks(S(folder), false, &err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(FilesBelow(target.path()), (std::vector<std::string>{"day (1).trk", "day.trk"}));
  EXPECT_EQ(ReadFile(folder + "day (1).trk"), Text("first"));

  // With ReplaceExisting set, the track overwrites the file of its own name instead of taking a
  // new number, so "changed" turns back into "first". err is not checked after this call.
  b->GetTrack(0)->SetReplaceExisting(true);
  WriteFile(folder + "day.trk", Text("changed"));
  b->RestoreTracks(S(folder), false, &err);
  EXPECT_EQ(ReadFile(folder + "day.trk"), Text("first"));

  fs::create_directory(target.path() / "sub");
  WriteFile(folder + "sub/keep.trk", Text("k"));
  WriteFile(folder + "notes.txt", Text("n"));
  b->GetTrack(0)->SetSelected(false);
  // deleteExisting removes the .trk files lying directly in the folder even though no track is
  // selected. notes.txt and the .trk inside sub/ stay.
  b->RestoreTracks(S(folder), true, &err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(FilesBelow(target.path()), (std::vector<std::string>{"notes.txt", "sub/keep.trk"}));

  // A target folder that does not exist makes the restore fail with 0x15.
  b->RestoreTracks(S(folder + "missing/"), false, &err);
  EXPECT_EQ(err, 0x15);
}

TEST(BackupReader, TracksOfOneNameTakeTheLowestFreeNumbers) {
  vmtest::TempDir dir, target;
  const std::string path = dir.str() + "/x.a4db";
  WriteFile(path, TrackArchive(1, {{"day.trk", "a"}, {"day.trk", "b"}, {"day.trk", "c"}, {"day", "d"}}));
  const std::string folder = target.str() + "/";
  // The folder already holds day.trk, day (2).trk and an extensionless day. "a" takes day (1).trk,
  // "b" skips the taken 2 and gets 3, "c" gets 4. The stored "day" has no extension, so its " (1)"
  // goes at the very end. The existing files stay untouched.
  WriteFile(folder + "day.trk", Text("old"));
  WriteFile(folder + "day (2).trk", Text("old 2"));
  WriteFile(folder + "day", Text("old plain"));
  int32_t err = -1;
  Owned<CNavBackup> b = Open(path, 1, &err);
  ASSERT_NE(b, nullptr);
  b->RestoreTracks(S(folder), false, &err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(FilesBelow(target.path()),
            (std::vector<std::string>{"day", "day (1)", "day (1).trk", "day (2).trk", "day (3).trk",
                                      "day (4).trk", "day.trk"}));
  EXPECT_EQ(ReadFile(folder + "day (1).trk"), Text("a"));
  EXPECT_EQ(ReadFile(folder + "day (3).trk"), Text("b"));
  EXPECT_EQ(ReadFile(folder + "day (4).trk"), Text("c"));
  EXPECT_EQ(ReadFile(folder + "day (1)"), Text("d"));
  EXPECT_EQ(ReadFile(folder + "day (2).trk"), Text("old 2"));
}

// Stored names are cut after their last "/", "\" or ":"; names that are
// empty, "." or ".." after the cut are refused, and nothing lands outside
// the target folder.
TEST(BackupReader, StoredNamesCannotLeaveTheTargetFolder) {
  vmtest::TempDir dir;
  struct Case {
    std::string stored;
    int32_t code;
    std::vector<std::string> files;  // below the sandbox, which holds target/
  } cases[] = {
      {"../x.trk", 0, {"target/x.trk"}},
      {"a/../../x", 0, {"target/x"}},
      {"..\\..\\evil.trk", 0, {"target/evil.trk"}},
      {"c:..", 0x1001F, {}},
      {"..", 0x1001F, {}},
      {"sub/.", 0x1001F, {}},
      {"", 0x1001F, {}},
      {std::string("day.trk\0x", 9), 0x1001F, {}},  // the file system would see "day.trk"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Each case starts from a fresh sandbox that holds only target/, so FilesBelow(sandbox) would
    // show any file written beside or above the target.
    const fs::path sandbox = dir.path() / "sandbox";
    fs::remove_all(sandbox);
    fs::create_directories(sandbox / "target");
    const std::string path = dir.str() + "/evil.a4db";
    // "a/../../x" is cut to "x" and "..\..\evil.trk" to "evil.trk", so both land inside target.
    // "c:.." keeps ".." after the colon and is refused, and a name with an embedded zero byte is
    // refused as well.
    WriteFile(path, TrackArchive(1, {{c.stored, "payload"}}));
    int32_t err = -1;
    Owned<CNavBackup> b = Open(path, 1, &err);
    ASSERT_NE(b, nullptr);
    b->RestoreTracks(S((sandbox / "target").string() + "/"), false, &err);
    EXPECT_EQ(err, c.code);
    EXPECT_EQ(FilesBelow(sandbox), c.files);
  }
}

TEST(BackupReader, ARecordLongerThanTheArchiveMakesNoFile) {
  vmtest::TempDir dir, target;
  auto bytes = TrackArchive(1, {{"a.trk", "abc"}});
  // The track entry's size is the last 8 bytes.
  bytes[bytes.size() - 8] = 0xFF;
  bytes[bytes.size() - 7] = 0xFF;
  const std::string path = dir.str() + "/x.a4db";
  WriteFile(path, bytes);
  int32_t err = -1;
  // Open still succeeds; only the restore refuses the record, and it writes no partial file.
  Owned<CNavBackup> b = Open(path, 1, &err);
  ASSERT_NE(b, nullptr);
  b->RestoreTracks(S(target.str() + "/"), false, &err);
  EXPECT_EQ(err, 0x1001F);
  EXPECT_TRUE(FilesBelow(target.path()).empty());
}

// Every record lies in an archive once: entries that point at one record
// would make copies without end from a small file, so a restore stops at
// the first entry that takes it past the archive's size.
TEST(BackupReader, EntriesSharingARecordAreRefusedOnceTheArchiveIsSpent) {
  vmtest::TempDir dir, target;
  const std::string content(400, 'x');
  Bytes track;
  track.u32(5).raw("a.trk").raw(content);
  Bytes chart;
  chart.str8("c").u32(20).pad(20 * 16);
  Bytes a;
  a.raw("Ankrum4Backup").u32(0x01000000).u8(1).le(26 + track.b.size() + chart.b.size(), 8);
  a.raw(std::string(track.b.begin(), track.b.end())).raw(std::string(chart.b.begin(), chart.b.end()));
  // The track record is 4+5+400 = 409 bytes and the chart record 2+4+320 = 326. With the 160-byte
  // directory, the file is 26+409+326+160 = 921 bytes, so two copies (818 and 652) fit and three
  // (1227 and 978) do not.
  const int64_t chartAt = 26 + static_cast<int64_t>(track.b.size());
  a.u32(3);
  // Three chart entries all point at the one chart record, and below, three track entries all
  // point at offset 26.
  for (int i = 0; i < 3; ++i) a.str8("c").le(chartAt, 8).le(chart.b.size(), 8);
  a.pad(32).u32(0).u32(0).u32(0).u32(3);
  for (int i = 0; i < 3; ++i) a.str8("a").le(26, 8).le(content.size(), 8);
  // Two copies of either record fit in the archive's size; three do not.
  for (const size_t record : {track.b.size(), chart.b.size()}) {
    ASSERT_LE(2 * record, a.b.size());
    ASSERT_GT(3 * record, a.b.size());
  }
  const std::string path = dir.str() + "/x.a4db";
  WriteFile(path, a.b);

  int32_t err = -1;
  Owned<CNavBackup> b = Open(path, 1, &err);
  ASSERT_NE(b, nullptr);
  b->RestoreTracks(S(target.str() + "/"), false, &err);
  EXPECT_EQ(err, 0x1001F);
  // The first two entries are written, the second renamed "a (1).trk"; the third stops the restore
  // with 0x1001F and leaves the earlier files in place.
  EXPECT_EQ(FilesBelow(target.path()), (std::vector<std::string>{"a (1).trk", "a.trk"}));
  Owned<CChartCollectionList> charts(ChartCollectionListCreate());
  b->RestoreChartCollections(charts.get(), false, &err);
  EXPECT_EQ(err, 0x1001F);
  // The chart restore behaves the same: two collections are added before the third entry is
  // refused.
  EXPECT_EQ(charts->GetCount(), 2);
}

// Globals, because the callback is a plain function with no context argument. They count the calls
// and keep "file|thumbnail|WxH" for each.
int g_thumbnails = 0;
std::vector<std::string> g_thumbnailCalls;
int32_t RecordThumbnail(const char* file, const char* thumb, int32_t w, int32_t h) {
  ++g_thumbnails;
  g_thumbnailCalls.push_back(std::string(file) + "|" + thumb + "|" + std::to_string(w) + "x" +
                             std::to_string(h));
  return 1;
}

// Writes an archive of every section (kind 1: all selected), restores each
// into a fresh place and compares every restored byte with its source.
TEST(BackupRoundTrip, EverySectionRestoresAsItWasWritten) {
  vmtest::TempDir src, out;
  const std::string s = src.str() + "/";
  std::filesystem::create_directories(s + "books/one");
  std::filesystem::create_directories(s + "books/two");
  WriteFile(s + "books/one/p1.jpg", Text("picture one"));
  WriteFile(s + "books/one/log.txt", Text("notes"));
  MakeLogbook(s + "books/one/Logbook.a4lb", "Old name",
              {{{kLogbookAttachmentFile, "p1.jpg"}, {kLogbookAttachmentFile, "log.txt"}}});
  MakeLogbook(s + "books/two/trip.a4lb", "Trip", {});
  MakeTrack(s + "t1.trk", "One");
  MakeTrack(s + "t2.trk", "Two", 1.0);
  WriteFile(s + "gps.wpt", std::vector<uint8_t>(100000, 0x42));

  Owned<CChartCollectionList> charts(ChartCollectionListCreate());
  uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  charts->Create(S("North Sea"))->AddChartId(id);
  charts->Create(S("Empty"));
  Owned<CTextProfileList> profilesA(TextProfileListCreate()), profilesB(TextProfileListCreate());
  CTextProfile* p = profilesA->Create();
  p->SetName(S("Export"));
  p->AddColumn(S("Name"), 3);
  p->SetFieldCount(2);
  int32_t err = -1;
  // Field 1 is bound to column 0, while field 0 stays unbound and must come back as
  // kTextProfileUnbound.
  p->BindField(1, 0, &err);
  p->SelectFieldFormat(1, S("text"));
  p->SelectFieldFormat(0, S("#"));
  profilesB->Create()->SetName(S("B profile"));

  const std::string archive = s + "all.a4db";
  // The arguments are contents mask 0x3F, kind 1, the database file, four null arguments, then the
  // tracks, logbooks, chart collections and the two profile lists.
  NavBackupWrite(S(archive), 0x3F, 1, S(s + "gps.wpt"), nullptr, nullptr, nullptr, nullptr,
                 Paths({s + "t1.trk", s + "t2.trk"}).get(),
                 Paths({s + "books/one/Logbook.a4lb", s + "books/two/trip.a4lb"}).get(), charts.get(),
                 profilesA.get(), profilesB.get(), &err);
  ASSERT_EQ(err, 0);

  g_thumbnails = 0;
  g_thumbnailCalls.clear();
  // The callback given at open is the one the logbook restore calls for each thumbnail.
  Owned<CNavBackup> b = Open(archive, 1, &err, RecordThumbnail);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetContents(), 0x3F);
  EXPECT_EQ(b->GetDatabaseSize(), 100000);

  const std::string o = out.str() + "/";
  std::filesystem::create_directories(o + "tracks");
  // Logbook1 already exists, so the restored logbooks take the next free folders, Logbook2 and
  // Logbook3. It is empty and so is absent from FilesBelow.
  std::filesystem::create_directories(o + "books/Logbook1");
  b->RestoreTracks(S(o + "tracks/"), false, &err);
  ASSERT_EQ(err, 0);
  // The database restore uses the given path's folder but the archived name, gps.wpt, and fails
  // while that folder is missing.
  b->RestoreDatabaseFile(S(o + "db/whatever.name"), &err);
  EXPECT_NE(err, 0) << "the database's folder must exist";
  std::filesystem::create_directories(o + "db");
  WriteFile(o + "db/gps.wpt", Text("old"));
  b->RestoreDatabaseFile(S(o + "db/whatever.name"), &err);
  ASSERT_EQ(err, 0);
  // Renaming through the archive object changes the name written into the restored Logbook.a4lb.
  b->GetLogbook(0)->SetName(S("New name"));
  b->RestoreLogbooks(S(o + "books/"), false, &err);
  ASSERT_EQ(err, 0);

  EXPECT_EQ(FilesBelow(out.path()),
            (std::vector<std::string>{"books/Logbook2/Logbook.a4lb", "books/Logbook2/log.txt",
                                      "books/Logbook2/p1.jpg", "books/Logbook3/trip.a4lb", "db/gps.wpt",
                                      "tracks/t1.trk", "tracks/t2.trk"}));
  EXPECT_EQ(ReadFile(o + "tracks/t1.trk"), ReadFile(s + "t1.trk"));
  EXPECT_EQ(ReadFile(o + "tracks/t2.trk"), ReadFile(s + "t2.trk"));
  EXPECT_EQ(ReadFile(o + "db/gps.wpt"), ReadFile(s + "gps.wpt"))
      << "the database file replaces one of its name";
  EXPECT_EQ(ReadFile(o + "books/Logbook2/p1.jpg"), ReadFile(s + "books/one/p1.jpg"));
  EXPECT_EQ(ReadFile(o + "books/Logbook2/log.txt"), ReadFile(s + "books/one/log.txt"));
  EXPECT_EQ(ReadFile(o + "books/Logbook3/trip.a4lb"), ReadFile(s + "books/two/trip.a4lb"));
  // A restored "Logbook.a4lb" takes the name the archive lists.
  int32_t e2 = -1;
  Owned<CNavLogbook> restored(NavLogbookOpen(S(o + "books/Logbook2/Logbook.a4lb"), nullptr, &e2));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(T(restored->GetName()), "New name");
  EXPECT_EQ(restored->GetEntry(0)->GetAttachmentCount(), 2);
  EXPECT_EQ(g_thumbnails, 4);
  // Four callback calls are expected. The second is for p1.jpg, whose thumbnail name adds " Thumb"
  // before the extension, at 225x150.
  EXPECT_EQ(g_thumbnailCalls[1], o + "books/Logbook2/p1.jpg|" + o + "books/Logbook2/p1 Thumb.jpg|225x150");

  Owned<CChartCollectionList> chartsBack(ChartCollectionListCreate());
  // The target already holds a collection named "North Sea", which the first restore keeps next to
  // the archived one, giving 3.
  chartsBack->Create(S("North Sea"));
  b->RestoreChartCollections(chartsBack.get(), false, &err);
  ASSERT_EQ(err, 0);
  ASSERT_EQ(chartsBack->GetCount(), 3) << "not replacing keeps the existing collection";
  // With replace on the first collection and deleteExisting, the list ends with two collections:
  // the restored "North Sea" with its one id and the empty one. The list is left saved.
  b->GetChartCollection(0)->SetReplaceExisting(true);
  b->RestoreChartCollections(chartsBack.get(), true, &err);
  ASSERT_EQ(err, 0);
  ASSERT_EQ(chartsBack->GetCount(), 2);
  EXPECT_FALSE(chartsBack->IsChanged()) << "saved";
  EXPECT_EQ(T(chartsBack->Get(0)->GetName()), "North Sea");
  ASSERT_EQ(chartsBack->Get(0)->GetChartCount(), 1);
  EXPECT_EQ(std::memcmp(chartsBack->Get(0)->GetChartId(0), id, 16), 0);
  EXPECT_EQ(chartsBack->Get(1)->GetChartCount(), 0);

  Owned<CTextProfileList> aBack(TextProfileListCreate()), bBack(TextProfileListCreate());
  b->RestoreTextProfilesA(aBack.get(), true, &err);
  ASSERT_EQ(err, 0);
  b->RestoreTextProfilesB(bBack.get(), true, &err);
  ASSERT_EQ(err, 0);
  ASSERT_EQ(aBack->GetCount(), 1);
  CTextProfile* q = aBack->Get(0);
  EXPECT_EQ(T(q->GetName()), "Export");
  ASSERT_EQ(q->GetColumnCount(), 1);
  EXPECT_EQ(T(q->GetColumnName(0)), "Name");
  EXPECT_EQ(q->GetColumnType(0), 3);
  ASSERT_EQ(q->GetFieldCount(), 2);
  EXPECT_EQ(q->GetFieldColumn(0), kTextProfileUnbound);
  EXPECT_EQ(T(q->GetFieldFormat(0)), "#");
  EXPECT_EQ(q->GetFieldColumn(1), 0);
  EXPECT_EQ(T(q->GetFieldFormat(1)), "text");
  // The source profile never set its separators, so these are its initial values, carried through
  // the archive.
  EXPECT_EQ(q->GetSeparator1(), '.');
  EXPECT_EQ(q->GetSeparator2(), '\t');
  ASSERT_EQ(bBack->GetCount(), 1);
  EXPECT_EQ(T(bBack->Get(0)->GetName()), "B profile");
  // A profile given only a name restores with the default field count.
  EXPECT_EQ(bBack->Get(0)->GetFieldCount(), kTextProfileFieldCount);

  // deleteExisting removes the logbooks below the folder with their files.
  b->RestoreLogbooks(S(o + "books/"), true, &err);
  ASSERT_EQ(err, 0);
  EXPECT_FALSE(fs::exists(o + "books/Logbook2/p1.jpg"));
  // The fresh copies go into Logbook4 and Logbook5, while the files of Logbook2 are gone.
  EXPECT_TRUE(fs::exists(o + "books/Logbook4/p1.jpg"));
  EXPECT_TRUE(fs::exists(o + "books/Logbook5/trip.a4lb"));
}

TEST(BackupReader, AProfileBoundToAMissingColumnIsRefusedAndTheTargetNotSaved) {
  vmtest::TempDir dir;
  Bytes record;
  // The hand-made profile record names the single column "c" and carries 5 where a field's column
  // is given, past that one column. The separators are '.' and 9, the tab.
  record.u8(1).str8("c").u8(0).u8(1).u8(5).str8("f").str8("P").u8('.').u8(9);
  Bytes a;
  a.raw("Ankrum4Backup").u32(0x01000000).u8(1).le(26 + record.b.size(), 8);
  a.b.insert(a.b.end(), record.b.begin(), record.b.end());
  // The one entry sits in the second count after the 32 bytes, the list RestoreTextProfilesA
  // reads; the track list, fourth, stays empty.
  a.u32(0).pad(32).u32(0).u32(1).str8("P").le(26, 8).le(record.b.size(), 8).u32(0).u32(0);
  const std::string path = dir.str() + "/p.a4db";
  WriteFile(path, a.b);
  int32_t err = -1;
  Owned<CNavBackup> b = Open(path, 1, &err);
  ASSERT_NE(b, nullptr);
  Owned<CTextProfileList> target(TextProfileListCreate());
  target->Create();
  // Saving first clears IsChanged, so a true value after the failed restore shows the list was
  // altered but not saved.
  target->Save(&err);
  b->RestoreTextProfilesA(target.get(), true, &err);
  EXPECT_EQ(err, 0x1001F);
  EXPECT_TRUE(target->IsChanged()) << "not saved after a failed restore";
}

}  // namespace
}  // namespace backuptest
