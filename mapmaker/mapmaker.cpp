// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapmaker/mapmaker.h"

#include "core/text.h"
#include "mapmaker/bmpfile.h"
#include "mapmaker/georef.h"
#include "mapmaker/glyphs.h"
#include "mapmaker/worlddata.h"
#include "settings/atomicfile.h"

#include <GeographicLib/GeodesicLine.hpp>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace zoravek::mapmaker {

namespace {

    using namespace colours;

    constexpr double kPi = 3.14159265358979323846;
    constexpr double kMetresPerDegree = 111195.0;

    // A drawn line is a run of steps no longer than this; a step that stays longer after every
    // split (a line through the antipode) is left out.
    constexpr double kMaxStepPixels = 2.0;
    constexpr int kMaxSplits = 14;

    // Follows lines of the Earth onto the map: geodesic between consecutive points, split at
    // geodesic midpoints until every step is short on the map, cut at the rim.
    class LineTracer
    {
    public:
        LineTracer(const MapProjection& projection, std::vector<QPolygonF>& out)
            : projection_(projection)
            , out_(out)
            , rimMetres_(projection.RadiusKm() * 1000.0)
            // Points closer than half a pixel near the centre add nothing but time.
            , minStepMetres_(0.5 / projection.Scale())
        {
        }

        void Trace(const std::vector<GeoPoint>& line)
        {
            if (line.empty())
                return;
            Node last = MakeNode(line.front());
            GeoPoint kept = line.front();
            for (std::size_t i = 1; i < line.size(); ++i) {
                if (i + 1 < line.size() && RoughMetres(kept, line[i]) < minStepMetres_)
                    continue;
                kept = line[i];
                const Node next = MakeNode(kept);
                Segment(last, next, 0);
                last = next;
            }
            Break();
        }

    private:
        struct Node
        {
            GeoPoint geo;
            MapProjection::Projected at;
        };

        Node MakeNode(GeoPoint p) const { return Node { p, projection_.Project(p) }; }

        static double RoughMetres(GeoPoint a, GeoPoint b)
        {
            double dlon = std::remainder(b.lon - a.lon, 360.0);
            dlon *= std::cos((a.lat + b.lat) * kPi / 360.0);
            return std::hypot(b.lat - a.lat, dlon) * kMetresPerDegree;
        }

        static double Pixels(const PixelPoint& a, const PixelPoint& b)
        {
            return std::hypot(b.x - a.x, b.y - a.y);
        }

        void Segment(const Node& a, const Node& b, int splits)
        {
            if (Pixels(a.at.at, b.at.at) <= kMaxStepPixels) {
                Step(a, b);
                return;
            }
            const GeographicLib::GeodesicLine line
                = projection_.Earth().InverseLine(a.geo.lat, a.geo.lon, b.geo.lat, b.geo.lon);
            const double length = line.Distance();
            // No point of the geodesic can come nearer the station than this, so nothing is
            // visible.
            if ((a.at.metres + b.at.metres - length) / 2.0 > rimMetres_) {
                Break();
                return;
            }
            if (splits >= kMaxSplits || length < 1.0) {
                Break();
                return;
            }
            GeoPoint mid;
            line.Position(length / 2.0, mid.lat, mid.lon);
            const Node m = MakeNode(mid);
            Segment(a, m, splits + 1);
            Segment(m, b, splits + 1);
        }

        bool Inside(const Node& n) const { return n.at.metres <= rimMetres_; }

        // Where the straight step from a to b meets the rim (a short step, so straight is close).
        PixelPoint Crossing(const PixelPoint& a, const PixelPoint& b) const
        {
            const PixelPoint c = projection_.Centre();
            const double r = projection_.RimPixels();
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double fx = a.x - c.x, fy = a.y - c.y;
            const double qa = dx * dx + dy * dy;
            const double qb = 2 * (fx * dx + fy * dy);
            const double qc = fx * fx + fy * fy - r * r;
            const double disc = std::max(0.0, qb * qb - 4 * qa * qc);
            double t = (-qb + std::sqrt(disc)) / (2 * qa);
            if (t < 0.0 || t > 1.0)
                t = (-qb - std::sqrt(disc)) / (2 * qa);
            t = std::clamp(t, 0.0, 1.0);
            return PixelPoint { a.x + t * dx, a.y + t * dy };
        }

        void Step(const Node& a, const Node& b)
        {
            const bool inA = Inside(a), inB = Inside(b);
            if (inA && inB) {
                Add(a.at.at);
                Add(b.at.at);
            } else if (inA) {
                Add(a.at.at);
                Add(Crossing(a.at.at, b.at.at));
                Break();
            } else if (inB) {
                Break();
                Add(Crossing(a.at.at, b.at.at));
                Add(b.at.at);
            } else {
                Break();
            }
        }

        void Add(const PixelPoint& p)
        {
            const QPointF q(p.x, p.y);
            if (current_.isEmpty() || current_.back() != q)
                current_ << q;
        }

        void Break()
        {
            if (current_.size() >= 2)
                out_.push_back(current_);
            current_.clear();
        }

        const MapProjection& projection_;
        std::vector<QPolygonF>& out_;
        double rimMetres_;
        double minStepMetres_;
        QPolygonF current_;
    };

    int Cores()
    {
        return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    }

    // Runs job(0) .. job(count - 1), each once, on every core; this thread takes part. A job's
    // exception is thrown here once every job has stopped.
    template <class Job> void OnAllCores(int count, const Job& job)
    {
        if (count <= 0)
            return;
        const int threads = std::min(count, Cores());
        std::atomic<int> next { 0 };
        std::mutex lock;
        std::exception_ptr failure;
        const auto work = [&] {
            for (int k = next++; k < count; k = next++) {
                try {
                    job(k);
                } catch (...) {
                    const std::lock_guard guard(lock);
                    if (!failure)
                        failure = std::current_exception();
                    next = count;
                }
            }
        };
        {
            std::vector<std::jthread> helpers;
            try {
                for (int t = 1; t < threads; ++t)
                    helpers.emplace_back(work);
            } catch (const std::system_error&) {
                // No more threads to be had: the ones running and this one share the work.
            }
            work();
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    // Traces several sets of lines at once, in pieces on every core; each set's lines come out in
    // the order a single tracer would give them.
    std::vector<std::vector<QPolygonF>> Trace(const MapProjection& projection,
        const std::vector<const std::vector<std::vector<GeoPoint>>*>& sets)
    {
        constexpr std::size_t kPointsPerPiece = 20000;
        struct Piece
        {
            std::size_t set, from, to;
            std::vector<QPolygonF> out;
        };
        std::vector<Piece> pieces;
        for (std::size_t k = 0; k < sets.size(); ++k) {
            const auto& lines = *sets[k];
            std::size_t from = 0, points = 0;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                points += lines[i].size();
                if (points >= kPointsPerPiece || i + 1 == lines.size()) {
                    pieces.push_back(Piece { k, from, i + 1, {} });
                    from = i + 1;
                    points = 0;
                }
            }
        }
        OnAllCores(static_cast<int>(pieces.size()), [&](int k) {
            Piece& piece = pieces[static_cast<std::size_t>(k)];
            LineTracer tracer(projection, piece.out);
            const auto& lines = *sets[piece.set];
            for (std::size_t i = piece.from; i < piece.to; ++i)
                tracer.Trace(lines[i]);
        });
        std::vector<std::vector<QPolygonF>> out(sets.size());
        for (Piece& piece : pieces)
            out[piece.set].insert(out[piece.set].end(), std::make_move_iterator(piece.out.begin()),
                std::make_move_iterator(piece.out.end()));
        return out;
    }

    std::vector<std::vector<GeoPoint>> Degrees(const std::vector<Polyline>& lines)
    {
        std::vector<std::vector<GeoPoint>> out;
        out.reserve(lines.size());
        for (const Polyline& line : lines) {
            auto& geo = out.emplace_back();
            geo.reserve(line.size());
            for (const GridPoint& p : line)
                geo.push_back(
                    GeoPoint { double(p.lat) / kUnitsPerDegree, double(p.lon) / kUnitsPerDegree });
        }
        return out;
    }

    // Meridians and parallels every 30 degrees, as lines of one-degree steps.
    std::vector<std::vector<GeoPoint>> Graticule()
    {
        std::vector<std::vector<GeoPoint>> out;
        for (int lon = -180; lon < 180; lon += 30) {
            auto& m = out.emplace_back();
            for (int lat = -90; lat <= 90; ++lat)
                m.push_back(GeoPoint { double(lat), double(lon) });
        }
        for (int lat = -60; lat <= 60; lat += 30) {
            auto& p = out.emplace_back();
            for (int lon = -180; lon <= 180; ++lon)
                p.push_back(GeoPoint { double(lat), double(lon) });
        }
        return out;
    }

    // Where the land raster is all land or all sea, in squares of kCells by kCells cells, so that
    // the fill can colour a block of pixels at once when every cell it could reach agrees.
    class LandSummary
    {
    public:
        static constexpr int kCells = 8; // a row's eight cells are read as one word

        explicit LandSummary(const LandRaster& land)
            : width_(land.width)
            , height_(land.height)
            , columns_((land.width + kCells - 1) / kCells)
            , squares_(static_cast<std::size_t>(columns_) * ((land.height + kCells - 1) / kCells),
                  kUnset)
        {
            constexpr std::uint64_t kAllLand = 0x0101010101010101;
            for (int r = 0; r < height_; ++r) {
                const std::uint8_t* row = land.land.data() + static_cast<std::size_t>(r) * width_;
                std::int8_t* squares
                    = squares_.data() + static_cast<std::size_t>(r / kCells) * columns_;
                for (int c = 0; c < width_; c += kCells) {
                    std::int8_t cells = kMixed;
                    if (c + kCells <= width_) {
                        // Eight cells at a time: most of the world is all sea or all land.
                        std::uint64_t eight = 0;
                        std::memcpy(&eight, row + c, sizeof eight);
                        cells = eight == 0 ? 0 : eight == kAllLand ? 1 : kMixed;
                    }
                    if (cells == kMixed) {
                        cells = row[c] != 0 ? 1 : 0;
                        for (int k = c + 1; k < std::min(width_, c + kCells); ++k)
                            if ((row[k] != 0 ? 1 : 0) != cells)
                                cells = kMixed;
                    }
                    std::int8_t& square = squares[c / kCells];
                    square = square == kUnset || square == cells ? cells : kMixed;
                }
            }
        }

        // 1 when the cells of rows r0..r1 and columns c0..c1 are all land, 0 all sea, else -1.
        int Uniform(int r0, int r1, int c0, int c1) const
        {
            if (width_ <= 0 || height_ <= 0)
                return kMixed;
            r0 = std::clamp(r0, 0, height_ - 1) / kCells;
            r1 = std::clamp(r1, 0, height_ - 1) / kCells;
            c0 = std::clamp(c0, 0, width_ - 1) / kCells;
            c1 = std::clamp(c1, 0, width_ - 1) / kCells;
            const std::int8_t first = squares_[static_cast<std::size_t>(r0) * columns_ + c0];
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c)
                    if (squares_[static_cast<std::size_t>(r) * columns_ + c] != first)
                        return kMixed;
            return first;
        }

        int Width() const { return width_; }
        int Height() const { return height_; }

    private:
        static constexpr std::int8_t kUnset = 2;
        static constexpr std::int8_t kMixed = -1;
        int width_;
        int height_;
        int columns_;
        std::vector<std::int8_t> squares_;
    };

    // A node of the fill's grid: the place as a point of the unit sphere, and the longitude and the
    // distance from the axis of that point (what bounds the places between nodes).
    struct FillNode
    {
        std::array<double, 3> v {};
        double lon = 0;
        double axis = 0;
    };

    // Every pixel inside the rim is land or sea. The place under each pixel comes from the
    // projection on a coarse grid and is interpolated between its nodes as a point of the unit
    // sphere, which varies smoothly everywhere on the disc, the antipode on the rim included.
    //
    // An interpolated point is a weighted mean of its cell's four nodes, so its longitude lies
    // between theirs and its latitude within bounds got from their z and axis distances: when all
    // raster cells within those bounds agree, the whole block of pixels takes their colour without
    // a pixel being placed, and gets exactly the colour each pixel would have got.
    void FillDisc(QImage& image, const MapProjection& projection, const LandRaster& land,
        const LandSummary* summary)
    {
        constexpr int kStep = 4;
        constexpr double kDegrees = 180.0 / kPi;
        // Far above the rounding of the interpolation, far below a raster cell.
        constexpr double kSlackDegrees = 1e-9;
        const int size = projection.Size();
        const PixelPoint c = projection.Centre();
        const double rim = projection.RimPixels();
        const int nodes = size / kStep + 2;
        std::vector<FillNode> grid(static_cast<std::size_t>(nodes) * nodes);
        const double reach = rim + 2 * kStep;
        OnAllCores(nodes, [&](int j) {
            for (int i = 0; i < nodes; ++i) {
                const PixelPoint at { double(i * kStep), double(j * kStep) };
                if (std::hypot(at.x - c.x, at.y - c.y) > reach)
                    continue;
                const GeoPoint g = projection.Unproject(at);
                const double phi = g.lat * kPi / 180.0, lambda = g.lon * kPi / 180.0;
                FillNode& n = grid[static_cast<std::size_t>(j) * nodes + i];
                n.v = { std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda),
                    std::sin(phi) };
                n.lon = std::atan2(n.v[1], n.v[0]) * kDegrees;
                n.axis = std::hypot(n.v[0], n.v[1]);
            }
        });

        const auto inside = [&](int x, int y) {
            const double dx = x - c.x, dy = y - c.y;
            return dx * dx + dy * dy <= rim * rim;
        };
        // The colour every pixel of the cell's block gets, or -1 when they must be looked at one
        // by one.
        const auto blockColour = [&](const FillNode* corner[4]) {
            double lonMin = 360, lonMax = -360, axisMin = 2, axisMax = 0, zMin = 2, zMax = -2;
            for (int k = 0; k < 4; ++k) {
                lonMin = std::min(lonMin, corner[k]->lon);
                lonMax = std::max(lonMax, corner[k]->lon);
                axisMin = std::min(axisMin, corner[k]->axis);
                axisMax = std::max(axisMax, corner[k]->axis);
                zMin = std::min(zMin, corner[k]->v[2]);
                zMax = std::max(zMax, corner[k]->v[2]);
            }
            // Near a pole, or across the date line: no simple bounds.
            if (!summary || axisMin < 1e-6 || lonMax - lonMin > 90)
                return -1;
            const double axisLow = axisMin * std::cos((lonMax - lonMin) / 2 / kDegrees);
            const double latMax = std::atan2(zMax, zMax >= 0 ? axisLow : axisMax) * kDegrees;
            const double latMin = std::atan2(zMin, zMin >= 0 ? axisMax : axisLow) * kDegrees;
            // The raster's own rounding of a place to a cell, as LandRaster::IsLand does.
            const auto row = [&](double lat) {
                return static_cast<int>((90.0 - lat) * summary->Height() / 180.0);
            };
            const auto column = [&](double lon) {
                return static_cast<int>((lon + 180.0) * summary->Width() / 360.0);
            };
            return summary->Uniform(row(latMax + kSlackDegrees), row(latMin - kSlackDegrees),
                column(lonMin - kSlackDegrees), column(lonMax + kSlackDegrees));
        };

        uchar* const bits = image.bits();
        const auto stride = static_cast<std::size_t>(image.bytesPerLine());
        OnAllCores((size + kStep - 1) / kStep, [&](int j) {
            const int y0 = j * kStep, y1 = std::min(size, y0 + kStep);
            for (int i = 0; i * kStep < size; ++i) {
                const int x0 = i * kStep, x1 = std::min(size, x0 + kStep);
                const FillNode* corner[4] = { &grid[static_cast<std::size_t>(j) * nodes + i],
                    &grid[static_cast<std::size_t>(j) * nodes + i + 1],
                    &grid[static_cast<std::size_t>(j + 1) * nodes + i],
                    &grid[static_cast<std::size_t>(j + 1) * nodes + i + 1] };
                const bool whole = inside(x0, y0) && inside(x1 - 1, y0) && inside(x0, y1 - 1)
                    && inside(x1 - 1, y1 - 1);
                const int colour = whole ? blockColour(corner) : -1;
                for (int y = y0; y < y1; ++y) {
                    auto* line
                        = reinterpret_cast<QRgb*>(bits + static_cast<std::size_t>(y) * stride);
                    if (colour >= 0) {
                        std::fill(line + x0, line + x1, colour ? kLand : kSea);
                        continue;
                    }
                    const double fy = double(y % kStep) / kStep;
                    for (int x = x0; x < x1; ++x) {
                        if (!inside(x, y))
                            continue;
                        const double fx = double(x % kStep) / kStep;
                        double v[3];
                        for (int k = 0; k < 3; ++k)
                            v[k] = (corner[0]->v[k] * (1 - fx) + corner[1]->v[k] * fx) * (1 - fy)
                                + (corner[2]->v[k] * (1 - fx) + corner[3]->v[k] * fx) * fy;
                        const double lat = std::atan2(v[2], std::hypot(v[0], v[1])) * 180.0 / kPi;
                        const double lon = std::atan2(v[1], v[0]) * 180.0 / kPi;
                        line[x] = land.IsLand(lat, lon) ? kLand : kSea;
                    }
                }
            }
        });
    }

    // The distance between range rings: a round figure giving three to six rings.
    int RingStep(int radiusKm)
    {
        constexpr int kSteps[] = { 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 2500, 5000 };
        for (int step : kSteps)
            if (step * 6 >= radiusKm)
                return step;
        return 5000;
    }

    QPen Pen(QRgb colour, double width, Qt::PenStyle style = Qt::SolidLine)
    {
        QPen pen { QColor(colour), width, style, Qt::RoundCap, Qt::RoundJoin };
        return pen;
    }

    // Unit vector of a compass bearing on the map: 0 up, clockwise.
    QPointF Direction(double bearingDeg)
    {
        const double a = bearingDeg * kPi / 180.0;
        return QPointF(std::sin(a), -std::cos(a));
    }

    void DrawFigures(QPainter& painter, const MapProjection& projection)
    {
        const int s = projection.TextScale();
        const QPointF c(projection.Centre().x, projection.Centre().y);
        const double rim = projection.RimPixels();

        const int step = RingStep(projection.RadiusKm());
        painter.setPen(Pen(kRing, s, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        for (int km = step; km < projection.RadiusKm() * 0.97; km += step) {
            const double r = km * 1000.0 * projection.Scale();
            painter.drawEllipse(c, r, r);
        }

        painter.setPen(Pen(kRim, s));
        painter.drawEllipse(c, rim, rim);
        for (int bearing = 0; bearing < 360; bearing += 10) {
            const QPointF u = Direction(bearing);
            const double length = (bearing % 30 == 0 ? 5 : 3) * s;
            painter.drawLine(c + u * rim, c + u * (rim + length));
        }
    }

    void DrawStation(QImage& image, const MapProjection& projection)
    {
        const int s = projection.TextScale();
        const int cx = static_cast<int>(projection.Centre().x);
        const int cy = static_cast<int>(projection.Centre().y);
        const int arm = 3 * s;
        for (int d = -arm; d <= arm; ++d)
            for (int t = 0; t < s; ++t) {
                image.setPixel(cx + d, cy - s / 2 + t, kInk);
                image.setPixel(cx - s / 2 + t, cy + d, kInk);
            }
    }

    void DrawCentredText(QImage& image, QPointF at, const std::string& text, int s)
    {
        const int x = static_cast<int>(std::lround(at.x() - TextWidth(text, s) / 2.0));
        const int y = static_cast<int>(std::lround(at.y() - TextHeight(s) / 2.0));
        DrawText(image, x, y, text, s, kInk, kHalo);
    }

    // The locator as the map shows it, the subsquare in capitals too: the face's own small
    // letters are there for the unit of distance.
    std::string Capitals(std::string text)
    {
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return text;
    }

    void DrawLabels(QImage& image, const MapProjection& projection, const std::string& locator)
    {
        const int s = projection.TextScale();
        const QPointF c(projection.Centre().x, projection.Centre().y);
        const double rim = projection.RimPixels();
        const int h = TextHeight(s);

        // Bearings outside the rim, beyond their ticks, the label's box just clear of them.
        for (int bearing = 0; bearing < 360; bearing += 30) {
            const std::string text = std::to_string(bearing);
            const QPointF u = Direction(bearing);
            const double half
                = std::abs(u.x()) * TextWidth(text, s) / 2.0 + std::abs(u.y()) * h / 2.0;
            DrawCentredText(image, c + u * (rim + 7 * s + half), text, s);
        }
        // The cardinal points just inside the rim.
        const char* cardinal[] = { "N", "E", "S", "W" };
        for (int k = 0; k < 4; ++k)
            DrawCentredText(image, c + Direction(90 * k) * (rim - 4 * s - h / 2.0), cardinal[k], s);

        // Range rings labelled where they cross the line to the north, right of it.
        const int step = RingStep(projection.RadiusKm());
        for (int km = step; km < projection.RadiusKm() * 0.97; km += step) {
            const double r = km * 1000.0 * projection.Scale();
            const std::string text = Text::tr("%1 км", Text::Grouped(km));
            DrawText(image, static_cast<int>(c.x()) + 3 * s, static_cast<int>(c.y() - r) - h - s,
                text, s, kInk, kHalo);
        }

        DrawText(image, 3 * s, 3 * s, Capitals(locator), s, kInk, kHalo);
        DrawText(image, 3 * s, 3 * s + h + 3 * s,
            Text::tr("%1 км", Text::Grouped(projection.RadiusKm())), s, kInk, kHalo);
        DrawStation(image, projection);
    }

} // namespace

void CheckRequest(const MapRequest& request)
{
    CanonicalLocator(request.locator);
    if (request.size < kMinSize || request.size > kMaxSize)
        throw Exception(Text::tr("Размер карты должен быть от %1 до %2 точек", kMinSize, kMaxSize));
    if (request.radiusKm < kMinRadiusKm || request.radiusKm > kWholeWorldKm)
        throw Exception(
            Text::tr("Радиус карты должен быть от %1 до %2 км", kMinRadiusKm, kWholeWorldKm));
}

QImage MakeMap(const MapRequest& request, MapWork work)
{
    CheckRequest(request);
    const std::string locator = CanonicalLocator(request.locator);
    const MapProjection projection(LocatorCentre(locator), request.size, request.radiusKm);
    const WorldData& world = BuiltInWorld();
    static const LandSummary summary(world.land);

    QImage image(request.size, request.size, QImage::Format_RGB32);
    image.fill(kBackground);
    FillDisc(image, projection, world.land, work == MapWork::Plain ? nullptr : &summary);

    const auto graticule = Graticule();
    const auto borders = Degrees(world.borders);
    const auto coasts = Degrees(world.coastlines);
    const auto traced = Trace(projection, { &graticule, &borders, &coasts });
    uchar* const bits = image.bits();
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    const int s = projection.TextScale();
    const struct
    {
        const std::vector<QPolygonF>& lines;
        QRgb colour;
        double width;
    } layers[] = { { traced[0], kGrid, 0.8 * s }, { traced[1], kBorder, 0.8 * s },
        { traced[2], kCoast, 1.0 * s } };

    // The lines in bands of rows, one painter each on a copy of its rows and a few more above and
    // below: antialiasing differs in the rows along a painter's edge, so only the band's own rows,
    // painted as one painter over the whole map would, go back into the map.
    // Each band holds about as many of the lines' points, most of the drawing's work.
    const int bandCount = work == MapWork::Plain ? 1 : Cores();
    std::vector<std::size_t> pointsInRow(static_cast<std::size_t>(request.size) + 1);
    std::size_t points = 0;
    for (const auto& layer : layers)
        for (const QPolygonF& line : layer.lines)
            for (const QPointF& p : line) {
                ++pointsInRow[static_cast<std::size_t>(
                    std::clamp(static_cast<int>(p.y()), 0, request.size))];
                ++points;
            }
    constexpr int kSpare = 4;
    struct Band
    {
        int top, rows, first;
        QImage part;
    };
    std::vector<Band> bands;
    std::size_t counted = 0;
    for (int top = 0, y = 0; top < request.size; top = y) {
        const std::size_t share = points * (bands.size() + 1) / bandCount;
        while (y < request.size && (counted < share || y == top))
            counted += pointsInRow[static_cast<std::size_t>(y++)];
        if (static_cast<int>(bands.size()) + 1 == bandCount)
            y = request.size;
        const int first = std::max(0, top - kSpare);
        const int last = std::min(request.size, y + kSpare);
        bands.push_back(
            Band { top, y - top, first, image.copy(0, first, request.size, last - first) });
    }
    OnAllCores(static_cast<int>(bands.size()), [&](int k) {
        Band& band = bands[static_cast<std::size_t>(k)];
        QPainter painter(&band.part);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Map point (i, j) is the middle of pixel (i, j), as a click on that pixel gives.
        painter.translate(0.5, 0.5 - band.first);
        // A line reaches this far beyond its points: half the widest pen, and antialiasing.
        const double margin = s + 2.0;
        const QRectF reach(-margin, band.first - margin, request.size + 2 * margin,
            band.part.height() + 2 * margin);
        for (const auto& layer : layers) {
            painter.setPen(Pen(layer.colour, layer.width));
            for (const QPolygonF& line : layer.lines)
                if (line.boundingRect().intersects(reach))
                    painter.drawPolyline(line);
        }
    });
    for (const Band& band : bands)
        for (int y = band.top; y < band.top + band.rows; ++y)
            std::copy_n(band.part.constScanLine(y - band.first), request.size * sizeof(QRgb),
                bits + static_cast<std::size_t>(y) * stride);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.translate(0.5, 0.5);
        DrawFigures(painter, projection);
    }
    DrawLabels(image, projection, locator);
    return image;
}

std::string MakeMapFile(const MapRequest& request, const std::string& path)
{
    const std::vector<std::uint8_t> bytes = EncodeBmp24(MakeMap(request));
    try {
        WriteFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const FileWriteError& error) {
        throw Exception(
            Text::tr("Не удалось записать карту %1: %2", path, std::strerror(error.Error())));
    }
    try {
        WriteGeoref(path,
            GeorefOf(
                MapProjection(LocatorCentre(request.locator), request.size, request.radiusKm)));
    } catch (const Exception& e) {
        return e.what();
    }
    return {};
}

std::string MapFileName(const MapRequest& request)
{
    std::string name = CanonicalLocator(request.locator);
    name.append("-").append(std::to_string(request.size));
    if (request.radiusKm != kWholeWorldKm)
        name.append("-").append(std::to_string(request.radiusKm)).append("km");
    return name.append(".bmp");
}

} // namespace zoravek::mapmaker
