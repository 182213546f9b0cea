#include "wizard_model.h"

namespace conv {

std::filesystem::path DefaultDatabasePath() { return {}; }

}  // namespace conv
