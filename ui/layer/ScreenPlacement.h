#pragma once

#include "ui/layer/Control.h"

namespace pagescour::ui {

// Where a top-level window opens, given the place its layout asks for (frame included, in
// screen pixels) and the work area of the screen it is on (the screen less its task bars):
// the asked place when the window lies wholly inside the work area; otherwise moved inside
// it no further than needed along each axis, and to the work area's left or top edge along
// an axis where the window is larger than the work area, so that its caption and close box
// stay reachable.
Bounds KeptInsideWorkArea(const Bounds& window, const Bounds& workArea);

}  // namespace pagescour::ui
