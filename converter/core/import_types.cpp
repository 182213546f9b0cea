// Waypoint types: one per row of [Waypoint types], named by its Description.
#include <optional>

#include "icon_path.h"
#include "import_steps.h"
#include "step_progress.h"
#include "type_icon.h"

namespace conv {
namespace {

void WarnDefaultPicture(ImportContext& context, const SourceRow& row, const std::string& why) {
  context.warnings.push_back("Table " + row.table().name() + ", row " + std::to_string(row.index() + 1) +
                             (row.key().empty() ? "" : " (" + row.key() + ")") + ": " + why +
                             "; the type takes the default picture.");
}

// The icon of a row, when its Icon names an existing file that is an icon.
// A file that is missing or no icon is noted as a warning.
std::optional<IconImage> RowIcon(ImportContext& context, const SourceRow& row) {
  if (row.IsNull("Icon")) return std::nullopt;
  const std::string stored = row.TextUtf8("Icon");
  const auto file = ResolveIconPath(stored, context.source.path().parent_path());
  if (!file) {
    WarnDefaultPicture(context, row, "the icon file " + stored + " was not found");
    return std::nullopt;
  }
  IconImage icon;
  std::string error;
  if (!LoadIcoFile(*file, icon, &error) || icon.width == 0 || icon.height == 0) {
    WarnDefaultPicture(context, row, "the icon file " + file->string() + " cannot be read (" + error + ")");
    return std::nullopt;
  }
  return FitIconToStore(icon);
}

CWaypointType* CreateTypeOfIcon(ImportContext& context, const IconImage& icon) {
  ObjectPtr<CBmp32> bitmap = TypeIconBitmap(icon);
  const CBmp32* overlay = context.manager.GetDefaultType()->GetOverlay();
  // The type copies the bitmap; ours goes when this returns.
  return context.database.CreateType(bitmap.get(), overlay, 0, TypeIconHotspot(icon.width),
                                     TypeIconHotspot(icon.height), 10, 0, 0, 10, 0, 0);
}

}  // namespace

bool ImportWaypointTypes(ImportContext& context) {
  // Without this table the file is no database of the old program: the run
  // ends before anything is written.
  const SourceTable& table = LookupTable(context, "Waypoint types");
  StepProgress progress(context.progress, context.events, table.rowCount());
  for (size_t i = 0; i < table.rowCount(); ++i) {
    const SourceRow row(table, i, "Type");
    ++context.counts.typesRead;
    const std::optional<IconImage> icon = RowIcon(context, row);
    CWaypointType* type = icon ? CreateTypeOfIcon(context, *icon)
                               : context.database.CreateTypeFromType(context.manager.GetDefaultType());
    if (type == nullptr) throw std::bad_alloc();
    int32_t status = 0;
    type->SetName(OwnedStr(row.Text("Description")), &status);
    CheckValueStatus(status, row, "Description");
    context.types.Add(type);
    progress.RowDone();
  }
  return true;
}

}  // namespace conv
