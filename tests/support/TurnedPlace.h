// Where a pixel of a width x height picture lands when the picture is turned clockwise by
// `rotation` degrees (0, 90, 180, 270): the plain arithmetic the turning code is checked against.
#pragma once

#include <utility>

inline std::pair<int, int> TurnedPlace(int x, int y, int width, int height, int rotation) {
  switch (rotation) {
    case 90: return {height - 1 - y, x};
    case 180: return {width - 1 - x, height - 1 - y};
    case 270: return {y, width - 1 - x};
    default: return {x, y};
  }
}
