// a4db gpx: every waypoint, route and track of the archive in one GPX 1.1
// file.
#include "a4db_commands.h"
#include "archive_view.h"
#include "gpx_file.h"
#include "gpx_library.h"
#include "gpx_writer.h"

namespace a4db {

// Writes the database's waypoints and routes first, then each track, all through one writer. A
// database or track that fails is named on err and skipped, so the file still receives the rest.
int RunGpx(const CommandLine& line, std::ostream& out, std::ostream& err) {
  ArchiveView view(line.archive);
  conv::GpxFile file(line.output);
  conv::GpxWriter writer(file, ProgramName());
  int failed = 0;

  if (view.databaseForm() != DatabaseForm::None) {
    try {
      const CWaypointDatabase& db = view.OpenDatabase();
      conv::WriteGpxWaypoints(writer, db, line.codePage);
      conv::WriteGpxRoutes(writer, db, line.codePage);
    } catch (const A4dbError& e) {
      err << "a4db: " << e.what() << '\n';
      ++failed;
    }
  }
  CNavBackup& backup = view.backup();
  for (int32_t i = 0; i < backup.GetTrackCount(); ++i) {
    try {
      conv::WriteGpxTrack(writer, *view.LoadTrack(i), line.codePage);
    } catch (const A4dbError& e) {
      err << "a4db: " << e.what() << " (track \""
          << conv::LibraryTextToUtf8(backup.GetTrack(i)->GetName(), line.codePage) << "\")\n";
      ++failed;
    }
  }
  // Commit comes only after Finish, once every item was attempted. An exception from either goes
  // up to RunCommand, which reports status 1.
  writer.Finish();
  file.Commit();

  const conv::GpxCounts& n = writer.counts();
  out << file.target().string() << ": " << n.waypoints << " waypoints, " << n.routes << " routes ("
      << n.routePoints << " points), " << n.tracks << " tracks (" << n.trackPoints << " points)\n";
  // Refused points count as one more failure, turning an otherwise clean run into status 3.
  if (n.pointsRefused > 0) {
    err << "a4db: " << n.pointsRefused
        << " points lie where no GPX file can hold them (a latitude beyond 90 degrees) and were left out\n";
    ++failed;
  }
  return failed == 0 ? kExitSuccess : kExitPartial;
}

}  // namespace a4db
