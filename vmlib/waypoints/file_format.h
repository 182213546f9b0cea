// The waypoint database file. All integers little-endian, floats IEEE 754,
// GUIDs 16 bytes as in memory, time stamps uint32 seconds since 2000-01-01,
// string8 = uint8 length + bytes, string32 = int32 length + bytes. Offsets
// count from the database's first byte, which may lie anywhere in a file.
//
//   OFFSET SIZE  FIELD
//   0      12    magic "VelmoraWptDB"
//   12     4     format version 0x02000000 (2.0.0.0) or 0x01000000 (1.0.0.0)
//   16     8     reserved, zero
//   24     16    database GUID
//   40     4     database version
//   44     4     time stamp of the save or export
//   48     4     waypoint count, int32, 0..0xFFFFFF
//   52     2     type count
//   54     2     group count
//   56     2     route count
//   58     1     flags: 1 exportable, 2 read-only, 4 export mark
//   59     1+n   name, string8
//   then the type, waypoint, group and route records, nothing after them.
//
// Type record (40 + variable): GUID, created, modified, hotspot x and y
// (float), icon width and height, overlay width and height, name and subname
// font size (uint8 each), flags A (bits 0-2 name style, 3-5 subname style,
// 6 name colour present, 7 subname colour present), flags B (bit 0 type
// flag); icon and overlay pixels (4 bytes each, B G R A, top row first); the
// name (string8); the present colours (uint32).
//
// Waypoint record (42 + variable): GUID, created, modified, latitude and
// longitude (double, radians), flags A, flags B (kWpt... below); the name
// (string8) and the present optional fields in the order of the flags table.
//
// Group record (28 + variable): GUID, created, modified, int32 member count;
// the name (string8); the members' GUIDs.
//
// Route record (26 + variable): GUID, created, modified, uint16 point count;
// the name (string8); per point latitude, longitude (double), radius (float),
// flags (1 height present, 2 waypoint reference present), own name
// (string8), height (double), waypoint GUID.
//
// Version 1.0.0.0 (read only) has no header: four sections (types, waypoints,
// groups, routes) of an int32 count and records that start with 0xAA.
#pragma once

#include <cstdint>

namespace vm {

constexpr char kWaypointFileMagic[] = "VelmoraWptDB";
constexpr int32_t kWaypointFileMagicSize = 12;
constexpr uint32_t kWaypointFileVersion2 = 0x02000000;
constexpr uint32_t kWaypointFileVersion1 = 0x01000000;

// Sizes of the fixed parts, the least bytes a record of each kind takes.
constexpr int32_t kDatabaseHeaderSize = 43;
constexpr int32_t kTypeFixedSize = 40;
constexpr int32_t kWaypointFixedSize = 42;
constexpr int32_t kGroupFixedSize = 28;
constexpr int32_t kRouteFixedSize = 26;
constexpr int32_t kRoutePointFixedSize = 21;

// The largest counts the file holds: 16-bit counts of types, groups, routes
// and route points, a 24-bit waypoint and member count, 8-bit link count.
constexpr int32_t kMaxFileObjects = 0xFFFF;
constexpr int32_t kMaxFileWaypoints = 0xFFFFFF;
constexpr int32_t kMaxFileLinks = 255;

// Database flags.
constexpr uint8_t kFileFlagExportable = 0x1;
constexpr uint8_t kFileFlagReadOnly = 0x2;
constexpr uint8_t kFileFlagExportMark = 0x4;
constexpr uint8_t kFileFlagsKnown = 0x7;

// Type record flags A.
constexpr uint8_t kTypeNameColourPresent = 0x40;
constexpr uint8_t kTypeSubnameColourPresent = 0x80;

// Waypoint record flags A.
constexpr uint8_t kWptHeight = 0x01;
constexpr uint8_t kWptSubname = 0x02;
constexpr uint8_t kWptValue1 = 0x04;
constexpr uint8_t kWptProximity = 0x08;
constexpr uint8_t kWptComment = 0x10;
constexpr uint8_t kWptType = 0x20;
constexpr uint8_t kWptLinks = 0x40;
constexpr uint8_t kWptLinkA = 0x80;
// Waypoint record flags B.
constexpr uint8_t kWptLinkB = 0x01;
constexpr uint8_t kWptLabelPosition = 0x02;
constexpr uint8_t kWptValue2 = 0x04;
constexpr uint8_t kWptValue3 = 0x08;
// The label position a record leaves out.
constexpr int32_t kFileDefaultLabelPosition = 5;
// A marked link that is not among the waypoint's links.
constexpr uint8_t kNoLinkIndex = 255;

// Route point flags.
constexpr uint8_t kPointHeight = 0x01;
constexpr uint8_t kPointWaypoint = 0x02;

// Version 1.0.0.0.
constexpr uint8_t kOldRecordMarker = 0xAA;
constexpr int32_t kOldWaypointDeleted = 0x1;

// A colour the type record leaves out reads as opaque black.
constexpr uint32_t kAbsentColour = 0xFF000000u;

// Status codes of the file.
constexpr int32_t kStatusOutOfMemory = 0x6;
constexpr int32_t kStatusShortRead = 0x10009;
constexpr int32_t kStatusFormat = 0x1001F;
constexpr int32_t kStatusBadMagic = 0x10020;
constexpr int32_t kStatusUnknownVersion = 0x10021;
constexpr int32_t kStatusNewerVersion = 0x10022;
constexpr int32_t kStatusNotExportable = 0xA0001;
constexpr int32_t kStatusTooManyGroups = 0xA000A;
constexpr int32_t kStatusTooManyRoutes = 0xA000C;
constexpr int32_t kStatusTooManyTypes = 0xA000E;
constexpr int32_t kStatusTooManyWaypoints = 0xA000F;
constexpr int32_t kStatusIconTooLarge = 0xA0015;
constexpr int32_t kStatusFontTooSmall = 0xA001E;

// The stream buffer of database files.
constexpr int32_t kDatabaseFileBuffer = 0x8000;

}  // namespace vm
