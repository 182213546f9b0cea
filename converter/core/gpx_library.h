// The library's waypoints, routes and tracks as GPX elements. Texts of the
// library's objects are bytes in a Windows code page; they reach the GPX
// file as UTF-8.
#pragma once

#include <string>

#include "gpx_writer.h"
#include "vmlib/tracks.h"
#include "vmlib/waypoints.h"

namespace conv {

// Every waypoint of database, in the database's order: its position, name,
// comment, its type's name as the symbol and the names of its groups
// (joined by "; ") as the type.
void WriteGpxWaypoints(GpxWriter& writer, const CWaypointDatabase& database, int codePage);

// Every route of database with its points, each named as the route shows it
// (the attached waypoint's name, else the point's own).
void WriteGpxRoutes(GpxWriter& writer, const CWaypointDatabase& database, int codePage);

// One track with every point it holds, with times when the track has them.
void WriteGpxTrack(GpxWriter& writer, CNavTrack& track, int codePage);

// A text of the library (bytes in codePage) as UTF-8; empty for null.
std::string LibraryTextToUtf8(const Str* text, int codePage);

// Radians (the library's unit) to degrees (GPX's).
double DegreesFromRadians(double radians);

}  // namespace conv
