/*
 * Maps a preset name to its Scale; "large" is the default-built Scale, and unknown names give
 * nullopt.
 */
#include "scale.h"

namespace largedb {

std::optional<Scale> ScalePreset(std::string_view name) {
  if (name == "large") return Scale{};
  if (name == "medium") return Scale{20000, 100, 100, 10, 400, 50, 200, 400000};
  if (name == "small") return Scale{1000, 20, 30, 5, 50, 20, 20, 20000};
  return std::nullopt;
}

}  // namespace largedb
