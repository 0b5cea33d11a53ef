#include "correction/skew/FieldEdge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "correction/skew/StripFit.h"

namespace lumi::skew {

namespace {

// The dark pixels of rows From .. To - 1 of Column.
double Dark(const std::uint8_t* column, int from, int to) {
    int dark = 0;
    for (int y = from; y < to; ++y) dark += column[y];
    return dark;
}

// Whether rows From .. To - 1 of Column are a field.
bool Solid(const std::uint8_t* column, int from, int to) {
    return TColumnCounts::Field(Dark(column, from, to), to - from);
}

// The least-squares line through Points and its 95 percent interval, judged by their scatter about it
// (no closer than the rounding of a row).
TFieldEdge::TLine Fit(const std::vector<std::pair<double, double>>& points) {
    const auto n = static_cast<double>(points.size());
    double mx = 0, my = 0;
    for (const auto& [x, y] : points) mx += x, my += y;
    mx /= n, my /= n;
    double sxx = 0, sxy = 0;
    for (const auto& [x, y] : points) sxx += (x - mx) * (x - mx), sxy += (x - mx) * (y - my);
    const double b = sxy / sxx;
    double residuals = 0;
    for (const auto& [x, y] : points) residuals += (y - my - b * (x - mx)) * (y - my - b * (x - mx));
    const double scatter = std::max(residuals / (n - 2), 1.0 / 12);
    const int freedom = static_cast<int>(points.size()) - 2;
    return TFieldEdge::TLine{b, TStripFit::StudentT95(freedom) * std::sqrt(scatter / sxx), static_cast<int>(points.size())};
}

}  // namespace

std::optional<TFieldEdge::TLine> TFieldEdge::Straightest(const TColumnCounts& counts, TFieldWords* kept) {
    const int size = TColumnCounts::kColumn, rows = counts.Counts(false);
    // Only whole columns: the last may hold fewer pixels than a field's row needs.
    const int columns = counts.Width() / size;
    struct TRun {
        bool Below = false;  // the field lies below the edge
        int LastColumn = 0;
        double LastRow = 0;
        std::vector<std::pair<double, double>> Points;  // x of the column's middle, row of the edge
    };
    std::vector<TRun> open, closed;
    std::vector<std::pair<bool, double>> edges;
    std::vector<TRun> next;
    std::vector<std::pair<int, int>> whites;
    std::vector<int> marked;  // a buffer of RunsBesideFields
    for (int c = 0; c < columns; ++c) {
        edges.clear();
        const std::uint8_t* column = counts.Column(false, c);
        // The runs of white rows that a field meets, and the field before and after each: found from the
        // fields' rows in a column of few fields (text, a rule), else from the white runs themselves (a
        // photograph's column, all field), of which only those beside a field yield an edge.
        counts.RunsBesideFields(c, marked, whites, kept);
        for (const auto& [start, y] : whites) {
            // The field above the white: kDepth rows ending at the white, but for the one row the
            // edge may cross.
            if (start - 1 - kDepth >= 0 && Solid(column, start - 1 - kDepth, start - 1))
                edges.emplace_back(false, start - 1 - kDepth + Dark(column, start - 1 - kDepth, start) / size);
            if (y + 1 + kDepth <= rows && Solid(column, y + 1, y + 1 + kDepth))
                edges.emplace_back(true, y + 1 + kDepth - Dark(column, y, y + 1 + kDepth) / size);
        }
        const double x = c * size + size / 2.0;
        next.clear();
        for (const auto& edge : edges) {
            // Named copies: a lambda may not capture a structured binding before C++20.
            const bool below = edge.first;
            const double row = edge.second;
            auto linked = std::find_if(open.begin(), open.end(), [&](const TRun& run) {
                return run.Below == below && run.LastColumn == c - 1 && std::fabs(run.LastRow - row) <= kLink;
            });
            TRun run;
            if (linked != open.end()) {
                run = std::move(*linked);
                open.erase(linked);
            } else {
                run.Below = below;
            }
            run.LastColumn = c;
            run.LastRow = row;
            run.Points.emplace_back(x, row);
            next.push_back(std::move(run));
        }
        for (TRun& run : open)
            if (run.Points.size() >= kLeastColumns) closed.push_back(std::move(run));
        std::swap(open, next);
    }
    for (TRun& run : open)
        if (run.Points.size() >= kLeastColumns) closed.push_back(std::move(run));
    std::optional<TLine> best;
    for (const TRun& run : closed) {
        const TLine line = Fit(run.Points);
        if (!best || line.Error < best->Error) best = line;
    }
    return best;
}

}  // namespace lumi::skew
