// The track and its logging state.
#pragma once

#include <string>

#include "geodesy/geodesy_internal.h"
#include "vmlib/geodesy.h"
#include "vmlib/tracks.h"

namespace vm {

class CNavTrackImpl;

// A logged position and the forms the deviation test and the distances take
// it in: the sines and cosines of its latitude and longitude, its global point
// (height 0) and its great-circle unit vector, each with the bits the public
// geodesy functions give. Computed once per fix instead of once per use.
struct LoggedPosition {
  void Set(int32_t latitude, int32_t longitude, const GeodeticEllipsoid* ellipsoid);
  bool Holds(const TrackPoint& p) const { return set && p.latitude == latitude && p.longitude == longitude; }

  bool set = false;
  int32_t latitude = 0;  // track units
  int32_t longitude = 0;
  // Left uninitialised until Set: zeroing them for every fix costs more than
  // the rest of the copy.
  geodesy::GeoTrig trig;
  double global[3];  // metres, on the ellipsoid given to Set
  double unit[3];
};

// Logging state of a track: the fixed point (the second-to-last point) and
// the motion from it to the tentative last point.
class CNavTrackLogger {
public:
  CNavTrackLogger(CNavTrackImpl* owner, int32_t writeThroughFlag)
      : track(owner), writeThrough(writeThroughFlag) {}

  int32_t lastRecordSize = 0;  // bytes of the last record in the file
  // The scene reference anchored at the fixed point: of its fields logging
  // needs only the north and east columns of its globalToScene matrix.
  double sceneFromGlobal[4][2]{};
  float course = 0;           // radians, fixed point to last point
  int32_t fixedDistance = 0;  // decimetres
  int32_t fixedLatitude = 0;
  int32_t fixedLongitude = 0;
  float speed = 0;  // m/s, fixed point to last point
  double fixedTime = 0;
  CNavTrackImpl* track;
  int32_t writeThrough;

  // Kept beside the fields above so that no fix recomputes them: the cosine
  // and sine of course (single precision, as the deviation test takes them),
  // and the fixed and the last point's position forms.
  float courseCos = 1;
  float courseSin = 0;
  LoggedPosition fixedAt;
  LoggedPosition lastAt;
};

}  // namespace vm
