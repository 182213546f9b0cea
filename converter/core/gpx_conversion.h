// The GPX file of a conversion: the run's waypoints and routes as the
// archive holds them, and its tracks at the full resolution of the old
// database. Written beside the target under a temporary name; the file takes
// its name only at Commit.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "conversion_sink.h"
#include "gpx_file.h"
#include "gpx_writer.h"

namespace conv {

class GpxConversionSink final : public ConversionSink {
public:
  // Creates the temporary file; throws GpxFileError. Texts are read in
  // codePage.
  GpxConversionSink(const std::filesystem::path& file, std::string_view creator, int codePage);

  void WaypointsAndRoutes(const CWaypointDatabase& database) override;
  // A track without points is left out of the file.
  void BeginTrack(std::string_view name) override;
  void TrackPoint(double time, double latitude, double longitude) override;
  void EndTrack() override;

  // Ends the document and puts the file in place; throws GpxFileError.
  void Commit();
  const GpxCounts& counts() const { return writer_.counts(); }
  const std::filesystem::path& file() const { return file_.target(); }

private:
  GpxFile file_;
  GpxWriter writer_;
  int codePage_;
  std::string pendingName_;
  bool trackOpen_ = false;
};

}  // namespace conv
