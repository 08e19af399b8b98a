// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tracking.h"
#include "ui/bitmaploader.h"
#include "ui/timage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zoravek {

// The map view: the map file path, loading, and the two lines of the target tracking.
class MapView : public MapDrawing
{
public:
    explicit MapView(TImage& image);

    const std::string& MapFilePath() const { return path_; }
    void SetMapFilePath(std::string path) { path_ = std::move(path); }

    // Loads the bitmap file into the map picture; on failure raises and the picture is unchanged.
    void LoadMapPicture(const std::string& path);

    // Shows the map as the map file holds it now, without lines, and draws the red bearing line.
    // The file is decoded again only when it has changed since it was last decoded; otherwise
    // the lines drawn since are erased from the decoded map kept in memory. With no map path, or a
    // map that cannot be loaded, draws on a blank white picture; the load error's text goes to
    // OnReloadError and nothing is raised.
    void DrawBearingLine(std::int32_t azimuth) override;
    // Blue line from the map centre to the point, over what the view shows.
    void DrawTargetLine(MapPoint point) override;
    // The map as it was loaded, without the lines drawn on it since (or a blank picture when
    // they were drawn without a map).
    void EraseLines();

    // The map as loaded, without lines; null without one.
    const QImage& Unmarked() const { return unmarked_; }

    std::function<void(const std::string& message)> OnReloadError;
    // After each red line, with its azimuth: what is painted over the view follows it.
    std::function<void(std::int32_t azimuth)> OnBearingLine;

private:
    // Puts a freshly decoded map in the view and keeps it, unmarked, for the next reports.
    void ShowDecoded(const std::string& path, LoadedBitmap map);
    // Draws a line given in Image1's coordinates where it shows on the map: the antenna is at
    // the view's centre whatever the map's size.
    void DrawLine(const QColor& colour, MapPoint from, MapPoint to);

    TImage& image_;
    std::string path_;

    // The last map decoded, without lines, and the file it came from.
    QImage unmarked_;
    bool unmarkedOneBit_ = false;
    std::string unmarkedPath_;
    std::optional<FileIdentity> unmarkedFile_;
    std::uint64_t unmarkedGeneration_ = 0; // the view's bitmap generation that shows it
};

} // namespace zoravek
