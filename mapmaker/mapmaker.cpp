// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapmaker/mapmaker.h"

#include "mapmaker/bmpfile.h"
#include "mapmaker/georef.h"
#include "mapmaker/glyphs.h"
#include "mapmaker/worlddata.h"

#include <GeographicLib/GeodesicLine.hpp>

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <string>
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

    void Check(bool ok, const char* message)
    {
        if (!ok)
            throw Exception(message);
    }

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

    std::vector<QPolygonF> Trace(
        const MapProjection& projection, const std::vector<std::vector<GeoPoint>>& lines)
    {
        std::vector<QPolygonF> out;
        LineTracer tracer(projection, out);
        for (const auto& line : lines)
            tracer.Trace(line);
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

    // Every pixel inside the rim is land or sea. The place under each pixel comes from the
    // projection on a coarse grid and is interpolated between its nodes as a point of the unit
    // sphere, which varies smoothly everywhere on the disc, the antipode on the rim included.
    void FillDisc(QImage& image, const MapProjection& projection, const LandRaster& land)
    {
        constexpr int kStep = 4;
        const int size = projection.Size();
        const PixelPoint c = projection.Centre();
        const double rim = projection.RimPixels();
        const int nodes = size / kStep + 2;
        std::vector<std::array<double, 3>> grid(static_cast<std::size_t>(nodes) * nodes);
        const double reach = rim + 2 * kStep;
        for (int j = 0; j < nodes; ++j)
            for (int i = 0; i < nodes; ++i) {
                const PixelPoint at { double(i * kStep), double(j * kStep) };
                if (std::hypot(at.x - c.x, at.y - c.y) > reach)
                    continue;
                const GeoPoint g = projection.Unproject(at);
                const double phi = g.lat * kPi / 180.0, lambda = g.lon * kPi / 180.0;
                grid[static_cast<std::size_t>(j) * nodes + i] = { std::cos(phi) * std::cos(lambda),
                    std::cos(phi) * std::sin(lambda), std::sin(phi) };
            }
        for (int y = 0; y < size; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const int j = y / kStep;
            const double fy = double(y % kStep) / kStep;
            for (int x = 0; x < size; ++x) {
                const double dx = x - c.x, dy = y - c.y;
                if (dx * dx + dy * dy > rim * rim)
                    continue;
                const int i = x / kStep;
                const double fx = double(x % kStep) / kStep;
                const auto& n00 = grid[static_cast<std::size_t>(j) * nodes + i];
                const auto& n10 = grid[static_cast<std::size_t>(j) * nodes + i + 1];
                const auto& n01 = grid[static_cast<std::size_t>(j + 1) * nodes + i];
                const auto& n11 = grid[static_cast<std::size_t>(j + 1) * nodes + i + 1];
                double v[3];
                for (int k = 0; k < 3; ++k)
                    v[k] = (n00[k] * (1 - fx) + n10[k] * fx) * (1 - fy)
                        + (n01[k] * (1 - fx) + n11[k] * fx) * fy;
                const double lat = std::atan2(v[2], std::hypot(v[0], v[1])) * 180.0 / kPi;
                const double lon = std::atan2(v[1], v[0]) * 180.0 / kPi;
                line[x] = land.IsLand(lat, lon) ? kLand : kSea;
            }
        }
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

    void DrawLines(QPainter& painter, const std::vector<QPolygonF>& lines, const QPen& pen)
    {
        painter.setPen(pen);
        for (const QPolygonF& l : lines)
            painter.drawPolyline(l);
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
            const std::string text = std::to_string(km) + " км";
            DrawText(image, static_cast<int>(c.x()) + 3 * s, static_cast<int>(c.y() - r) - h - s,
                text, s, kInk, kHalo);
        }

        DrawText(image, 3 * s, 3 * s, locator, s, kInk, kHalo);
        DrawText(image, 3 * s, 3 * s + h + 3 * s, std::to_string(projection.RadiusKm()) + " км", s,
            kInk, kHalo);
        DrawStation(image, projection);
    }

} // namespace

void CheckRequest(const MapRequest& request)
{
    CanonicalLocator(request.locator);
    Check(request.size >= kMinSize && request.size <= kMaxSize,
        "Размер карты должен быть от 200 до 2000 точек");
    Check(request.radiusKm >= kMinRadiusKm && request.radiusKm <= kWholeWorldKm,
        "Радиус карты должен быть от 100 до 20004 км");
}

QImage MakeMap(const MapRequest& request)
{
    CheckRequest(request);
    const std::string locator = CanonicalLocator(request.locator);
    const MapProjection projection(LocatorCentre(locator), request.size, request.radiusKm);
    const WorldData& world = BuiltInWorld();

    QImage image(request.size, request.size, QImage::Format_RGB32);
    image.fill(kBackground);
    FillDisc(image, projection, world.land);

    const std::vector<QPolygonF> grid = Trace(projection, Graticule());
    const std::vector<QPolygonF> borders = Trace(projection, Degrees(world.borders));
    const std::vector<QPolygonF> coasts = Trace(projection, Degrees(world.coastlines));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Map point (i, j) is the middle of pixel (i, j), as a click on that pixel gives.
        painter.translate(0.5, 0.5);
        const int s = projection.TextScale();
        DrawLines(painter, grid, Pen(kGrid, 0.8 * s));
        DrawLines(painter, borders, Pen(kBorder, 0.8 * s));
        DrawLines(painter, coasts, Pen(kCoast, s));
        DrawFigures(painter, projection);
    }
    DrawLabels(image, projection, locator);
    return image;
}

std::string MakeMapFile(const MapRequest& request, const std::string& path)
{
    WriteFileAtomically(path, EncodeBmp24(MakeMap(request)));
    try {
        WriteGeoref(path,
            GeorefOf(MapProjection(LocatorCentre(request.locator), request.size, request.radiusKm)));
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
