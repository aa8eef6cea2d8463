/*
 * Builds the CE 4 variant once, on first call, over raw display access.
 */
#include "platform/ce4/ce4_build.h"

#include "engine/display/raw_display_access.h"

const BuildVariant& Ce4Build() {
  static const BuildVariant build{"novel_ce4", true, TickCountClock, nullptr, nullptr, RawDisplayAccess()};
  return build;
}
