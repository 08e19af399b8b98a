#pragma once

#include "core/tracking.h"
#include "ui/bitmaploader.h"
#include "ui/timage.h"

#include <cstdint>
#include <functional>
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

    // Reloads the map from the map file path and draws the red bearing line. With no map path, or a
    // map that cannot be reloaded, draws on a blank white picture; the load error's text goes to
    // OnReloadError and nothing is raised.
    void DrawBearingLine(std::int32_t azimuth) override;
    // Blue line from the map centre to the point, over what the view shows.
    void DrawTargetLine(MapPoint point) override;

    std::function<void(const std::string& message)> OnReloadError;

private:
    TImage& image_;
    std::string path_;
};

} // namespace zoravek
