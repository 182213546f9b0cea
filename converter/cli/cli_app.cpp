#include "cli_app.h"

#include <stdlib.h>

#include <cstdio>
#include <optional>
#include <system_error>

#include "cli_console.h"
#include "datum_selection.h"
#include "gpx_conversion.h"
#include "library_binding.h"
#include "texts.h"
#include "tracks_folder.h"
#include "vmlib/files.h"
#include "vmlib/languages.h"

namespace conv::cli {
namespace {

namespace fs = std::filesystem;

// A folder of its own for the run's track files, removed at the end: two
// conversions at once never share one.
class PrivateTracksFolder {
public:
  PrivateTracksFolder() {
    OwnedStr temp;
    _GetTempDir(temp);
    std::string name = std::string(temp.view()) + "ankrum3-convert-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) throw TracksFolderError(std::string(temp.view()));
    path_ = name;
  }
  ~PrivateTracksFolder() {
    try {
      DeleteFolderTree(path_);
    } catch (...) {
      // Left behind in the temporary folder; nothing of the user's is lost.
    }
  }
  const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

std::string ReportLine(TextId label, int64_t value) {
  std::string text = Text(label);
  std::string number = std::to_string(value);
  std::string line = "  " + number;
  if (number.size() < 8) line = "  " + std::string(8 - number.size(), ' ') + number;
  return line + "  " + text + "\n";
}

void ListDatums(const std::vector<DatumEntry>& list, std::ostream& out) {
  for (const DatumEntry& entry : list) {
    std::string code = entry.code;
    if (code.size() < 8) code += std::string(8 - code.size(), ' ');
    out << code << "  " << (entry.datum->name ? entry.datum->name : "") << '\n';
  }
}

struct DatumDecision {
  const GeodeticDatum* datum = nullptr;
  int exit = kExitSuccess;  // not success: stop with it
};

// The datum of track points and of waypoints of key 0: --datum, else the
// database's GPS datum when it is a built-in one (source holds the datum
// tables then).
DatumDecision DecideDatum(const CommandLine& cl, const SourceDatabase& source, const GeodesyGlobals& geodesy,
                          Console& console) {
  const std::vector<DatumEntry> list = BuiltInDatumList();
  SourceDatums datums(source, geodesy);
  const DatumChoice choice = ChooseRunDatum(cl.datum, datums, list);
  if (choice.datum == nullptr && (cl.datum || cl.tracks)) {
    console.Error(choice.message);
    return {nullptr, kExitUsage};
  }
  return {choice.datum, kExitSuccess};
}

int Convert(const CommandLine& cl, const CliEnvironment& environment, const GeodesyGlobals& geodesy,
            std::ostream& out, std::ostream& err) {
  Console console(out, err, environment.terminal, cl.quiet);
  std::error_code ec;
  if (!fs::is_directory(cl.target, ec)) {
    console.Error(Text(TextId::CliNoTargetFolder, {cl.target}));
    return kExitFailed;
  }
  SourceOpenOptions options;
  options.codePage = cl.codePage;
  options.helper = environment.readerHelper;
  // Without --datum the GPS datum decides, so the database is read now, with
  // every table of the run, and the run takes what was read. With --datum
  // nothing is read before the GPX file is made, and the run reads it.
  SourceDatabase source;
  if (!cl.datum) {
    SourceOpenOptions all = options;
    all.tables = TablesOfRun(cl.tracks);
    if (!source.Open(cl.database, all)) {
      console.Error(Text(TextId::ConnectFailed) + "\n" + source.errorMessage());
      return kExitFailed;
    }
  }
  const DatumDecision datum = DecideDatum(cl, source, geodesy, console);
  if (datum.exit != kExitSuccess) return datum.exit;

  // The GPX file is made before the run, so a place it cannot go stops
  // everything before anything is converted.
  std::optional<GpxConversionSink> gpx;
  if (cl.gpx) {
    try {
      gpx.emplace(*cl.gpx, std::string("ankrum3-convert ") + VM_PROGRAM_VERSION, cl.codePage);
    } catch (const GpxFileError& e) {
      console.Error(Text(TextId::CliGpxFailed, {e.what()}));
      return kExitFailed;
    }
  }

  // Without tracks no track file is written, and the temporary folder is
  // not needed.
  std::optional<PrivateTracksFolder> tracksFolder;
  if (cl.tracks) tracksFolder.emplace();
  RunSettings settings;
  settings.database = cl.database;
  settings.targetFolder = cl.target;
  settings.convertTracks = cl.tracks;
  settings.chosenDatum = datum.datum;
  if (tracksFolder) settings.tracksFolder = tracksFolder->path();
  settings.imagesFolder = environment.imagesFolder;
  settings.source = options;
  if (source.IsOpen()) settings.openedSource = &source;
  RunResult result;
  try {
    RunObservers observers{console, console, console, {}, {}};
    observers.sink = gpx ? &*gpx : nullptr;
    result = RunConversion(settings, geodesy, observers);
  } catch (const std::exception& e) {
    console.Error(Text(TextId::CliFailed, {e.what()}));
    return kExitFailed;
  }
  console.EndProgress();
  if (result.outcome == RunOutcome::NotConnected) {
    console.Error(result.readerDetail);
    return kExitFailed;
  }
  // Like the archive, the GPX file holds what was built when a step stopped.
  bool gpxFailed = false;
  if (gpx) {
    try {
      gpx->Commit();
    } catch (const GpxFileError& e) {
      console.Error(Text(TextId::CliGpxFailed, {e.what()}));
      gpxFailed = true;
    }
  }
  if (!cl.quiet) {
    out << RunReport(cl.database, result, cl.tracks);
    if (gpx && !gpxFailed) out << GpxReport(*gpx);
    for (const std::string& warning : result.warnings) err << Text(TextId::CliWarning, {warning}) << '\n';
  }
  if (gpx && !gpxFailed && gpx->counts().pointsRefused > 0)
    console.Error(Text(TextId::CliGpxPointsRefused, {std::to_string(gpx->counts().pointsRefused)}));
  if (result.outcome == RunOutcome::StepStopped) {
    console.Error(Text(TextId::CliStepStopped, {result.archive.string()}));
    return kExitStepStopped;
  }
  return gpxFailed ? kExitStepStopped : kExitSuccess;
}

}  // namespace

std::string GpxReport(const GpxConversionSink& gpx) {
  const GpxCounts& c = gpx.counts();
  std::string report = Text(TextId::CliReportWritten, {gpx.file().string()}) + "\n";
  report += ReportLine(TextId::CliCountWaypoints, c.waypoints);
  report += ReportLine(TextId::CliCountRoutes, c.routes);
  report += ReportLine(TextId::CliCountRoutePoints, c.routePoints);
  report += ReportLine(TextId::CliCountTracks, c.tracks);
  report += ReportLine(TextId::CliCountTrackPoints, c.trackPoints);
  return report;
}

std::string RunReport(const fs::path& database, const RunResult& result, bool withTracks) {
  const RunCounts& c = result.counts;
  std::string report = Text(TextId::CliReportRead, {database.string()}) + "\n";
  report += ReportLine(TextId::CliCountTypes, c.typesRead);
  report += ReportLine(TextId::CliCountWaypoints, c.waypointsRead);
  report += ReportLine(TextId::CliCountGroups, c.groupsRead);
  report += ReportLine(TextId::CliCountRoutes, c.routesRead);
  report += ReportLine(TextId::CliCountRoutePoints, c.routePointsRead);
  if (withTracks) {
    report += ReportLine(TextId::CliCountTracks, c.tracksRead);
    report += ReportLine(TextId::CliCountTrackPoints, c.trackPointsRead);
    report += ReportLine(TextId::CliCountSkipped, c.trackPointsSkipped);
  }
  report += Text(TextId::CliReportWritten, {result.archive.string()}) + "\n";
  report += ReportLine(TextId::CliCountTypes, c.typesWritten);
  report += ReportLine(TextId::CliCountWaypoints, c.waypointsWritten);
  report += ReportLine(TextId::CliCountGroups, c.groupsWritten);
  report += ReportLine(TextId::CliCountRoutes, c.routesWritten);
  report += ReportLine(TextId::CliCountRoutePoints, c.routePointsWritten);
  if (withTracks) {
    report += ReportLine(TextId::CliCountTrackFiles, c.trackFilesWritten);
    report += ReportLine(TextId::CliCountKept, c.trackPointsKept);
  }
  return report;
}

int RunCli(std::span<const std::string_view> args, const CliEnvironment& environment, std::ostream& out,
           std::ostream& err) {
  const CommandLine cl = ParseCommandLine(args, environment.locale);
  switch (cl.action) {
    case CliAction::Help:
      out << UsageText(cl.language);
      return kExitSuccess;
    case CliAction::Version:
      out << "ankrum3-convert " << VM_PROGRAM_VERSION << '\n';
      return kExitSuccess;
    case CliAction::UsageError:
      err << cl.error << '\n';
      return kExitUsage;
    case CliAction::ListDatums:
    case CliAction::Convert:
      break;
  }
  try {
    LibraryBinding binding;
    SetAvailableLanguages((1 << (kLangEnglish - 1)) | (1 << (kLangDutch - 1)));
    SetCurrentLanguage(cl.language);
    if (cl.action == CliAction::ListDatums) {
      ListDatums(BuiltInDatumList(), out);
      return kExitSuccess;
    }
    return Convert(cl, environment, binding.geodesy(), out, err);
  } catch (const std::exception& e) {
    err << TerminalLines(TextIn(cl.language, TextId::CliFailed, {e.what()})) << '\n';
    return kExitFailed;
  }
}

}  // namespace conv::cli
