#include "import_steps.h"
#include "texts.h"

namespace conv {

void StopStep(ImportContext& context, std::string message) {
  context.messages.ShowMessage(message, MessageType::Error, kButtonOK);
  context.stopMessage = std::move(message);
}

const SourceTable& LookupTable(const ImportContext& context, const char* name) {
  const SourceTable* table = context.source.FindTable(name);
  if (table == nullptr) throw SourceValueError(Text(TextId::TableNotOpened, {name}));
  return *table;
}

}  // namespace conv
