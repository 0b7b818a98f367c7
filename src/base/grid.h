// Row-major grids (the screen's cells, a chart's pixels) addressed with the
// int coordinates the rest of the program uses.
#pragma once
#include <cstddef>

namespace velomar {

constexpr size_t GridSize(int width, int height) { return static_cast<size_t>(width) * static_cast<size_t>(height); }
constexpr size_t GridIndex(int x, int y, int width) { return GridSize(width, y) + static_cast<size_t>(x); }

}  // namespace velomar
