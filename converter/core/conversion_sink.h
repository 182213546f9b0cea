// What a run hands on beside the archive, as it converts: the database once
// its waypoints and routes are built, then every track with every source
// point the run keeps, in WGS 84 and before the logging track thins them.
// An exception a sink throws ends the run as the run's own failures do.
#pragma once

#include <string_view>

class CWaypointDatabase;

namespace conv {

class ConversionSink {
public:
  virtual ~ConversionSink() = default;
  // Once per run, after the routes step (also when a step stopped), before
  // any track.
  virtual void WaypointsAndRoutes(const CWaypointDatabase& database) = 0;
  // name: the track's name as the archive keeps it (bytes in the run's code
  // page).
  virtual void BeginTrack(std::string_view name) = 0;
  // time: day count (UTC); latitude, longitude: WGS 84 radians.
  virtual void TrackPoint(double time, double latitude, double longitude) = 0;
  virtual void EndTrack() = 0;
};

}  // namespace conv
