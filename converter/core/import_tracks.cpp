// Tracks: each row of Tracks becomes a track in logging mode fed with its
// [Track data] points in date order, in WGS 84, thinned as a live log is and
// written through to its file in the tracks folder.
#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_set>

#include "import_steps.h"
#include "source_index.h"
#include "step_progress.h"
#include "texts.h"
#include "vmlib/errors.h"
#include "vmlib/tracks.h"

namespace conv {
namespace {

// The rows of one track in the order "ORDER BY Date" gives them: Nulls
// first, then ascending; rows of equal dates keep the engine's order.
std::vector<size_t> RowsByDate(const SourceTable& data, const std::vector<size_t>& rows) {
  struct DatedRow {
    std::optional<double> date;
    size_t row;
  };
  // Each date read once, not at every comparison.
  std::vector<DatedRow> dated;
  dated.reserve(rows.size());
  for (const size_t row : rows) {
    const SourceValue v = data.Value(row, "Date");
    if (const double* d = std::get_if<double>(&v)) {
      dated.push_back({*d, row});
    } else if (const int64_t* i = std::get_if<int64_t>(&v)) {
      dated.push_back({static_cast<double>(*i), row});
    } else {
      dated.push_back({std::nullopt, row});
    }
  }
  std::stable_sort(dated.begin(), dated.end(), [](const DatedRow& a, const DatedRow& b) {
    if (!a.date || !b.date) return !a.date && b.date;
    return *a.date < *b.date;
  });
  std::vector<size_t> sorted;
  sorted.reserve(dated.size());
  for (const DatedRow& d : dated) sorted.push_back(d.row);
  return sorted;
}

// Keeps the track and every file name it had: a long track is continued
// under a new name once its file holds enough points, and each name is a
// file of its own in the tracks folder.
class ConvertedTrack {
public:
  ConvertedTrack() : track_(Made(NavTrackCreate1(1))) {}
  // A track that a failure leaves unfinished takes its files with it: the
  // run writes no archive then, and nothing may stay behind in the folder.
  ~ConvertedTrack() {
    if (finished_) return;
    track_.reset();
    std::error_code ec;
    for (const std::string& file : parts_) std::filesystem::remove(file, ec);
    if (!current_.empty()) std::filesystem::remove(current_, ec);
  }
  ConvertedTrack(const ConvertedTrack&) = delete;
  ConvertedTrack& operator=(const ConvertedTrack&) = delete;

  void Name(const std::filesystem::path& file, const std::string& name) {
    track_->SetFileName(OwnedStr(file.string()));
    track_->SetName(OwnedStr(name));
    current_ = std::string(StrText(track_->GetFileName()));
  }
  void Add(double date, const double position[2]) {
    int32_t status = 0;
    track_->AddTrackPoint(date, position, &status);
    CheckWritten(status);
    const std::string_view now = StrText(track_->GetFileName());
    if (now != current_) {
      parts_.push_back(current_);
      current_ = std::string(now);
    }
  }
  // Saves the last part when it holds more than one point; the files the
  // track wrote, in order.
  std::vector<std::string> Finish() {
    if (track_->GetPointCount() > 1) {
      int32_t status = 0;
      track_->SaveToFile(OwnedStr(current_), &status);
      CheckWritten(status);
      parts_.push_back(current_);
    }
    finished_ = true;
    return std::move(parts_);
  }

private:
  // The track writes through to its file as points come in, so a full or
  // read-only temporary folder shows here; "The disk is full" alone would
  // not tell the user which disk.
  void CheckWritten(int32_t status) const {
    if (status != 0)
      throw LibraryError(status, Text(TextId::TrackFileNotWritten, {current_, ErrorToStr(status)}));
  }

  ObjectPtr<CNavTrack> track_;
  std::string current_;
  std::vector<std::string> parts_;
  bool finished_ = false;
};

int64_t PointsIn(const std::string& file) {
  int32_t points = 0;
  int32_t status = 0;
  NavTrackGetInfoFromFile(OwnedStr(file), nullptr, nullptr, nullptr, nullptr, &points, nullptr, &status);
  CheckStatus(status);
  return points;
}

}  // namespace

bool ImportTracks(ImportContext& context, const std::filesystem::path& tracksFolder,
                  std::vector<std::filesystem::path>& trackFiles) {
  const SourceTable* tracks = context.source.FindTable("Tracks");
  if (tracks == nullptr) {
    StopStep(context, Text(TextId::TableNotOpened, {"Tracks"}));
    return false;
  }
  StepProgress progress(context.progress, context.events, tracks->rowCount());
  if (tracks->rowCount() == 0) return true;
  const SourceTable* data = context.source.FindTable("Track data");
  if (data == nullptr) {
    StopStep(context, Text(TextId::TableNotOpened, {"Track data"}));
    return false;
  }
  const RowsByKey pointsOfTrack(*data, "Track");
  std::unordered_set<std::string> listed;

  for (size_t i = 0; i < tracks->rowCount(); ++i) {
    const SourceRow row(*tracks, i, "Track");
    ++context.counts.tracksRead;
    // The key as stored, for the file name; Null is no key and ends the run.
    const double key = row.Float("Track");
    const std::string keyText = row.TextUtf8("Track");
    ConvertedTrack track;
    const std::string name = row.Text("Description");
    track.Name(tracksFolder / ("Ankrum3Track (" + keyText + ").trk"), name);
    if (context.sink != nullptr) context.sink->BeginTrack(name);

    for (const size_t p : RowsByDate(*data, pointsOfTrack.Find(key))) {
      const SourceRow point(*data, p, "Track");
      ++context.counts.trackPointsRead;
      const double date = point.DateTime("Date");
      const double latitude = point.Float("Latitude") * kRadiansPerDegree;
      const double longitude = point.Float("Longitude") * kRadiansPerDegree;
      if (!(date > 0 && latitude != 0 && longitude != 0)) {
        ++context.counts.trackPointsSkipped;
        continue;
      }
      double position[3] = {latitude, longitude, 0.0};
      TransformToWgs84(context.geodesy, context.chosenDatum, position);
      // Every kept source point, before the logging track thins them.
      if (context.sink != nullptr) context.sink->TrackPoint(date, position[0], position[1]);
      track.Add(date, position);
    }
    if (context.sink != nullptr) context.sink->EndTrack();
    for (std::string& file : track.Finish()) {
      // Tracks sharing a key share a file; it goes into the archive once.
      if (!listed.insert(file).second) continue;
      context.counts.trackPointsKept += PointsIn(file);
      trackFiles.emplace_back(std::move(file));
    }
    progress.RowDone();
  }
  return true;
}

}  // namespace conv
