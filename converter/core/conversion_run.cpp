/*
 * Carries out one conversion. It first opens the source, or reuses one already opened, disables
 * the form and collects the source warnings. It then builds the library objects in RunObjects,
 * runs the import steps in order, fills the four lists from the database and writes the archive.
 * Both RunObjects and TrackFilesOfFailedRun live inside one block, so an exception runs their
 * destructors, removing the run's track files and then releasing the objects. On that path the
 * form is never enabled again. Progress advances by a fixed weight for each step.
 */
#include "conversion_run.h"

#include <stdexcept>
#include <system_error>

#include "import_steps.h"
#include "source_schema.h"
#include "texts.h"
#include "vmlib/backup.h"
#include "vmlib/errors.h"
#include "vmlib/waypoints.h"

namespace conv {
namespace {

namespace fs = std::filesystem;

// The objects of one run. Release deletes them in their fixed order: the
// manager (and with it the database and everything in it), the default
// icon, the default overlay, the group list, the route list, the track file
// list, the type list, the waypoint list. It runs on every way out.
struct RunObjects {
  ObjectPtr<CBmp32> icon;
  ObjectPtr<CBmp32> overlay;
  ObjectPtr<CWaypointGroupList> groups;
  ObjectPtr<CWaypointRouteList> routes;
  std::vector<fs::path> trackFiles;
  ObjectPtr<CWaypointTypeList> types;
  ObjectPtr<CWaypointList> waypoints;
  ObjectPtr<CWaypointManager> manager;

  ~RunObjects() { Release(); }
  // The pointers are reset by hand rather than left to member destruction, which would run in
  // reverse declaration order (manager, waypoints, types, track files, routes and so on). The
  // destructor calls this too, so the order holds on every way out.
  void Release() {
    manager.reset();
    icon.reset();
    overlay.reset();
    groups.reset();
    routes.reset();
    trackFiles.clear();
    types.reset();
    waypoints.reset();
  }
};

// Deletes the run's track files unless the archive took them: a run that
// fails writes no archive, and a window whose run failed may end without
// emptying its tracks folder. Declared after the run's objects, so that it
// goes first and still sees the list.
class TrackFilesOfFailedRun {
public:
  // Only a reference is kept, not a copy, so the destructor sees the files that ImportTracks
  // appends later. The list's owner must outlive this object.
  explicit TrackFilesOfFailedRun(const std::vector<fs::path>& files) : files_(files) {}
  ~TrackFilesOfFailedRun() {
    if (archived_) return;
    // The error_code overload keeps a missing or undeletable file from throwing out of a
    // destructor.
    std::error_code ec;
    for (const fs::path& file : files_) fs::remove(file, ec);
  }
  TrackFilesOfFailedRun(const TrackFilesOfFailedRun&) = delete;
  TrackFilesOfFailedRun& operator=(const TrackFilesOfFailedRun&) = delete;
  void Archived() { archived_ = true; }

private:
  const std::vector<fs::path>& files_;
  bool archived_ = false;
};

void LoadPicture(CBmp32& bitmap, const fs::path& file) {
  int32_t status = 0;
  bitmap.Load(OwnedStr(file.string()), 1, 1, nullptr, &status);
  CheckStatus(status);
}

// The lists hold the database's objects from the last to the first.
template <class List, class Count, class Get>
void FillReversed(List& list, Count count, Get get) {
  // Counting down adds the last database object first: three groups go into the list as 2, 1, 0.
  // count() is called once.
  for (int32_t i = count() - 1; i >= 0; --i) list.Add(get(i));
}

void FillLists(RunObjects& run, const CWaypointDatabase& db) {
  FillReversed(
      *run.groups, [&] { return db.GetGroupCount(); }, [&](int32_t i) { return db.GetGroup(i); });
  FillReversed(
      *run.routes, [&] { return db.GetRouteCount(); }, [&](int32_t i) { return db.GetRoute(i); });
  FillReversed(
      *run.types, [&] { return db.GetTypeCount(); }, [&](int32_t i) { return db.GetType(i); });
  FillReversed(
      *run.waypoints, [&] { return db.GetWaypointCount(); }, [&](int32_t i) { return db.GetWaypoint(i); });
}

void CountWritten(RunCounts& counts, const RunObjects& run) {
  // The counts come from the filled lists, so they hold whatever the database has, including
  // objects built before a step stopped.
  counts.groupsWritten = run.groups->GetCount();
  counts.routesWritten = run.routes->GetCount();
  counts.typesWritten = run.types->GetCount();
  counts.waypointsWritten = run.waypoints->GetCount();
  counts.routePointsWritten = 0;
  // The written route points are the sum of GetPointCount over every route in the list.
  for (int32_t i = 0; i < run.routes->GetCount(); ++i)
    counts.routePointsWritten += run.routes->Get(i)->GetPointCount();
  counts.trackFilesWritten = static_cast<int64_t>(run.trackFiles.size());
}

void WriteArchive(const fs::path& archive, RunObjects& run) {
  ObjectPtr<StrList> trackFiles = Made(StrListCreate());
  for (const fs::path& file : run.trackFiles) trackFiles->Add(OwnedStr(file.string()), nullptr);
  // The logbook list is passed empty; the flags ask for the database and the tracks.
  ObjectPtr<StrList> logbooks = Made(StrListCreate());
  int32_t status = 0;
  NavBackupWrite(OwnedStr(archive.string()), kBackupDatabase | kBackupTracks, 0, OwnedStr(), run.groups.get(),
                 run.routes.get(), run.types.get(), run.waypoints.get(), trackFiles.get(), logbooks.get(),
                 nullptr, nullptr, nullptr, &status);
  // "Write access denied" alone does not tell the user which file.
  if (status != 0)
    throw LibraryError(status, Text(TextId::ArchiveNotWritten, {archive.string(), ErrorToStr(status)}));
}

int64_t RowsOf(const SourceDatabase& source, const char* table) {
  const SourceTable* t = source.FindTable(table);
  // A table the source lacks counts as 0 rows instead of throwing.
  return t == nullptr ? 0 : static_cast<int64_t>(t->rowCount());
}

}  // namespace

// These names are handed to the reader as the only tables to read. The two track tables are left
// out when tracks are not converted.
std::vector<std::string> TablesOfRun(bool withTracks) {
  std::vector<std::string> tables = {"Waypoint types", "Waypoint groups", "Waypoints",  "Routes",
                                     "Route points",   "Datums",          "Ellipsoids", "System"};
  if (withTracks) {
    tables.emplace_back("Tracks");
    tables.emplace_back("Track data");
  }
  return tables;
}

RunResult RunConversion(const RunSettings& settings, const GeodesyGlobals& geodesy,
                        const RunObservers& observers) {
  // The check comes before anything is opened, so this exception leaves no files behind.
  if (settings.convertTracks && settings.chosenDatum == nullptr)
    throw std::invalid_argument("conv::RunConversion: tracks need a chosen datum");
  RunResult result;
  // The target folder with its trailing delimiter, then the archive's name.
  result.archive = settings.targetFolder / kArchiveName;

  SourceDatabase read;
  // With a source opened by the caller, read is never opened and never used.
  if (settings.openedSource == nullptr) {
    SourceOpenOptions options = settings.source;
    options.tables = TablesOfRun(settings.convertTracks);
    if (!read.Open(settings.database, options)) {
      // The run returns before the form is disabled and before any library object exists, so
      // nothing is written.
      result.outcome = RunOutcome::NotConnected;
      result.stopMessage = Text(TextId::ConnectFailed);
      result.readerDetail = read.errorMessage();
      observers.messages.ShowMessage(result.stopMessage, MessageType::Error, kButtonOK);
      return result;
    }
  }
  const SourceDatabase& source = settings.openedSource != nullptr ? *settings.openedSource : read;
  // From here on, an exception leaves the form disabled, because the call at the end of the
  // function is skipped.
  if (observers.setFormEnabled) observers.setFormEnabled(false);
  for (const SourceWarning& w : CheckSourceValues(source, settings.convertTracks))
    result.warnings.push_back(w.text);
  // Only these two read counts are set here.
  result.counts.groupsRead = RowsOf(source, "Waypoint groups");
  result.counts.routesRead = RowsOf(source, "Routes");

  bool failed = false;
  {
    RunObjects run;
    // Declared after run, so it is destroyed first, while run.trackFiles still holds the names.
    TrackFilesOfFailedRun trackFiles(run.trackFiles);
    run.icon = Made(Bmp32Create(0, 0, false));
    run.overlay = Made(Bmp32Create(0, 0, false));
    run.groups = Made(WaypointGroupListCreate());
    run.routes = Made(WaypointRouteListCreate());
    run.types = Made(WaypointTypeListCreate());
    run.waypoints = Made(WaypointListCreate());
    const fs::path images = settings.imagesFolder.empty() ? DefaultImagesFolder() : settings.imagesFolder;
    LoadPicture(*run.icon, images / "default_icon.tga");
    LoadPicture(*run.overlay, images / "default_overlay.tga");

    // The hotspot passed is the icon's centre: a 32×32 icon gives 16 and 16.
    run.manager = Made(WaypointManagerCreate(run.icon.get(), run.overlay.get(), 0,
                                             static_cast<float>(run.icon->GetWidth()) / 2.0f,
                                             static_cast<float>(run.icon->GetHeight()) / 2.0f,
                                             OwnedStr("Tahoma"), 10, 0, 0xff000000, 8, 0, 0xff000000, 5));
    CWaypointDatabase* database =
        run.manager->CreateDatabase(OwnedStr("Ankrum 3 Database"), 0x01000000, true);
    // A null database is turned into std::bad_alloc, which unwinds through both guards above.
    if (database == nullptr) throw std::bad_alloc();

    // Four steps of 25 make 100; without tracks three of 33 make 99.
    const int weight = settings.convertTracks ? 25 : 33;
    // The total starts at 0 and is shown before the first step.
    int total = 0;
    observers.progress.SetTotalProgress(total);
    SourceDatums datums(source, geodesy);
    ImportContext context{source,
                          geodesy,
                          datums,
                          settings.chosenDatum,
                          *run.manager,
                          *database,
                          observers.progress,
                          observers.events,
                          observers.messages,
                          result.counts,
                          result.warnings,
                          result.stopMessage};
    context.sink = observers.sink;
    auto startStep = [&](TextId label) {
      observers.progress.SetPartLabel(Text(label));
      observers.events.ProcessPendingEvents();
    };
    auto endStep = [&] {
      total += weight;
      observers.progress.SetTotalProgress(total);
    };

    startStep(TextId::PartWaypointTypes);
    // Each later step runs only while no earlier one failed, but endStep still adds its weight. A
    // stop in the first step therefore ends at 75, or at 99 without tracks, because the tracks
    // step, with its endStep, is skipped entirely.
    failed = !ImportWaypointTypes(context);
    endStep();
    startStep(TextId::PartWaypoints);
    if (!failed) failed = !ImportWaypoints(context);
    endStep();
    startStep(TextId::PartRoutes);
    if (!failed) failed = !ImportRoutes(context);
    endStep();
    // The sink gets the database even after a stop, and before any track.
    if (observers.sink != nullptr) observers.sink->WaypointsAndRoutes(*database);
    if (!failed && settings.convertTracks) {
      startStep(TextId::PartTracks);
      failed = !ImportTracks(context, settings.tracksFolder, run.trackFiles);
      endStep();
    }

    // Whatever was built is written, also after a step stopped.
    FillLists(run, *database);
    CountWritten(result.counts, run);
    result.trackFiles = run.trackFiles;
    if (observers.beforeWrite)
      observers.beforeWrite(
          {*database, *run.groups, *run.routes, *run.types, *run.waypoints, run.trackFiles});
    // A nonzero status throws here, before Archived, so the track files are then deleted.
    WriteArchive(result.archive, run);
    trackFiles.Archived();
    // The objects are released before the form is enabled again, as RunObservers::setFormEnabled
    // promises.
    run.Release();
  }
  if (observers.setFormEnabled) observers.setFormEnabled(true);
  result.outcome = failed ? RunOutcome::StepStopped : RunOutcome::Converted;
  if (!failed) {
    std::string folder = settings.targetFolder.string();
    // "/data/out" becomes "/data/out/", and the archive's name is appended after it.
    if (folder.empty() || folder.back() != '/') folder += '/';
    observers.messages.ShowMessage(Text(TextId::Converted, {folder}) + kArchiveName, MessageType::Information,
                                   kButtonOK);
  }
  return result;
}

fs::path DefaultImagesFolder() {
  std::error_code ec;
  // /proc/self/exe is Linux's link to the running executable; if it cannot be read, only the
  // installed folder is tried.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = self.parent_path() / "images";
    if (fs::is_directory(beside, ec)) return beside;
    // An installed tree moved to another prefix keeps its layout.
    const fs::path installed = (self.parent_path() / VM_IMAGESDIR_FROM_BINDIR).lexically_normal();
    if (fs::is_directory(installed, ec)) return installed;
  }
  return fs::path(VM_INSTALL_IMAGESDIR);
}

}  // namespace conv
