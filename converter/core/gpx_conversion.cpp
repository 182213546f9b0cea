/*
 * Passes a conversion's waypoints, routes and tracks to a GpxWriter that writes into a GpxFile,
 * converting names from the code page to UTF-8. A track's element is opened only at its first
 * point, so BeginTrack just stores the name. Commit closes any open track, finishes the document
 * and renames the file into place.
 */
#include "gpx_conversion.h"

#include "code_page.h"
#include "gpx_library.h"

namespace conv {

GpxConversionSink::GpxConversionSink(const std::filesystem::path& file, std::string_view creator,
                                     int codePage)
    : file_(file), writer_(file_, creator), codePage_(codePage) {}

void GpxConversionSink::WaypointsAndRoutes(const CWaypointDatabase& database) {
  WriteGpxWaypoints(writer_, database, codePage_);
  WriteGpxRoutes(writer_, database, codePage_);
}

void GpxConversionSink::BeginTrack(std::string_view name) {
  pendingName_ = CodePageToUtf8(name, codePage_);
  // Clearing the flag means a track that gets no points writes nothing, and EndTrack then has
  // nothing to close.
  trackOpen_ = false;
}

void GpxConversionSink::TrackPoint(double time, double latitude, double longitude) {
  if (!trackOpen_) {
    writer_.BeginTrack(pendingName_);
    trackOpen_ = true;
  }
  writer_.TrackPoint(DegreesFromRadians(latitude), DegreesFromRadians(longitude), time);
}

void GpxConversionSink::EndTrack() {
  if (trackOpen_) writer_.EndTrack();
  trackOpen_ = false;
}

void GpxConversionSink::Commit() {
  EndTrack();
  writer_.Finish();
  file_.Commit();
}

}  // namespace conv
