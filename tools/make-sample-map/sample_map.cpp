// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/make-sample-map/sample_map.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zoravek {

namespace {

    constexpr int kSize = 400;
    constexpr double kCentre = 200.0;
    constexpr double kDisc = 180.0; // the bearing line's length: it ends on the disc's edge
    constexpr double kBezel = 198.0;
    constexpr double kPi = 3.14159265358979323846;

    // Land and sea from a few octaves of value noise with a fixed seed: the same map every build.
    double Lattice(int x, int y)
    {
        std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u
            + static_cast<std::uint32_t>(y) * 668265263u + 0x9e3779b9u;
        h = (h ^ (h >> 13)) * 1274126177u;
        h ^= h >> 16;
        return (h & 0xffffu) / 65535.0;
    }

    double Smooth(double t)
    {
        return t * t * (3 - 2 * t);
    }

    double ValueNoise(double x, double y)
    {
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        const double fx = Smooth(x - x0);
        const double fy = Smooth(y - y0);
        const double top = Lattice(x0, y0) + (Lattice(x0 + 1, y0) - Lattice(x0, y0)) * fx;
        const double bottom
            = Lattice(x0, y0 + 1) + (Lattice(x0 + 1, y0 + 1) - Lattice(x0, y0 + 1)) * fx;
        return top + (bottom - top) * fy;
    }

    double Elevation(double x, double y)
    {
        double sum = 0;
        double amplitude = 0.55;
        double frequency = 1.0 / 90.0;
        for (int octave = 0; octave < 5; ++octave) {
            sum += amplitude * ValueNoise(x * frequency + 17.3, y * frequency + 5.1);
            amplitude *= 0.5;
            frequency *= 2.0;
        }
        return sum;
    }

    QRgb Mix(QRgb a, QRgb b, double t)
    {
        auto c = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
        return qRgb(c(qRed(a), qRed(b)), c(qGreen(a), qGreen(b)), c(qBlue(a), qBlue(b)));
    }

    QRgb Terrain(double e)
    {
        constexpr double kShore = 0.50;
        if (e < kShore) {
            const double depth = std::min(1.0, (kShore - e) / 0.22);
            return Mix(qRgb(176, 214, 228), qRgb(110, 160, 196), depth);
        }
        const double height = std::min(1.0, (e - kShore) / 0.25);
        if (height < 0.04)
            return qRgb(226, 214, 168); // beach
        if (height < 0.55)
            return Mix(qRgb(150, 190, 120), qRgb(186, 196, 130), height / 0.55);
        return Mix(qRgb(186, 196, 130), qRgb(178, 150, 116), (height - 0.55) / 0.45);
    }

    // A small stroke font for the bezel labels, on a grid 4 wide and 6 high, so the map looks the
    // same on every machine whatever fonts it has.
    std::vector<std::vector<QPointF>> Glyph(char c)
    {
        using P = QPointF;
        switch (c) {
        case '0':
            return { { P(1, 0), P(3, 0), P(4, 1), P(4, 5), P(3, 6), P(1, 6), P(0, 5), P(0, 1),
                P(1, 0) } };
        case '1':
            return { { P(1, 1), P(2, 0), P(2, 6) }, { P(1, 6), P(3, 6) } };
        case '2':
            return { { P(0, 1), P(1, 0), P(3, 0), P(4, 1), P(4, 2), P(0, 6), P(4, 6) } };
        case '3':
            return { { P(0, 0), P(4, 0), P(2, 2.5), P(3, 2.5), P(4, 3.5), P(4, 5), P(3, 6), P(1, 6),
                P(0, 5) } };
        case '4':
            return { { P(3, 6), P(3, 0), P(0, 4), P(4, 4) } };
        case '5':
            return { { P(4, 0), P(0, 0), P(0, 2.7), P(3, 2.7), P(4, 3.7), P(4, 5), P(3, 6),
                P(0, 6) } };
        case '6':
            return { { P(3.5, 0), P(1, 0), P(0, 1), P(0, 5), P(1, 6), P(3, 6), P(4, 5), P(4, 4),
                P(3, 3), P(0, 3) } };
        case '7':
            return { { P(0, 0), P(4, 0), P(1.5, 6) } };
        case '8':
            return {
                { P(1, 0), P(3, 0), P(4, 1), P(4, 2), P(3, 3), P(1, 3), P(0, 2), P(0, 1), P(1, 0) },
                { P(1, 3), P(3, 3), P(4, 4), P(4, 5), P(3, 6), P(1, 6), P(0, 5), P(0, 4), P(1, 3) }
            };
        case '9':
            return { { P(4, 3), P(1, 3), P(0, 2), P(0, 1), P(1, 0), P(3, 0), P(4, 1), P(4, 5),
                P(3, 6), P(0.5, 6) } };
        case 'N':
            return { { P(0, 6), P(0, 0), P(4, 6), P(4, 0) } };
        case 'E':
            return { { P(4, 0), P(0, 0), P(0, 6), P(4, 6) }, { P(0, 3), P(3, 3) } };
        case 'S':
            return { { P(4, 1), P(3, 0), P(1, 0), P(0, 1), P(0, 2), P(1, 3), P(3, 3), P(4, 4),
                P(4, 5), P(3, 6), P(1, 6), P(0, 5) } };
        case 'W':
            return { { P(0, 0), P(1, 6), P(2, 2), P(3, 6), P(4, 0) } };
        default:
            return {};
        }
    }

    // Draws the text centred on the point, upright, `unit` pixels to a grid step.
    void DrawLabel(QPainter& painter, std::string_view text, QPointF centre, double unit)
    {
        constexpr double kAdvance = 5.5;
        const double width = (static_cast<double>(text.size()) * kAdvance - 1.5) * unit;
        const QPointF origin = centre - QPointF(width / 2, 3 * unit);
        QPainterPath path;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const QPointF at = origin + QPointF(static_cast<double>(i) * kAdvance * unit, 0);
            for (const auto& stroke : Glyph(text[i])) {
                path.moveTo(at + stroke.front() * unit);
                for (std::size_t k = 1; k < stroke.size(); ++k)
                    path.lineTo(at + stroke[k] * unit);
            }
        }
        painter.drawPath(path);
    }

    // Screen point of an azimuth (0 up, clockwise) at a distance from the centre.
    QPointF AtBearing(double degrees, double radius)
    {
        const double a = (degrees - 90.0) * kPi / 180.0;
        return { kCentre + radius * std::cos(a), kCentre + radius * std::sin(a) };
    }

} // namespace

QImage MakeSampleMap()
{
    QImage map(kSize, kSize, QImage::Format_RGB32);
    map.fill(kSampleMapOutside);

    // Land and sea over the disc, shaded a little toward the light from the north-west.
    for (int y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<QRgb*>(map.scanLine(y));
        for (int x = 0; x < kSize; ++x) {
            const double dx = x + 0.5 - kCentre;
            const double dy = y + 0.5 - kCentre;
            if (dx * dx + dy * dy > (kDisc + 1) * (kDisc + 1))
                continue;
            const double e = Elevation(x, y);
            QRgb c = Terrain(e);
            if (e >= 0.5) {
                const double slope = Elevation(x + 1, y + 1) - Elevation(x - 1, y - 1);
                c = Mix(c, slope > 0 ? qRgb(90, 90, 70) : qRgb(255, 255, 240),
                    std::min(0.35, std::abs(slope) * 6));
            }
            row[x] = c;
        }
    }

    QPainter painter(&map);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(kCentre, kCentre);

    // The bezel: a ring of parchment around the disc with its ticks and labels.
    QPainterPath bezel;
    bezel.addEllipse(centre, kBezel, kBezel);
    bezel.addEllipse(centre, kDisc, kDisc);
    painter.fillPath(bezel, QColor(238, 228, 204));
    painter.setPen(QPen(QColor(92, 84, 70), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, kBezel, kBezel);
    for (int degrees = 0; degrees < 360; degrees += 5) {
        if (degrees % 30 == 0)
            continue;
        const double inner = degrees % 10 == 0 ? kDisc + 6 : kDisc + 3.5;
        painter.setPen(QPen(QColor(92, 84, 70), degrees % 10 == 0 ? 1.0 : 0.8));
        painter.drawLine(AtBearing(degrees, kDisc), AtBearing(degrees, inner));
    }
    for (int degrees = 0; degrees < 360; degrees += 30) {
        const char* const cardinal[] = { "N", "E", "S", "W" };
        const bool isCardinal = degrees % 90 == 0;
        const std::string text = isCardinal ? cardinal[degrees / 90] : std::to_string(degrees);
        const QColor ink = degrees == 0 ? QColor(178, 34, 34) : QColor(60, 54, 44);
        painter.setPen(
            QPen(ink, isCardinal ? 1.7 : 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        DrawLabel(
            painter, text, AtBearing(degrees, (kDisc + kBezel) / 2), isCardinal ? 1.55 : 1.15);
    }

    // Range rings every quarter of the bearing line and a radial every 30 degrees.
    const QColor grid(40, 60, 80, 110);
    painter.setPen(QPen(grid, 1.0));
    for (int ring = 1; ring <= 3; ++ring)
        painter.drawEllipse(centre, kDisc * ring / 4, kDisc * ring / 4);
    painter.setPen(QPen(QColor(40, 60, 80, 170), 1.4));
    painter.drawEllipse(centre, kDisc, kDisc);
    painter.setPen(QPen(grid, 1.0, Qt::DashLine));
    for (int degrees = 0; degrees < 360; degrees += 30)
        painter.drawLine(AtBearing(degrees, kDisc / 16), AtBearing(degrees, kDisc));

    // The antenna at the centre.
    painter.setPen(QPen(QColor(30, 30, 30), 1.2));
    painter.setBrush(QColor(255, 250, 235));
    painter.drawEllipse(centre, 3.5, 3.5);
    painter.end();

    // Only the outside keeps the see-through colour: nudge any pixel inside that came out the
    // same, and make the outside exact again where antialiasing blended into it.
    for (int y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<QRgb*>(map.scanLine(y));
        for (int x = 0; x < kSize; ++x) {
            const double dx = x + 0.5 - kCentre;
            const double dy = y + 0.5 - kCentre;
            const double r2 = dx * dx + dy * dy;
            if (r2 > (kBezel + 1.5) * (kBezel + 1.5))
                row[x] = kSampleMapOutside;
            else if ((row[x] | 0xff000000u) == kSampleMapOutside)
                row[x] = kSampleMapOutside - 1;
        }
    }
    return map;
}

} // namespace zoravek
