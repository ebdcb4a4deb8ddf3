#include "ui/layer/ScreenPlacement.h"

#include <algorithm>

namespace pagescour::ui {
namespace {

// The start along one axis: unchanged when [start, start + length) fits in the area; moved in
// otherwise, the area's start winning when the length is larger than the area.
int KeptInside(int start, int length, int areaStart, int areaLength) {
  const int areaEnd = areaStart + areaLength;
  if (start + length > areaEnd) start = areaEnd - length;
  return std::max(start, areaStart);
}

}  // namespace

Bounds KeptInsideWorkArea(const Bounds& window, const Bounds& workArea) {
  Bounds placed = window;
  placed.left = KeptInside(window.left, window.width, workArea.left, workArea.width);
  placed.top = KeptInside(window.top, window.height, workArea.top, workArea.height);
  return placed;
}

}  // namespace pagescour::ui
