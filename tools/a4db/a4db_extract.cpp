// a4db extract: the waypoint database and every track file into a folder.
//
// Each file is first restored by the library into a private folder inside
// the target and then moved to its place, so a file under its final name is
// always complete, and an existing file (or a link planted where a file is
// to go) is never written through.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "a4db_commands.h"
#include "archive_view.h"
#include "gpx_library.h"

namespace a4db {
namespace {

constexpr int kMaxUniqueNames = 10000;

// "name.ext", then "name (1).ext", "name (2).ext", ...
std::filesystem::path Candidate(const std::filesystem::path& folder, const std::filesystem::path& name,
                                int n) {
  if (n == 0) return folder / name;
  return folder / (name.stem().string() + " (" + std::to_string(n) + ")" + name.extension().string());
}

// Moves staged into folder under its own name: replacing what is there when
// replace is set (a folder of that name is never replaced), else under the
// first free name. Answers the path it now has.
std::filesystem::path Place(const std::filesystem::path& staged, const std::filesystem::path& folder,
                            bool replace) {
  const std::filesystem::path name = staged.filename();
  std::error_code ec;
  if (replace && !std::filesystem::is_directory(std::filesystem::symlink_status(folder / name, ec))) {
    // rename replaces a link itself, never the file it points to.
    if (::rename(staged.c_str(), (folder / name).c_str()) == 0) return folder / name;
    throw A4dbError((folder / name).string() + ": cannot put the file in place: " + std::strerror(errno));
  }
  for (int n = 0; n < kMaxUniqueNames; ++n) {
    const std::filesystem::path target = Candidate(folder, name, n);
    // link fails when anything of that name exists, and makes no gap in
    // which another program could put something there.
    if (::link(staged.c_str(), target.c_str()) == 0) {
      ::unlink(staged.c_str());
      return target;
    }
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
      throw A4dbError(target.string() + ": cannot put the file in place: " + std::strerror(errno));
    // File systems without hard links.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) continue;
    if (::rename(staged.c_str(), target.c_str()) == 0) return target;
    throw A4dbError(target.string() + ": cannot put the file in place: " + std::strerror(errno));
  }
  throw A4dbError((folder / name).string() + ": no free name for the file");
}

void PrepareFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder))
    throw A4dbError(folder.string() + ": cannot make the folder: " +
                    (ec ? ec.message() : std::string("a file of that name is in the way")));
}

}  // namespace

int RunExtract(const CommandLine& line, std::ostream& out, std::ostream& err) {
  ArchiveView view(line.archive);
  const std::filesystem::path folder = line.output;
  PrepareFolder(folder);
  ScratchFolder staging(folder);
  int written = 0, failed = 0;

  auto place = [&](const std::filesystem::path& staged) {
    out << Place(staged, folder, line.replace).string() << '\n';
    ++written;
  };
  // What a failed restore left behind must not be taken for the next file.
  auto fail = [&](const std::string& message) {
    err << "a4db: " << message << '\n';
    ++failed;
    staging.Clear();
  };
  if (view.databaseForm() != DatabaseForm::None) {
    try {
      place(view.ExtractDatabase(staging.path()));
    } catch (const A4dbError& e) {
      fail(e.what());
    }
  }
  CNavBackup& backup = view.backup();
  for (int32_t i = 0; i < backup.GetTrackCount(); ++i) {
    try {
      place(view.ExtractTrack(i, staging.path()));
    } catch (const A4dbError& e) {
      fail(std::string(e.what()) + " (track \"" +
           conv::LibraryTextToUtf8(backup.GetTrack(i)->GetName(), line.codePage) + "\")");
    }
  }
  if (backup.GetChartCollectionCount() + backup.GetLogbookCount() + backup.GetTextProfileACount() +
          backup.GetTextProfileBCount() >
      0)
    err << "a4db: note: the archive's chart collections, logbooks and text format profiles are not "
           "extracted\n";
  if (failed == 0) return kExitSuccess;
  return written > 0 ? kExitPartial : kExitFailed;
}

}  // namespace a4db
