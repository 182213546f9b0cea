// a4db list: the header, the directory, the database's counts and a summary
// of each track.
#include <cstdio>

#include "a4db_commands.h"
#include "archive_view.h"
#include "gpx_library.h"
#include "gpx_writer.h"

namespace a4db {
namespace {

// One bit of the contents mask and the name shown for it on the contents line.
struct Section {
  int32_t bit;
  const char* name;
};
constexpr Section kSections[] = {
    {kBackupChartCollections, "chart collections"},
    {kBackupDatabase, "waypoint database"},
    {kBackupLogbooks, "logbooks"},
    {kBackupTextProfilesA, "text format profiles A"},
    {kBackupTextProfilesB, "text format profiles B"},
    {kBackupTracks, "tracks"},
};

// The directory lists in the archive's order, by their accessors.
struct DirectoryList {
  const char* name;
  // Pointers to CNavBackup members, called through PrintList, so one function serves every list.
  int32_t (CNavBackup::*count)();
  CNavBackupItem* (CNavBackup::*get)(int32_t);
};
// Kept apart from kLaterLists because the waypoint database entry has no list accessor and is
// printed between them.
constexpr DirectoryList kChartList = {"chart collections", &CNavBackup::GetChartCollectionCount,
                                      &CNavBackup::GetChartCollection};
constexpr DirectoryList kLaterLists[] = {
    {"logbooks", &CNavBackup::GetLogbookCount, &CNavBackup::GetLogbook},
    {"text format profiles A", &CNavBackup::GetTextProfileACount, &CNavBackup::GetTextProfileA},
    {"text format profiles B", &CNavBackup::GetTextProfileBCount, &CNavBackup::GetTextProfileB},
    {"tracks", &CNavBackup::GetTrackCount, &CNavBackup::GetTrack},
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Prints "none" for an empty list; otherwise it prints the count, followed by each item's
// converted name, offset and size.
void PrintList(std::ostream& out, CNavBackup& backup, const DirectoryList& list, int codePage) {
  const int32_t count = (backup.*list.count)();
  out << "  " << list.name << ": " << (count == 0 ? "none" : std::to_string(count)) << '\n';
  for (int32_t i = 0; i < count; ++i) {
    CNavBackupItem* item = (backup.*list.get)(i);
    out << "    " << Quoted(conv::LibraryTextToUtf8(item->GetName(), codePage)) << " at offset "
        << item->GetOffset() << ", " << item->GetSize() << " bytes\n";
  }
}

// Embedded and FileRecord both fall through to the offset and size line; None and Unreachable
// return early without it.
void PrintDatabaseEntry(std::ostream& out, const ArchiveView& view) {
  out << "  waypoint database: ";
  switch (view.databaseForm()) {
    case DatabaseForm::None:
      out << "none\n";
      return;
    case DatabaseForm::Embedded:
      out << "embedded";
      break;
    case DatabaseForm::FileRecord:
      out << "database file";
      break;
    case DatabaseForm::Unreachable:
      out << "embedded (not located by the reader for this kind)\n";
      return;
  }
  out << " at offset " << view.backup().GetDatabaseOffset() << ", " << view.backup().GetDatabaseSize()
      << " bytes\n";
}

// False when the database could not be read (named on err).
bool PrintDatabase(std::ostream& out, std::ostream& err, ArchiveView& view) {
  // An archive without a database has nothing to read, and that is not a failure.
  if (view.databaseForm() == DatabaseForm::None) return true;
  out << "Waypoint database:\n";
  try {
    const CWaypointDatabase& db = view.OpenDatabase();
    // Summed in 64 bits so that many routes of many points cannot overflow the 32-bit counts.
    int64_t routePoints = 0;
    for (int32_t i = 0; i < db.GetRouteCount(); ++i) routePoints += db.GetRoute(i)->GetPointCount();
    out << "  types " << db.GetTypeCount() << ", waypoints " << db.GetWaypointCount() << ", groups "
        << db.GetGroupCount() << ", routes " << db.GetRouteCount() << " (" << routePoints
        << " route points)\n";
    return true;
  } catch (const A4dbError& e) {
    out << "  cannot be read\n";
    err << "a4db: " << e.what() << '\n';
    return false;
  }
}

// One decimal place in metres: 1234.56 becomes "1234.6 m".
std::string Length(double metres) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f m", metres);
  return text;
}

// False when a track could not be read (each named on err).
bool PrintTracks(std::ostream& out, std::ostream& err, ArchiveView& view, int codePage) {
  CNavBackup& backup = view.backup();
  if (backup.GetTrackCount() == 0) return true;
  bool all = true;
  out << "Tracks:\n";
  for (int32_t i = 0; i < backup.GetTrackCount(); ++i) {
    // The directory's name is taken before loading, so it can still name the track when loading
    // fails.
    const std::string entry = Quoted(conv::LibraryTextToUtf8(backup.GetTrack(i)->GetName(), codePage));
    try {
      // Each load restores the track through the view's scratch folder. A failure marks the result
      // false, but the loop goes on to the next track.
      conv::ObjectPtr<CNavTrack> track = view.LoadTrack(i);
      const int32_t points = track->GetPointCount();
      out << "  " << Quoted(conv::LibraryTextToUtf8(track->GetName(), codePage)) << ": " << points
          << " points";
      if (points > 0) {
        if (track->HasTimes())
          out << ", " << conv::GpxDateTime(track->GetPoint(0)->time) << " to "
              << conv::GpxDateTime(track->GetLastPoint()->time);
        else
          out << ", no times";
        // The last point's distance is treated as tenths of a metre, so a stored 12345 prints as
        // "1234.5 m".
        out << ", " << Length(track->GetLastPoint()->distance / 10.0);
      }
      out << '\n';
    } catch (const A4dbError& e) {
      out << "  " << entry << ": cannot be read\n";
      err << "a4db: " << e.what() << " (track " << entry << ")\n";
      all = false;
    }
  }
  return all;
}

}  // namespace

// The header fields come from ArchiveView's own reading of the file. The contents mask is followed
// by the names of its set bits, in kSections order.
int RunList(const CommandLine& line, std::ostream& out, std::ostream& err) {
  ArchiveView view(line.archive);
  CNavBackup& backup = view.backup();
  out << "Archive: " << view.path().string() << '\n'
      << "  format \"Ankrum4Backup\" 1.0.0.0, kind " << static_cast<int>(view.kind()) << ", "
      << view.fileSize() << " bytes, directory at offset " << view.directoryOffset() << '\n';
  const int32_t contents = backup.GetContents();
  char bits[8];
  // %02X pads to two digits, so a mask of 5 prints as "0x05".
  std::snprintf(bits, sizeof bits, "0x%02X", static_cast<unsigned>(contents));
  out << "  contents " << bits;
  const char* separator = ": ";
  for (const Section& s : kSections)
    if ((contents & s.bit) != 0) {
      out << separator << s.name;
      separator = ", ";
    }
  out << "\nDirectory:\n";
  PrintList(out, backup, kChartList, line.codePage);
  PrintDatabaseEntry(out, view);
  for (const DirectoryList& list : kLaterLists) PrintList(out, backup, list, line.codePage);

  const bool database = PrintDatabase(out, err, view);
  const bool tracks = PrintTracks(out, err, view, line.codePage);
  // Both sections are printed even when the first fails, and any failure gives status 3. An
  // archive that cannot be opened at all throws from the ArchiveView constructor instead.
  return database && tracks ? kExitSuccess : kExitPartial;
}

}  // namespace a4db
