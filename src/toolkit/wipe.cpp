// Animated blanking of a rectangle: nine sweeps that all end with the rectangle blank in
// foreground 7 on the given background. Steps follow each other without a pause: the terminal
// is brought up to date only at the next key wait, so only the end state is ever seen.
#include <algorithm>
#include <vector>

#include "toolkit/ui.h"
#include "toolkit/window.h"

namespace kelpo::toolkit {

void WindowStack::wipe_region(Wipe sweep, int bg, const layout::Box& region) {
    SweepRect w{std::max(region.top, 1), std::max(region.left, 1), std::min(region.bottom, layout::kScreenRows),
                std::min(region.right, layout::kScreenCols)};
    if (w.top > w.bottom || w.left > w.right) return;
    const platform::ScreenCell blank{' ', make_attribute(7, bg)};
    auto fill = [&](int t, int l, int b, int r) {
        for (int row = std::max(t, w.top); row <= std::min(b, w.bottom); ++row)
            for (int col = std::max(l, w.left); col <= std::min(r, w.right); ++col) ui_.screen.set_cell(row, col, blank);
    };
    auto row_of = [&](int row) { fill(row, w.left, row, w.right); };
    auto column_of = [&](int col) { fill(w.top, col, w.bottom, col); };

    switch (sweep) {
    case Wipe::kRowsDown:
        for (int row = w.top; row <= w.bottom; ++row) row_of(row);
        break;
    case Wipe::kRowsUp:
        for (int row = w.bottom; row >= w.top; --row) row_of(row);
        break;
    case Wipe::kColumnsFromCentre: {
        int mid = w.left + (w.right - w.left) / 2;
        for (int k = 0; mid - k >= w.left || mid + 1 + k <= w.right; ++k) {
            column_of(mid - k);
            column_of(mid + 1 + k);
        }
        break;
    }
    case Wipe::kRowsFromCentre: {
        int mid = w.top + (w.bottom - w.top) / 2;
        for (int k = 0; mid - k >= w.top || mid + 1 + k <= w.bottom; ++k) {
            row_of(mid - k);
            row_of(mid + 1 + k);
        }
        break;
    }
    case Wipe::kColumnsFromEdges:
        for (int l = w.left, r = w.right; l <= r; ++l, --r) {
            column_of(l);
            column_of(r);
        }
        break;
    case Wipe::kRowsFromEdges:
        for (int t = w.top, b = w.bottom; t <= b; ++t, --b) {
            row_of(t);
            row_of(b);
        }
        break;
    case Wipe::kGrowFromCentre:
    case Wipe::kShrinkToCentre: {
        std::vector<SweepRect> steps{sweep_start(w)};
        for (SweepRect r = steps.back(); sweep_next(r, w);) steps.push_back(r);
        if (sweep == Wipe::kShrinkToCentre) std::reverse(steps.begin(), steps.end());
        for (const SweepRect& r : steps) {
            // Both edges, and three columns inside each side, as the columns advance by three.
            fill(r.top, r.left, r.top, r.right);
            fill(r.bottom, r.left, r.bottom, r.right);
            fill(r.top + 1, r.left, r.bottom - 1, std::min(r.left + 3, r.right));
            fill(r.top + 1, std::max(r.right - 3, r.left), r.bottom - 1, r.right);
        }
        break;
    }
    default:  // kNothing, and any unknown sweep
        break;
    }
}

}  // namespace kelpo::toolkit
