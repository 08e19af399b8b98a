#pragma once

#include "core/errors.h"
#include "core/tracking.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace zoravek {

// A map picture that cannot be loaded: "Cannot open file %s", "Stream read error",
// "Bitmap image is not valid".
class EMapLoadError : public Exception
{
public:
    using Exception::Exception;
};

// A decoded map: always QImage::Format_RGB32. A file of one bit per pixel has white as its
// see-through colour, whatever its bottom-left pixel is, so the control must know.
struct LoadedBitmap
{
    QImage image;
    bool oneBit = false;
};

// The largest map we decode, in bytes of 32-bit pixels: big maps load, absurd headers do not.
inline constexpr std::int64_t kMaxMapBytes = std::int64_t { 1 } << 30;

// Reads a Windows bitmap file whole and decodes it into one 32-bit image. Raises EMapLoadError.
LoadedBitmap LoadBitmapFile(const std::string& path);
// The same on bytes already in memory.
LoadedBitmap DecodeBitmap(const QByteArray& bytes);

// The map control `Image1`: holds one bitmap (or none), paints it centred and leaves out its
// see-through colour, and reports every mouse release.
class TImage : public QWidget
{
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    // No bitmap yet.
    bool Empty() const { return empty_; }
    const QImage& Bitmap() const { return bitmap_; }
    // The bitmap came from a file of one bit per pixel: white is see-through.
    bool OneBit() const { return oneBit_; }
    // Replaces the bitmap (a null image is the 0 by 0 bitmap, not "empty"); marks the control for
    // repainting.
    void SetBitmap(QImage bitmap, bool oneBit = false);
    // The bitmap to draw on: an empty picture first gets a white bitmap of the control's size.
    QImage& Canvas();
    // Call after drawing on Canvas(): the see-through colour is worked out again at the next paint.
    void Changed();
    // Back to no bitmap at all (start-up whose stored map cannot be loaded).
    void Clear()
    {
        bitmap_ = QImage();
        empty_ = true;
        oneBit_ = false;
        stale_ = true;
        update();
    }

signals:
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage bitmap_;
    bool empty_ = true;
    bool oneBit_ = false; // the loaded file had one bit per pixel: white is see-through
    bool stale_ = true;
    QImage shown_; // the shown part of the bitmap with its see-through colour left out
    QRect shownPart_;
};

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
