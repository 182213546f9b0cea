#include "conversion_run.h"

#include <stdexcept>

namespace conv {

RunResult RunConversion(const RunSettings&, const GeodesyGlobals&, const RunObservers&) {
  throw std::logic_error("conv::RunConversion: not built yet");
}

std::filesystem::path DefaultImagesFolder() { return {}; }

}  // namespace conv
