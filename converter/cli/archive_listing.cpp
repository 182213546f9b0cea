/*
 * Builds a text listing of a backup archive from what the library reads back. It covers the
 * archive's directory, then the embedded waypoint database, then each track entry. The database is
 * described only when the contents mask says it is present, and it is opened through a throwaway
 * waypoint manager at the stored offset. Track entries are first copied out into the scratch
 * folder because the track reader works on a file path. Each section's lines are sorted as text,
 * so the output does not follow the storage order.
 */
#include "archive_listing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <vector>

#include "code_page.h"
#include "library_status.h"
#include "vmlib/backup.h"
#include "vmlib/tracks.h"
#include "vmlib/waypoints.h"

namespace conv::cli {
namespace {

namespace fs = std::filesystem;

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

std::string Shown(const Str* text) { return CodePageToUtf8(StrText(text)); }

// Formats into a fixed 256-byte buffer; snprintf truncates anything longer, so an overlong line is
// cut short.
std::string Printf(const char* format, auto... values) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// A day count (days since 1899-12-30, UTC) as "yyyy-mm-dd hh:mm:ss".
std::string DayCountText(double days) {
  using namespace std::chrono;
  // Rounds to whole seconds before the calendar arithmetic. For example, 1.25 days becomes 108000
  // seconds and prints as 1899-12-31 06:00:00.
  const auto seconds = static_cast<int64_t>(std::llround(days * 86400.0));
  const sys_seconds at = sys_days(year(1899) / 12 / 30) + std::chrono::seconds(seconds);
  // Flooring, rather than truncating, keeps the time of day non-negative for counts before the
  // epoch, so hh_mm_ss always gets less than a day.
  const sys_days day = floor<std::chrono::days>(at);
  const year_month_day ymd(day);
  const hh_mm_ss time(at - day);
  return Printf("%04d-%02u-%02u %02lld:%02lld:%02lld", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
}

std::string Position(double latitude, double longitude) {
  // Inputs are in radians. The sign picks the hemisphere letter and the magnitude is printed, so a
  // latitude of -0.5 prints as 28.64789° S.
  const double lat = latitude * kDegreesPerRadian, lon = longitude * kDegreesPerRadian;
  return Printf("%9.5f° %c %10.5f° %c", std::fabs(lat), lat < 0 ? 'S' : 'N', std::fabs(lon),
                lon < 0 ? 'W' : 'E');
}

// The file record an entry points at: uint32 name length, the name, then the
// file's bytes (size bytes).
bool ExtractFileRecord(const fs::path& archive, int64_t offset, int64_t size, const fs::path& folder,
                       fs::path& file) {
  std::ifstream in(archive, std::ios::binary);
  uint8_t length[4];
  // A negative offset or size, a failed seek or a short length field each reject the record.
  if (offset < 0 || size < 0 || !in.seekg(offset) || !in.read(reinterpret_cast<char*>(length), 4))
    return false;
  // The length is little-endian, so bytes 05 00 00 00 give n = 5. The top byte is widened before
  // shifting so that bit 31 does not land in a signed int.
  const uint32_t n = length[0] | length[1] << 8 | length[2] << 16 | static_cast<uint32_t>(length[3]) << 24;
  // An empty length or one over 4096 counts as a damaged record, which also bounds the name
  // allocation.
  if (n == 0 || n > 4096) return false;
  std::string name(n, '\0');
  if (!in.read(name.data(), n)) return false;
  // Only the part after the last separator names the file, so no stored name
  // reaches outside the folder.
  name = name.substr(name.find_last_of("/\\:") + 1);
  // With no separator, npos + 1 wraps to 0 and the whole name is kept. A name ending in a
  // separator strips to empty, and "." or ".." would name the folder or its parent, so all three
  // are refused.
  if (name.empty() || name == "." || name == "..") return false;
  std::string bytes(static_cast<size_t>(size), '\0');
  // A record shorter than size fails here, before any file is written.
  if (!in.read(bytes.data(), size)) return false;
  file = folder / name;
  std::ofstream(file, std::ios::binary).write(bytes.data(), size);
  return true;
}

// Returns an empty string when the database cannot be opened, so the caller prints only its offset
// line.
std::string DescribeDatabase(const fs::path& archive, int64_t offset) {
  // A manager to open the embedded database with; its default pictures are
  // never shown here.
  ObjectPtr<CBmp32> icon = Made(Bmp32Create(1, 1, false));
  ObjectPtr<CBmp32> overlay = Made(Bmp32Create(1, 1, false));
  ObjectPtr<CWaypointManager> manager = Made(WaypointManagerCreate(
      icon.get(), overlay.get(), 0, 0.0f, 0.0f, OwnedStr("Tahoma"), 10, 0, 0xff000000, 8, 0, 0xff000000, 5));
  int32_t status = 0;
  CWaypointDatabase* db = manager->OpenDatabase(OwnedStr(archive.string()), offset, &status);
  if (status != 0 || db == nullptr) return {};

  std::string text = "  name \"" + Shown(db->GetName()) + "\"\n";
  std::vector<std::string> lines;
  for (int32_t i = 0; i < db->GetTypeCount(); ++i) {
    const CWaypointType* t = db->GetType(i);
    lines.push_back(Printf("    %-24s icon %dx%d", Shown(t->GetName()).c_str(), t->GetIcon()->GetWidth(),
                           t->GetIcon()->GetHeight()));
  }
  // Each line starts with the padded name, so sorting the lines sorts the entries by name.
  std::sort(lines.begin(), lines.end());
  text += Printf("  %d waypoint types\n", db->GetTypeCount());
  for (const std::string& l : lines) text += l + "\n";

  // Maps each waypoint to a group holding it. When a waypoint is in several groups, the last group
  // listed wins. A waypoint in no group gets an empty string from operator[] in the waypoint loop.
  std::map<const CWaypoint*, std::string> groupOf;
  lines.clear();
  for (int32_t i = 0; i < db->GetGroupCount(); ++i) {
    const CWaypointGroup* g = db->GetGroup(i);
    lines.push_back(Printf("    %-24s %d waypoints", Shown(g->GetName()).c_str(), g->GetWaypointCount()));
    for (int32_t m = 0; m < g->GetWaypointCount(); ++m) groupOf[g->GetWaypoint(m)] = Shown(g->GetName());
  }
  std::sort(lines.begin(), lines.end());
  text += Printf("  %d groups\n", db->GetGroupCount());
  for (const std::string& l : lines) text += l + "\n";

  lines.clear();
  for (int32_t i = 0; i < db->GetWaypointCount(); ++i) {
    const CWaypoint* w = db->GetWaypoint(i);
    lines.push_back(Printf("    %-24s %s  %-12s %s", Shown(w->GetName()).c_str(),
                           Position(w->GetLatitude(), w->GetLongitude()).c_str(),
                           Shown(w->GetType()->GetName()).c_str(), groupOf[w].c_str()));
  }
  std::sort(lines.begin(), lines.end());
  text += Printf("  %d waypoints (WGS 84; type, group)\n", db->GetWaypointCount());
  for (const std::string& l : lines) text += l + "\n";

  lines.clear();
  for (int32_t i = 0; i < db->GetRouteCount(); ++i) {
    const CWaypointRoute* r = db->GetRoute(i);
    std::string points;
    // Point names are appended outside Printf, so a long route is not cut by its buffer.
    for (int32_t p = 0; p < r->GetPointCount(); ++p)
      points += (p == 0 ? "" : ", ") + Shown(r->GetPoint(p)->GetName());
    // The length is divided by 1000 and shown with one decimal, so 12345 prints as 12.3 km.
    lines.push_back(Printf("    %-24s %d points, %.1f km: ", Shown(r->GetName()).c_str(), r->GetPointCount(),
                           r->GetLength() / 1000.0) +
                    points);
  }
  std::sort(lines.begin(), lines.end());
  text += Printf("  %d routes\n", db->GetRouteCount());
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

std::string DescribeTrack(CNavBackupItem& item, const fs::path& archive, const fs::path& scratch) {
  std::string text = "  " + Shown(item.GetName()) + "\n";
  fs::path file;
  if (!ExtractFileRecord(archive, item.GetOffset(), item.GetSize(), scratch, file))
    return text + "    (its file record cannot be read)\n";
  OwnedStr name;
  bool hasTimes = false;
  double first = 0, last = 0, distance = 0;
  int32_t points = 0, status = 0;
  NavTrackGetInfoFromFile(OwnedStr(file.string()), name, &hasTimes, &first, &last, &points, &distance,
                          &status);
  CheckStatus(status);
  // The byte count shown is the archive entry's size; distance is divided by 1000 for km.
  text += Printf("    file %s, %lld bytes: %d points, %.2f km", file.filename().string().c_str(),
                 static_cast<long long>(item.GetSize()), points, distance / 1000.0);
  if (hasTimes) text += ", " + DayCountText(first) + " to " + DayCountText(last) + " UTC";
  return text + "\n";
}

}  // namespace

std::string DescribeArchive(const fs::path& archive, const fs::path& scratch) {
  int32_t status = 0;
  ObjectPtr<CNavBackup> backup(NavBackupCreate(OwnedStr(archive.string()), 0, nullptr, &status));
  CheckStatus(status);
  if (!backup) throw std::bad_alloc();
  std::error_code ec;
  // The error_code overload keeps a failed size query from throwing; the size then prints as 0.
  const auto bytes = fs::file_size(archive, ec);
  std::string text =
      archive.string() + Printf(": %lld bytes, kind %u, contents 0x%02X\n",
                                static_cast<long long>(ec ? 0 : bytes),
                                static_cast<unsigned>(backup->GetKind()), backup->GetContents());
  if ((backup->GetContents() & kBackupDatabase) != 0) {
    text += Printf("Waypoint database at offset %lld, %lld bytes\n",
                   static_cast<long long>(backup->GetDatabaseOffset()),
                   static_cast<long long>(backup->GetDatabaseSize()));
    text += DescribeDatabase(archive, backup->GetDatabaseOffset());
  }
  text += Printf("%d track files\n", backup->GetTrackCount());
  // Every track is extracted into the same scratch folder, so entries with the same stored name
  // overwrite one another there.
  for (int32_t i = 0; i < backup->GetTrackCount(); ++i)
    text += DescribeTrack(*backup->GetTrack(i), archive, scratch);
  return text;
}

}  // namespace conv::cli
