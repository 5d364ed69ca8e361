#include "barrier_art.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "sand_ground.h"
#include "sheet_palette.h"

namespace qv::sheetgen {
namespace {

// One solid part of a barrier: which pixels it covers and how bright each is
// (0 darkest to 1 brightest, before the outline is added).
struct Part {
    std::function<bool(double, double)> covers;    // pixel centre -> inside?
    std::function<double(double, double)> light;   // pixel centre -> brightness
};

std::uint8_t yellow(double light) {
    if (light > 0.72) return colour::kBarrierBright;
    if (light > 0.34) return colour::kBarrierMid;
    return colour::kBarrierDark;
}

// A post, lit as a ball from the upper left.
Part ball(double cx, double cy, double radius) {
    return {[=](double x, double y) {
                const double dx = x - cx;
                const double dy = y - cy;
                return dx * dx + dy * dy <= radius * radius;
            },
            [=](double x, double y) {
                const double nx = (x - cx) / radius;
                const double ny = (y - cy) / radius;
                const double nz2 = 1.0 - nx * nx - ny * ny;
                const double nz = nz2 > 0.0 ? std::sqrt(nz2) : 0.0;
                return -0.5 * nx - 0.55 * ny + 0.67 * nz;  // sun up and to the left
            }};
}

// A round rail of the given half thickness along the segment (x0,y0)-(x1,y1).
Part rail(double x0, double y0, double x1, double y1, double half) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double ux = dx / length;
    const double uy = dy / length;
    // The rail's normal that faces the sun (the upper left).
    double nx = -uy;
    double ny = ux;
    if (nx + ny > 0.0) {
        nx = -nx;
        ny = -ny;
    }
    return {[=](double x, double y) {
                const double t = (x - x0) * ux + (y - y0) * uy;
                if (t < 0.0 || t > length) return false;
                const double across = (x - x0) * nx + (y - y0) * ny;
                return std::fabs(across) <= half;
            },
            [=](double x, double y) {
                const double across = ((x - x0) * nx + (y - y0) * ny) / half;  // +1 sunny side
                return 0.5 + 0.45 * across + 0.2 * (1.0 - across * across);
            }};
}

// Paints the parts in order, each with its own outline so that the posts stand
// in front of the rail, then casts the barrier's shadow by (dx, dy).
void draw_barrier(IndexImage& tile, const std::vector<Part>& parts, std::int32_t shadow_dx,
                  std::int32_t shadow_dy) {
    const std::int32_t size = tile.width();
    std::vector<bool> solid(static_cast<std::size_t>(size * size), false);
    const auto index = [size](std::int32_t x, std::int32_t y) {
        return static_cast<std::size_t>(y * size + x);
    };
    for (const Part& part : parts) {
        const auto inside = [&](std::int32_t x, std::int32_t y) {
            return x >= 0 && y >= 0 && x < size && y < size && part.covers(x + 0.5, y + 0.5);
        };
        for (std::int32_t y = 0; y < size; ++y) {
            for (std::int32_t x = 0; x < size; ++x) {
                if (!inside(x, y)) continue;
                const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) ||
                                  !inside(x, y + 1);
                tile.set(x, y, edge ? colour::kBarrierOutline : yellow(part.light(x + 0.5, y + 0.5)));
                solid[index(x, y)] = true;
            }
        }
    }
    for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
            const std::int32_t sx = x - shadow_dx;
            const std::int32_t sy = y - shadow_dy;
            if (solid[index(x, y)] || sx < 0 || sy < 0 || sx >= size || sy >= size) continue;
            if (solid[index(sx, sy)]) tile.set(x, y, sand_colour(x, y, 6.0));
        }
    }
}

}  // namespace

void draw_horizontal_barrier(IndexImage& tile) {
    draw_barrier(tile,
                 {rail(10.0, 21.0, 32.0, 21.0, 3.0), ball(10.0, 21.0, 5.0), ball(32.0, 21.0, 5.0)},
                 1, 3);
}

void draw_diagonal_barrier(IndexImage& tile) {
    draw_barrier(tile,
                 {rail(17.5, 7.5, 24.5, 34.5, 2.5), ball(17.5, 7.5, 4.5), ball(24.5, 34.5, 4.5)},
                 3, 1);
}

}  // namespace qv::sheetgen
