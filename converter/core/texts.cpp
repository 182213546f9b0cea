/*
 * Holds every user-facing text of the converter in one table: one row per TextId, in the enum's
 * order, with the English text first and the Dutch text second. A compile-time check proves that
 * the table and the enum agree, so TextOf can index the table directly by the id's number.
 * ResolveText picks the entry for a language and falls back to English when the language is out of
 * range or its entry is empty. Format substitutes the string arguments into the %s places in
 * order, and Text and TextIn combine the lookup, the language choice and the formatting. Nothing
 * here changes after compile time, so lookups share no mutable state.
 */
#include "texts.h"

#include <cstddef>
#include <iterator>

namespace conv {
namespace {

// The id is stored only so that the compile-time check can verify the order; at run time a row is
// found by its position alone.
struct TextRow {
  TextId id;
  // A row that gives one string, such as the language names or NoHighResTimer, leaves Dutch empty,
  // and ResolveText then shows the English text.
  ConverterText text;  // English, Dutch; the other languages stay empty
};

// clang-format off
constexpr TextRow kTexts[] = {
    {TextId::Browse, {"Browse...", "Bladeren..."}},
    {TextId::SelectTargetTitle, {"Select target location", "Selecteer doellocatie"}},
    {TextId::Close, {"Close", "Sluiten"}},
    {TextId::Convert, {"Convert", "Converteren"}},
    {TextId::Next, {"Next", "Volgende"}},
    {TextId::Previous, {"Previous", "Vorige"}},
    {TextId::ConvertTracks, {"Convert tracks", "Trajecten overnemen"}},
    {TextId::ConnectFailed,
     {"Could not connect to the Ankrum Pro 3 database given by you\r\n"
      "Check the file path and be sure the given file is a Ankrum Pro 3 database.",
      "Er kon geen verbinding worden gemaakt met de door u opgegeven Ankrum Pro 3 database.\r\n"
      "Controleer het pad en verzeker u er van dat het opgegeven bestand een Ankrum 3 database is."}},
    {TextId::Converted,
     {"The database has been converted successfully and save to:\r\n\r\n%s",
      "De database is succesvol geconverteerd en opgeslagen in:\r\n\r\n%s"}},
    {TextId::NoDatabaseSelected,
     {"No Ankrum Pro 3 database selected.\r\n\r\nSelect a Ankrum Pro 3 database and try again.",
      "Geen Ankrum Pro 3 database geselecteerd.\r\n\r\nSelecteer een Ankrum Pro 3 database en probeer opnieuw."}},
    {TextId::NoDatumSpecified,
     {"No geodetic datum specified.\r\n\r\n"
      "If you want to convert tracks, you also need to specify a geodetic datum.",
      "Geen geodetische datum gespecificeerd.\r\n\r\n"
      "Als u tracks wilt overnemen dient u ook een daarvoor te gebruiken geodetische datum op te geven."}},
    {TextId::NoTargetFolder,
     {"No target folder specified.\r\n\r\nPlease specify an existing folder as target location.",
      "Geen doellocatie opgegeven.\r\n\r\nGeef een geldige map als doellocatie op."}},
    {TextId::RouteWaypointMissing,
     {"Waypoint: %s, part of route: %s could not be found.\r\n"
      "Check the route in Ankrum 3 and solve the problem there.",
      "Waypoint: %s, onderdeel van route: %s kon niet gevonden worden.\r\n"
      "Controleer de route in Ankrum 3 en los het probleem daar op."}},
    {TextId::TableNotOpened,
     {"The table %s in the given Ankrum 3 database could not be opened.\r\n"
      "Be sure that the given database is a Ankrum 3 database.",
      "De tabel %s in de opgegeven Ankrum 3 database kon niet geopend worden.\r\n"
      "Verzeker u ervan dat de opgegeven database een Ankrum 3 database is."}},
    {TextId::LabelDatum, {"Datum:", "Datum:"}},
    {TextId::Step2Text,
     {"Specify which geodetic datum should be used for these tracks.",
      "Geef aan welke geodetische datum voor deze trajecten moet worden gebruikt."}},
    {TextId::Total, {"Total:", "Totaal:"}},
    {TextId::Step1Database, {"Ankrum 3 database", "Ankrum 3 database"}},
    {TextId::OpenDialogTitle, {"Select a Ankrum Pro 3 database.", "Selecteer een Ankrum Pro 3 database."}},
    {TextId::PartRoutes, {"Routes...", "Routes..."}},
    {TextId::PartTracks, {"Tracks...", "Trajecten..."}},
    {TextId::PartWaypoints, {"Waypoints...", "Waypoints..."}},
    {TextId::PartWaypointTypes, {"Waypoint types...", "Waypoint types..."}},
    {TextId::Page1Description,
     {"Select the Ankrum 3 database from which you want to convert waypoints, routes and tracks.",
      "Selecteer de Ankrum 3 database waar vanuit u waypoints, routes en trajecten wilt overnemen."}},
    {TextId::Page1Header, {"Database selection", "Database selectie"}},
    {TextId::Page2Description,
     {"Specify if you also want to convert tracks.", "Geef aan of u ook trajecten wil overnemen."}},
    {TextId::Page2Header, {"Tracks", "Trajecten"}},
    {TextId::Page3Description,
     {"Specify the folder to where the items will be converted.",
      "Kies de map waar u de overgenomen items wilt opslaan."}},
    {TextId::Page3Header, {"Target location", "Doellocatie"}},
    {TextId::Page4Description,
     {"Please wait while the database is being converted.",
      "Wachten a.u.b. terwijl de database wordt geconverteerd."}},
    {TextId::Page4Header, {"Converting", "Converteren"}},

    {TextId::LanguageDutch, {"Nederlands"}},
    {TextId::LanguageEnglish, {"English"}},
    {TextId::NoHighResTimer, {"High resolution timer not available."}},
    {TextId::GetDatumFailed, {"GetDatum: Error getting geodetic datum."}},

    {TextId::DatumNotChosen,
     {"Waypoint: %s uses the geodetic datum chosen for the conversion, but no datum has been chosen.\r\n"
      "Choose a geodetic datum and try again.",
      "Waypoint: %s gebruikt de voor de conversie gekozen geodetische datum, maar er is geen datum gekozen.\r\n"
      "Kies een geodetische datum en probeer opnieuw."}},
    {TextId::DatumKeyMissing,
     {"The table Datums in the given Ankrum 3 database has no datum with key %s.",
      "De tabel Datums in de opgegeven Ankrum 3 database bevat geen datum met sleutel %s."}},
    {TextId::EllipsoidKeyMissing,
     {"The table Ellipsoids in the given Ankrum 3 database has no ellipsoid with key %s (used by datum %s).",
      "De tabel Ellipsoids in de opgegeven Ankrum 3 database bevat geen ellipsoïde met sleutel %s "
      "(gebruikt door datum %s)."}},
    {TextId::EllipsoidInvalid,
     {"The ellipsoid with key %s in the given Ankrum 3 database has unusable axes "
      "(major axis %s m, minor axis %s m).",
      "De ellipsoïde met sleutel %s in de opgegeven Ankrum 3 database heeft onbruikbare assen "
      "(halve lange as %s m, halve korte as %s m)."}},
    {TextId::SourceValueAt, {"Table %s, column %s, row %s: %s", "Tabel %s, kolom %s, rij %s: %s"}},
    {TextId::SourceNoColumn, {"Table %s has no column %s", "Tabel %s heeft geen kolom %s"}},
    {TextId::SourceNullNumber, {"Null cannot be read as a number", "Null kan niet als getal worden gelezen"}},
    {TextId::SourceTextNotNumber, {"the text \"%s\" is not a number", "de tekst \"%s\" is geen getal"}},
    {TextId::SourceOutOfRange,
     {"%s is outside the integer range", "%s valt buiten het bereik van de gehele getallen"}},
    {TextId::SourceTextNotDate,
     {"a text cannot be read as a date", "een tekst kan niet als datum worden gelezen"}},
    {TextId::DatabaseMissing,
     {"The database file \"%s\" does not exist.", "Het databasebestand \"%s\" bestaat niet."}},
    {TextId::DatabaseIsFolder,
     {"\"%s\" is a folder, not a database file.", "\"%s\" is een map, geen databasebestand."}},
    {TextId::DatabaseDamaged,
     {"The database file \"%s\" is damaged or is not an Access database.",
      "Het databasebestand \"%s\" is beschadigd of is geen Access-database."}},
    {TextId::ReaderMissing,
     {"The database reader ankrum3-mdbread is missing; reinstall the converter.",
      "Het leesprogramma ankrum3-mdbread ontbreekt; installeer de converter opnieuw."}},
    {TextId::ArchiveNotWritten,
     {"The archive %s cannot be written: %s", "Het archief %s kan niet worden geschreven: %s"}},
    {TextId::TrackFileNotWritten,
     {"The track file %s cannot be written: %s", "Het trajectbestand %s kan niet worden geschreven: %s"}},
    {TextId::TracksFolderNotMade,
     {"No folder for the track files can be made in the temporary folder %s. "
      "Set TMPDIR to a folder you can write to.",
      "In de tijdelijke map %s kan geen map voor de trajectbestanden worden gemaakt. "
      "Stel TMPDIR in op een map waarin u kunt schrijven."}},

    {TextId::CliUsage,
     {"Usage: ankrum3-convert [options] DATABASE.mdb\n"
      "Converts the waypoints, routes and tracks of an Ankrum Pro 3 database into the backup archive "
      "Ankrum3.a4db.\n"
      "\n"
      "Options:\n"
      "  -o, --target DIR      folder of the archive (default: the current folder)\n"
      "      --no-tracks       leave the tracks out\n"
      "      --datum CODE      datum of the track points and of waypoints without a datum of their own\n"
      "                        (default: the database's GPS datum)\n"
      "      --gpx FILE        also write every waypoint, route and track as GPX 1.1, the tracks\n"
      "                        with every point of the database (before thinning)\n"
      "      --list-datums     list the datum codes and stop\n"
      "      --language en|nl  language of the messages (default: from the locale)\n"
      "      --codepage N      code page of the texts in the archive (default: 1252)\n"
      "      --quiet           no progress, only errors\n"
      "      --version         show the version and stop\n"
      "      --help            show this help and stop\n"
      "\n"
      "Exit status: 0 converted; 1 a step stopped, or the GPX file could not be written (the archive\n"
      "holds what was built); 2 wrong command line; 3 conversion failed (nothing written).\n",
      "Gebruik: ankrum3-convert [opties] DATABASE.mdb\n"
      "Zet de waypoints, routes en trajecten van een Ankrum Pro 3 database om in het backup-archief "
      "Ankrum3.a4db.\n"
      "\n"
      "Opties:\n"
      "  -o, --target MAP      map van het archief (standaard: de huidige map)\n"
      "      --no-tracks       trajecten niet overnemen\n"
      "      --datum CODE      datum van de trajectpunten en van waypoints zonder eigen datum\n"
      "                        (standaard: de GPS-datum van de database)\n"
      "      --gpx BESTAND     ook alle waypoints, routes en trajecten als GPX 1.1 schrijven, de\n"
      "                        trajecten met elk punt van de database (voor het uitdunnen)\n"
      "      --list-datums     de datumcodes tonen en stoppen\n"
      "      --language en|nl  taal van de meldingen (standaard: volgens de locale)\n"
      "      --codepage N      codetabel van de teksten in het archief (standaard: 1252)\n"
      "      --quiet           geen voortgang, alleen fouten\n"
      "      --version         de versie tonen en stoppen\n"
      "      --help            deze hulp tonen en stoppen\n"
      "\n"
      "Afsluitcode: 0 geconverteerd; 1 een stap is gestopt, of het GPX-bestand kon niet worden\n"
      "geschreven (het archief bevat wat gemaakt is); 2 onjuiste opdrachtregel; 3 conversie\n"
      "mislukt (niets geschreven).\n"}},
    {TextId::CliUnknownOption, {"Unknown option: %s", "Onbekende optie: %s"}},
    {TextId::CliMissingValue, {"The option %s needs a value.", "De optie %s heeft een waarde nodig."}},
    {TextId::CliNoDatabase, {"No database given.", "Geen database opgegeven."}},
    {TextId::CliTooManyDatabases,
     {"Only one database can be converted at a time; %s is one too many.",
      "Er kan maar een database tegelijk worden geconverteerd; %s is er een te veel."}},
    {TextId::CliBadLanguage,
     {"Unknown language: %s (use en or nl).", "Onbekende taal: %s (gebruik en of nl)."}},
    {TextId::CliBadCodePage,
     {"Unsupported code page: %s (use 1250 to 1258, 874, 437 or 850).",
      "Niet ondersteunde codetabel: %s (gebruik 1250 tot 1258, 874, 437 of 850)."}},
    {TextId::CliTryHelp,
     {"Try 'ankrum3-convert --help' for more information.",
      "Probeer 'ankrum3-convert --help' voor meer informatie."}},
    {TextId::CliUnknownDatum,
     {"Unknown datum code: %s. 'ankrum3-convert --list-datums' lists the codes.",
      "Onbekende datumcode: %s. 'ankrum3-convert --list-datums' toont de codes."}},
    {TextId::CliDatumNeeded,
     {"The database's GPS datum is not one of the built-in datums. Choose the datum with --datum CODE; "
      "'ankrum3-convert --list-datums' lists the codes.",
      "De GPS-datum van de database is geen van de ingebouwde datums. Kies de datum met --datum CODE; "
      "'ankrum3-convert --list-datums' toont de codes."}},
    {TextId::CliNoTargetFolder,
     {"The target folder %s does not exist.", "De doelmap %s bestaat niet."}},
    {TextId::CliReportRead, {"Read from %s:", "Gelezen uit %s:"}},
    {TextId::CliReportWritten, {"Written to %s:", "Geschreven naar %s:"}},
    {TextId::CliCountTypes, {"waypoint types", "waypointtypes"}},
    {TextId::CliCountWaypoints, {"waypoints", "waypoints"}},
    {TextId::CliCountGroups, {"groups", "groepen"}},
    {TextId::CliCountRoutes, {"routes", "routes"}},
    {TextId::CliCountRoutePoints, {"route points", "routepunten"}},
    {TextId::CliCountTracks, {"tracks", "trajecten"}},
    {TextId::CliCountTrackPoints, {"track points", "trajectpunten"}},
    {TextId::CliCountSkipped,
     {"track points skipped (no date, or a latitude or longitude of 0)",
      "overgeslagen trajectpunten (geen datum, of een breedte of lengte van 0)"}},
    {TextId::CliCountTrackFiles, {"track files", "trajectbestanden"}},
    {TextId::CliCountKept, {"track points kept after thinning", "trajectpunten behouden na uitdunnen"}},
    {TextId::CliWarning, {"Warning: %s", "Waarschuwing: %s"}},
    {TextId::CliStepStopped,
     {"The conversion stopped early; %s holds what was converted before the stop.",
      "De conversie is voortijdig gestopt; %s bevat wat daarvoor geconverteerd was."}},
    {TextId::CliFailed,
     {"The conversion failed: %s\nNothing was written.", "De conversie is mislukt: %s\nEr is niets geschreven."}},
    {TextId::CliGpxFailed,
     {"The GPX file could not be written: %s", "Het GPX-bestand kon niet worden geschreven: %s"}},
    {TextId::CliGpxPointsRefused,
     {"%s points lie where GPX cannot hold them (a latitude beyond 90\u00B0) and are not in the GPX file.",
      "%s punten liggen waar GPX ze niet kan bevatten (een breedte voorbij 90\u00B0) en staan niet in het "
      "GPX-bestand."}},
};
// clang-format on

constexpr bool TableMatchesIds() {
  // The count must equal TextId::Count. An enum value added without a row, or a row added without
  // a value, fails the build.
  if (std::size(kTexts) != static_cast<size_t>(TextId::Count)) return false;
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    // Position i must hold id i because TextOf indexes by the id's number. Every row needs an
    // English text because English is the fallback for every language.
    if (kTexts[i].id != static_cast<TextId>(i) || kTexts[i].text[0].empty()) return false;
  }
  return true;
}
// The check is evaluated by the compiler, so a mismatch stops the build instead of showing the
// wrong text at run time.
static_assert(TableMatchesIds(), "one row per TextId, in order, each with an English text");

}  // namespace

// The id's number is the row index. TextId::Count, or an integer cast to a TextId past the table,
// throws std::out_of_range instead of reading past the end.
const ConverterText& TextOf(TextId id) {
  const auto index = static_cast<size_t>(id);
  if (index >= std::size(kTexts)) throw std::out_of_range("conv::TextOf: no such text");
  return kTexts[index].text;
}

std::string_view ResolveText(const ConverterText& text, int32_t language) {
  // Languages are numbered from 1, so language 2 reads text[1] (Dutch). A language of 0, a
  // negative one or one above kLanguageCount gets English.
  if (language < 1 || language > kLanguageCount) return text[0];
  const std::string_view entry = text[static_cast<size_t>(language - 1)];
  // An empty entry, for example the Dutch of NoHighResTimer, falls back to English, so an empty
  // string is never returned.
  return entry.empty() ? text[0] : entry;
}

// The current language is read on every call, so the texts follow SetCurrentLanguage without being
// cached.
std::string_view ResolveText(const ConverterText& text) { return ResolveText(text, GetCurrentLanguage()); }

// Only %s, %S and %% are understood. Arguments are used in order, and any that are left over are
// ignored. "Table %s, column %s, row %s: %s" with "Waypoints", "Latitude", "2" and a reason gives
// "Table Waypoints, column Latitude, row 2: " followed by the reason.
std::string Format(std::string_view pattern, std::span<const std::string_view> args) {
  std::string out;
  // The pattern's length is only a first guess at the size; the string grows as the arguments
  // need.
  out.reserve(pattern.size());
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%') {
      out += c;
      continue;
    }
    // A '%' that ends the pattern reads as '\0' and so falls to the unsupported-sequence error.
    const char specifier = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (specifier == '%') {
      out += '%';
    } else if (specifier == 's' || specifier == 'S') {
      // Fewer arguments than places throws a FormatError that names the pattern. An argument is
      // inserted as it is, so a '%' inside it is never read as a sequence.
      if (next == args.end())
        throw FormatError("Format '" + std::string(pattern) + "': more %s places than arguments");
      out += *next++;
    } else {
      // Any other sequence, such as %d, throws, so a printf-style pattern fails with an error
      // instead of printing something partial.
      throw FormatError("Format '" + std::string(pattern) + "': unsupported % sequence");
    }
    // Skips the specifier character, which has already been handled.
    ++i;
  }
  return out;
}

// The argument views are only read during the call, so temporaries passed in the list are fine.
std::string Text(TextId id, std::initializer_list<std::string_view> args) {
  return Format(ResolveText(TextOf(id)), args);
}

// Formats in the given language without changing the current one, so other texts keep following
// SetCurrentLanguage.
std::string TextIn(int32_t language, TextId id, std::initializer_list<std::string_view> args) {
  return Format(ResolveText(TextOf(id), language), args);
}

}  // namespace conv
