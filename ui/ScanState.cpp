/*
 * Creates the shared scan state on first call, for all callers.
 */
#include "ui/ScanState.h"

namespace pagescour::ui {

ScanState& TheScanState() {
  static ScanState state;
  return state;
}

}  // namespace pagescour::ui
