/*
 * Keeps the single shared scan state, constructed on first use.
 */
#include "engine/state/ScanState.h"

namespace pagescour {

ScanState& TheScanState() {
  static ScanState state;
  return state;
}

}  // namespace pagescour
