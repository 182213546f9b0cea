// The local scene frame (x north, y east, z up around an origin on WGS 84)
// and the headings and straight-line distances taken in it.
#include <cmath>
#include <cstring>

#include "geodesy/projection_internal.h"

using namespace vm::geodesy;

namespace vm::geodesy {

// The rows are the north, east and up unit vectors in global coordinates, and the last row the
// origin, so a scene point p maps to p times these rows plus the origin.
void SceneFrameFromTrig(double sceneToGlobal[4][4], const GeoTrig& trig, const double originGlobal[3]) {
  // The axes in the global frame (whose Y axis points west), the rows of the
  // product Ry(φ0)·Rx(λ0)·(axis swap) for row vectors.
  const double sLat = trig.sinLat, cLat = trig.cosLat, sLon = trig.sinLon, cLon = trig.cosLon;
  double(*m)[4] = sceneToGlobal;
  const double axes[3][3] = {
      {-sLat * cLon, sLat * sLon, cLat},  // north
      {-sLon, -cLon, 0},                  // east
      {cLat * cLon, -cLat * sLon, sLat},  // up
  };
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = axes[i][j];
    m[i][3] = 0;
  }
  m[3][0] = originGlobal[0];
  m[3][1] = originGlobal[1];
  m[3][2] = originGlobal[2];
  m[3][3] = 1;
}

const GeodeticDatum* SceneDatum() {
  Registry* r = TheRegistry();
  return r ? r->GetDatumManager()->Wgs84() : nullptr;
}

const GeodeticEllipsoid* SceneEllipsoid() {
  const GeodeticDatum* d = SceneDatum();
  // When SceneDatum is null the ellipsoid comes from RefEllipsoid with no reference.
  return d != nullptr ? d->ellipsoid : RefEllipsoid(nullptr);
}

}  // namespace vm::geodesy

VMLIB_EXPORT void GeodeticRefInitScene(GeodeticRef* ref, const double origin[3]) {
  const double lat = origin[0], lon = origin[1], h = origin[2];
  // Zeroing first leaves every field not set below at zero; datum is null before initialisation,
  // and RefEllipsoid then supplies the ellipsoid.
  std::memset(static_cast<void*>(ref), 0, sizeof *ref);
  ref->kind = kGeodeticRefScene;
  ref->projection = kProjectionUnknown;
  ref->datum = SceneDatum();
  ref->lat1 = lat;
  ref->lon0 = lon;
  ref->height = h;
  const GeoTrig trig = TrigOf(lat, lon);
  double t[3];
  // The origin's own global point, at height h, becomes the translation row of the frame.
  GeoToGlobalFromTrig(t, trig.sinLat, trig.cosLat, trig.sinLon, trig.cosLon, h, RefEllipsoid(ref));
  SceneFrameFromTrig(ref->sceneToGlobal, trig, t);
  // The inverse is taken once here; every later geographic-to-scene conversion only applies it.
  InvertAffine(ref->globalToScene, ref->sceneToGlobal);
}

VMLIB_EXPORT void GeoWGS84ToScene2(double scene[3], const double geo[2], const GeodeticRef* ref) {
  double g[3];
  GeoToGlobal2(g, geo, RefEllipsoid(ref));
  ApplyMatrix(scene, ref->globalToScene, g);
}

VMLIB_EXPORT void GeoWGS84ToScene3(double scene[3], const double geo[3], const GeodeticRef* ref) {
  double g[3];
  GeoToGlobal3(g, geo, RefEllipsoid(ref));
  ApplyMatrix(scene, ref->globalToScene, g);
}

VMLIB_EXPORT void SceneToGeoWGS84(double geo[3], const double scene[3], const GeodeticRef* ref) {
  double g[3];
  ApplyMatrix(g, ref->sceneToGlobal, scene);
  GlobalToGeo(geo, g, RefEllipsoid(ref));
}

namespace {

// Both points are put at height 0, so for distant points the scene z of the second is negative as
// the surface falls away below the origin's horizon.
void SceneOfSecond(double scene[3], const double from[2], const double to[2]) {
  GeodeticRef ref;
  const double origin[3] = {from[0], from[1], 0};
  GeodeticRefInitScene(&ref, origin);
  GeoWGS84ToScene2(scene, to, &ref);
}

}  // namespace

VMLIB_EXPORT double HeadingAlongLine(const double from[2], const double to[2]) {
  double s[3];
  SceneOfSecond(s, from, to);
  // atan2(east, north) gives radians from north towards east: 0 due north, π/2 due east.
  return std::atan2(s[1], s[0]);
}

VMLIB_EXPORT void DistAndHeadingAlongLine(const double from[2], const double to[2], double* distance,
                                          double* heading) {
  double s[3];
  SceneOfSecond(s, from, to);
  // The straight chord through the earth including the vertical part, not the distance over the
  // surface; a null output pointer is skipped.
  if (distance) *distance = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  if (heading) *heading = std::atan2(s[1], s[0]);
}
