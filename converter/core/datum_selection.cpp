/*
 * Lists the library's built-in datums, turns the old database's datum keys into library datums,
 * and picks the datum a run uses. SourceDatums first looks up a key's trimmed Description among
 * the registry's short names. Failing that, it builds a datum from the row's shift and its
 * ellipsoid's axes. Results are cached by key, and each row index is built on first use.
 * ChooseRunDatum takes an explicit code when one is given, and otherwise the database's GPS datum,
 * but only when that datum is one of the built-in entries.
 */
#include "datum_selection.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <variant>

#include "texts.h"

namespace conv {
namespace {

bool SameCodeIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Leading and trailing blanks and control characters go, as the old
// program's descriptions often carry padding.
std::string_view TrimBlanksAndControls(std::string_view s) {
  // Every byte up to 0x20 counts as blank: space, tab, CR, LF and NUL. The cast keeps bytes above
  // 127 from counting.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The shortest text that reads back as the same double ("6378388").
std::string Decimal(double value) {
  char buffer[64];
  // std::to_chars without a format gives the shortest text that reads back exactly, well within 64
  // characters.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::vector<DatumEntry> BuiltInDatumList() {
  int32_t count = 0;
  // The first call, with no array, only asks for the count. A count of zero or less, or a failing
  // second call, gives an empty list.
  GeodeticDatumGetList(&count, nullptr);
  if (count <= 0) return {};
  std::vector<const GeodeticDatum*> records(static_cast<size_t>(count));
  if (!GeodeticDatumGetList(&count, records.data())) return {};
  std::vector<DatumEntry> list;
  list.reserve(records.size());
  for (const GeodeticDatum* d : records) {
    DatumEntry entry;
    entry.code = d->code ? d->code : "";
    // A datum named "N" with code "C" is shown as "N (C)"; a missing name or code becomes empty.
    entry.text = std::string(d->name ? d->name : "") + " (" + entry.code + ")";
    entry.datum = d;
    list.push_back(std::move(entry));
  }
  return list;
}

int FindDatumEntry(const std::vector<DatumEntry>& list, const GeodeticDatum* datum) {
  // Entries match by pointer, so a datum built by DefinedDatum is never found; null gives -1.
  if (datum == nullptr) return -1;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].datum == datum) return static_cast<int>(i);
  }
  return -1;
}

int FindDatumEntryByCode(const std::vector<DatumEntry>& list, std::string_view code) {
  for (size_t i = 0; i < list.size(); ++i) {
    // The first entry whose code matches, ignoring case, wins.
    if (SameCodeIgnoringCase(list[i].code, code)) return static_cast<int>(i);
  }
  return -1;
}

SourceDatums::SourceDatums(const SourceDatabase& database, const GeodesyGlobals& geodesy)
    : database_(database), geodesy_(geodesy) {}

const SourceTable& SourceDatums::Table(std::string_view name) const {
  const SourceTable* table = database_.FindTable(name);
  if (table == nullptr) throw DatumError(Text(TextId::TableNotOpened, {name}));
  return *table;
}

const GeodeticDatum* SourceDatums::DatumOfKey(int32_t key, const GeodeticDatum* chosen,
                                              std::string_view waypoint) {
  // Key 0 stands for the chosen datum and is never cached; without a chosen datum it fails, naming
  // the waypoint.
  if (key == 0) {
    if (chosen == nullptr) throw DatumNotChosenError(Text(TextId::DatumNotChosen, {waypoint}));
    return chosen;
  }
  // Cached results, including those built by DefinedDatum, are returned without reading a row, so
  // each key is built at most once.
  if (auto it = resolved_.find(key); it != resolved_.end()) return it->second;

  const SourceTable& datums = Table("Datums");
  // The index over the Datum column is built on the first nonzero key and reused afterwards.
  if (!datumRows_) datumRows_.emplace(datums, "Datum");
  const std::optional<size_t> row = datumRows_->Find(key);
  if (!row) throw DatumError(Text(TextId::DatumKeyMissing, {std::to_string(key)}));

  const std::string description = datums.ReadText(*row, "Description");
  const std::string name(TrimBlanksAndControls(description));
  int32_t status = 0;
  const GeodeticDatum* datum = geodesy_.registry->GetShortNameLookup()->Find(name.c_str(), &status);
  // A lookup that fails, whether by status or by a null result, falls back to the row's own
  // numbers.
  if (status != 0 || datum == nullptr) datum = DefinedDatum(key, *row);
  resolved_.emplace(key, datum);
  return datum;
}

const GeodeticDatum* SourceDatums::DefinedDatum(int32_t key, size_t row) {
  const SourceRow datum(Table("Datums"), row, "Datum");
  // Only the three shifts are taken; the datum is created with zero rotations and a scale of 1.0.
  const double shift[3] = {datum.Float("x"), datum.Float("y"), datum.Float("z")};
  const int32_t ellipse = datum.Integer("Ellipse");

  const SourceTable& ellipsoids = Table("Ellipsoids");
  if (!ellipsoidRows_) ellipsoidRows_.emplace(ellipsoids, "Ellipse");
  const std::optional<size_t> found = ellipsoidRows_->Find(ellipse);
  if (!found)
    throw DatumError(Text(TextId::EllipsoidKeyMissing, {std::to_string(ellipse), std::to_string(key)}));
  const SourceRow axes(ellipsoids, *found, "Ellipse");
  const double a = axes.Float("Majoraxis");
  const double b = axes.Float("Minoraxis");
  // Axes that are not positive, or a minor axis longer than the major one,
  // would give a flattening that turns every position into NaN.
  if (!(std::isfinite(a) && std::isfinite(b) && a > 0 && b > 0 && b <= a))
    throw DatumError(Text(TextId::EllipsoidInvalid, {std::to_string(ellipse), Decimal(a), Decimal(b)}));
  // Equal axes describe a sphere: no flattening, so an infinite inverse.
  const double invF = a == b ? std::numeric_limits<double>::infinity() : a / (a - b);

  const GeodeticEllipsoid* ellipsoid = GeodeticEllipsoidCreateByDef(a, invF);
  // A null ellipsoid skips creating the datum and ends in GetDatumFailed.
  const GeodeticDatum* defined =
      ellipsoid ? GeodeticDatumCreateByDef(ellipsoid, shift[0], shift[1], shift[2], 0.0, 0.0, 0.0, 1.0)
                : nullptr;
  if (defined == nullptr) throw DatumError(Text(TextId::GetDatumFailed));
  return defined;
}

std::optional<int32_t> SourceDatums::GpsDatumKey() const {
  const SourceTable& system = Table("System");
  // A missing column throws SourceValueError, while a missing System table throws DatumError from
  // Table. An empty table or a null value gives no key.
  if (!system.HasColumn("GPS datum"))
    throw SourceValueError(Text(TextId::SourceNoColumn, {system.name(), "GPS datum"}));
  if (system.rowCount() == 0 || system.IsNull(0, "GPS datum")) return std::nullopt;
  return system.ReadInteger(0, "GPS datum");
}

const GeodeticDatum* SourceDatums::GpsDatum(const GeodeticDatum* chosen) {
  const std::optional<int32_t> key = GpsDatumKey();
  if (!key) return nullptr;
  // Key 0 returns chosen as it is, which is null when ChooseRunDatum asks.
  if (*key == 0) return chosen;
  return DatumOfKey(*key, chosen);
}

DatumChoice ChooseRunDatum(const std::optional<std::string>& code, SourceDatums& datums,
                           const std::vector<DatumEntry>& list) {
  DatumChoice choice;
  // With a code, the database is not consulted; an unknown code leaves the datum null and sets the
  // message.
  if (code) {
    const int entry = FindDatumEntryByCode(list, *code);
    if (entry >= 0) {
      choice.datum = list[static_cast<size_t>(entry)].datum;
    } else {
      choice.message = Text(TextId::CliUnknownDatum, {*code});
    }
    return choice;
  }
  std::string reason;
  try {
    const GeodeticDatum* gps = datums.GpsDatum(nullptr);
    // A null GPS datum, or one built from the database's numbers, matches no entry and so asks the
    // user for a datum.
    if (FindDatumEntry(list, gps) >= 0) {
      choice.datum = gps;
      return choice;
    }
  } catch (const DatumError& e) {
    reason = std::string(e.what()) + "\n";
  } catch (const SourceValueError& e) {
    reason = std::string(e.what()) + "\n";
  }
  // When reading the GPS datum failed, its message comes first, on a line of its own.
  choice.message = reason + Text(TextId::CliDatumNeeded);
  return choice;
}

void TransformToWgs84(const GeodesyGlobals& geodesy, const GeodeticDatum* source, double position[3]) {
  // position is both read and overwritten, going from the source datum to WGS 84.
  GeodeticDatumTransform3(position, geodesy.wgs84, position, source);
}

}  // namespace conv
