/*
 * Shared ways for an import step to end: StopStep shows and records a message, and its caller
 * returns false; the other two throw and end the whole run.
 */
#include "import_steps.h"
#include "texts.h"
#include "vmlib/errors.h"

namespace conv {

void StopStep(ImportContext& context, std::string message) {
  context.messages.ShowMessage(message, MessageType::Error, kButtonOK);
  // Moved only after the box is shown, since ShowMessage still reads it.
  context.stopMessage = std::move(message);
}

void CheckValueStatus(int32_t status, const SourceRow& row, std::string_view column) {
  if (status != 0) throw LibraryError(status, row.ValueMessage(column, ErrorToStr(status)));
}

const SourceTable& LookupTable(const ImportContext& context, const char* name) {
  const SourceTable* table = context.source.FindTable(name);
  if (table == nullptr) throw SourceValueError(Text(TextId::TableNotOpened, {name}));
  return *table;
}

}  // namespace conv
