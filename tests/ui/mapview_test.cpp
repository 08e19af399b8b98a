// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mapview.h"
#include "ui/mapviewport.h"
#include "tools/make-sample-map/sample_map.h"

#include "core/geometry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using namespace zoravek;

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kGreen = qRgb(40, 160, 60);
const QRgb kSand = qRgb(220, 200, 140);

std::filesystem::path Suite()
{
    return std::filesystem::path(ZORAVEK_TESTDATA) / "bmpsuite";
}

QByteArray Encode(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "BMP"));
    return bytes;
}

// A bitmap file written field by field, little-endian as the format stores it.
struct BitmapBytes
{
    QByteArray bytes;
    void u16(unsigned v)
    {
        bytes.append(static_cast<char>(v & 0xff));
        bytes.append(static_cast<char>(v >> 8 & 0xff));
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xffff);
        u16(v >> 16);
    }
};

QByteArray ReadAll(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
}

// A map of one colour with a sand square in the middle and a given bottom-left pixel.
QImage Map(int size, QRgb corner = kSand)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kGreen);
    for (int y = size / 4; y < size * 3 / 4; ++y)
        for (int x = size / 4; x < size * 3 / 4; ++x)
            image.setPixel(x, y, kSand);
    image.setPixel(0, size - 1, corner);
    return image;
}

// The outcome of a load, comparable across two loads of the same bytes.
struct Outcome
{
    std::string error;
    QImage image;
    bool oneBit = false;
};

Outcome Decode(const QByteArray& bytes)
{
    Outcome out;
    try {
        LoadedBitmap map = DecodeBitmap(bytes);
        out.image = map.image;
        out.oneBit = map.oneBit;
    } catch (const EMapLoadError& e) {
        out.error = e.what();
    }
    return out;
}

class TempFiles : public ::testing::Test
{
protected:
    std::string Write(const std::string& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(QString::fromStdString(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path.toStdString();
    }
    std::string Path(const std::string& name) const
    {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir dir_;
};

// ---- Loader messages ----

using LoaderMessages = TempFiles;

TEST_F(LoaderMessages, EachBrokenFileGivesItsMessage)
{
    const std::string stream = "Stream read error";
    const std::string invalid = "Bitmap image is not valid";
    const QByteArray rgb24 = Encode(Map(40));
    QImage shades(40, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            shades.setPixel(x, y, qRgb(x * 6, y * 6, 128));
    const QImage indexed = shades.convertToFormat(QImage::Format_Indexed8);
    ASSERT_GT(indexed.colorCount(), 16); // stored at 8 bits per pixel
    const QByteArray pal8 = Encode(indexed);

    auto patched = [](QByteArray bytes, int at, std::vector<unsigned char> values) {
        for (unsigned char v : values)
            bytes[at++] = static_cast<char>(v);
        return bytes;
    };

    struct Row
    {
        std::string name;
        std::string path; // a file to load as it is, or empty to write the bytes
        QByteArray bytes;
        std::string message;
    };
    std::vector<Row> rows;
    const std::string missing = Path("missing.bmp");
    rows.push_back({ "missing file", missing, {}, "Cannot open file " + missing });
    const std::string folder = dir_.path().toStdString();
    rows.push_back({ "folder", folder, {}, "Cannot open file " + folder });
    rows.push_back(
        { "missing folder", Path("none/map.bmp"), {}, "Cannot open file " + Path("none/map.bmp") });
    // Nothing that is not a plain file is read: a pipe or a device could keep the window waiting.
    const std::string pipe = Path("pipe.bmp");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    rows.push_back({ "pipe", pipe, {}, "Cannot open file " + pipe });
    rows.push_back({ "endless device", "/dev/zero", {}, "Cannot open file /dev/zero" });
    // Larger than the largest map and its headers: refused before a byte is read (a sparse file).
    const std::string vast = Path("vast.bmp");
    {
        QFile file(QString::fromStdString(vast));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kMaxMapBytes + (1 << 20) + 1));
    }
    rows.push_back({ "larger than any map", vast, {},
        "Файл карты " + vast + " больше 1025 МиБ: такую карту программа не загружает" });
    for (int n = 0; n < 14; ++n)
        rows.push_back({ "first " + std::to_string(n) + " bytes", {}, rgb24.left(n), stream });
    rows.push_back({ "cut inside the header size", {}, rgb24.left(16), stream });
    rows.push_back({ "cut inside the information header", {}, rgb24.left(14 + 20), stream });
    rows.push_back({ "cut inside the colour table", {}, pal8.left(14 + 40 + 4 * 2 + 1), stream });
    rows.push_back({ "cut at the last colour", {},
        pal8.left(14 + 40 + 4 * indexed.colorCount() - 1), stream });
    rows.push_back(
        { "colour count past the end", {}, patched(pal8, 46, { 0xff, 0xff, 0xff, 0x7f }), stream });
    rows.push_back({ "BA, not BM", {}, patched(rgb24, 1, { 'A' }), invalid });
    rows.push_back({ "two planes", {}, patched(rgb24, 26, { 2 }), invalid });
    rows.push_back({ "no planes", {}, patched(rgb24, 26, { 0 }), invalid });
    rows.push_back({ "unknown header size", {}, patched(rgb24, 14, { 41 }), invalid });
    rows.push_back({ "2 bits per pixel", {}, patched(pal8, 28, { 2 }), invalid });
    rows.push_back({ "zero width", {}, patched(rgb24, 18, { 0, 0, 0, 0 }), invalid });
    // 70000 by 70000 at 24 bits would need 19 GB: refused before anything is allocated.
    rows.push_back({ "huge size claimed", {},
        patched(rgb24, 18, { 0x70, 0x11, 0x01, 0x00, 0x70, 0x11, 0x01, 0x00 }), invalid });
    // Just over our limit of 1 GiB of 32-bit pixels.
    rows.push_back({ "16385 by 16384", {},
        patched(rgb24, 18, { 0x01, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00 }), invalid });
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Map(40).save(&buffer, "JPG"));
    }
    rows.push_back({ "JPEG named .bmp", {}, jpeg, invalid });
    if (std::filesystem::exists(Suite())) {
        rows.push_back({ "x/ba-bm.bmp", (Suite() / "x/ba-bm.bmp").string(), {}, invalid });
        rows.push_back({ "b/badplanes.bmp", (Suite() / "b/badplanes.bmp").string(), {}, invalid });
        rows.push_back(
            { "b/badpalettesize.bmp", (Suite() / "b/badpalettesize.bmp").string(), {}, stream });
    }

    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = row.path.empty()
            ? Write("case" + std::to_string(index++) + ".bmp", row.bytes)
            : row.path;
        try {
            LoadBitmapFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const EMapLoadError& e) {
            EXPECT_EQ(e.what(), row.message);
        }
    }
}

TEST(LoaderPath, EmptyPathCannotBeOpened)
{
    try {
        LoadBitmapFile("");
        ADD_FAILURE() << "loaded";
    } catch (const EMapLoadError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file ");
    }
}

// ---- Decoding ----

// The suite of good, questionable and bad bitmaps lives outside the repository, beside it.
std::string SuiteMissing(const std::filesystem::path& where)
{
    return "the independent BMP test suite is not at " + where.string()
        + ": these tests load every bitmap of it, and run only where a checkout keeps it at "
          "../shared/testdata/bmpsuite beside the source folder";
}

TEST(Decoder, EveryGoodSuiteFileLoadsAsQtDecodesIt)
{
    const auto good = Suite() / "g";
    if (!std::filesystem::exists(good))
        GTEST_SKIP() << SuiteMissing(good);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(good)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        LoadedBitmap map;
        ASSERT_NO_THROW(map = LoadBitmapFile(entry.path().string()));
        EXPECT_EQ(map.image.format(), QImage::Format_RGB32);
        QImage reference(QString::fromStdString(entry.path().string()), "BMP");
        ASSERT_FALSE(reference.isNull());
        EXPECT_EQ(map.image, reference.convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(map.oneBit, entry.path().filename().string().starts_with("pal1"));
    }
    EXPECT_GT(files, 20);
}

TEST(Decoder, NoSuiteFileCrashesAndEachLoadsTheSameTwice)
{
    if (!std::filesystem::exists(Suite()))
        GTEST_SKIP() << SuiteMissing(Suite());
    for (const char* folder : { "b", "q", "x", "g" }) {
        for (const auto& entry : std::filesystem::directory_iterator(Suite() / folder)) {
            SCOPED_TRACE(entry.path().string());
            const QByteArray bytes = ReadAll(entry.path());
            const Outcome first = Decode(bytes);
            const Outcome second = Decode(bytes);
            EXPECT_EQ(first.error, second.error);
            EXPECT_EQ(first.image, second.image);
            if (first.error.empty()) {
                EXPECT_EQ(first.image.format(), QImage::Format_RGB32);
            }
        }
    }
}

TEST(Decoder, PixelsMissingFromAShortFileAreBlack)
{
    // Rows are stored bottom-up: cutting the file in half leaves the top half unread.
    const QImage map = Map(64);
    const QByteArray bytes = Encode(map);
    const LoadedBitmap cut = DecodeBitmap(bytes.left(bytes.size() - 32 * 64 * 3));
    ASSERT_EQ(cut.image.size(), map.size());
    for (int y = 0; y < 64; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(cut.image.pixel(5, y), y < 32 ? qRgb(0, 0, 0) : map.pixel(5, y));
    }
}

TEST(Decoder, RunLengthDataCutAfterACountEndsInColourZero)
{
    // 8 by 2, 8 bits, run-length coded, two colours; the data ends right after a run's count.
    BitmapBytes file;
    QByteArray& bytes = file.bytes;
    auto u16 = [&](unsigned v) { file.u16(v); };
    auto u32 = [&](std::uint32_t v) { file.u32(v); };
    bytes.append("BM");
    u32(0); // file size, unused
    u32(0);
    u32(14 + 40 + 8);
    u32(40);
    u32(8); // width
    u32(2); // height
    u16(1); // planes
    u16(8); // bits
    u32(1); // run-length, 8 bits
    u32(0);
    u32(0);
    u32(0);
    u32(2); // colours used
    u32(0);
    u32(0xff0000); // index 0: red (stored blue, green, red, 0)
    u32(0x00ff00); // index 1: green
    bytes.append("\x05\x01\x03", 3);

    // The bottom row: five green pixels, then a run of three whose colour byte is missing; it
    // and every pixel the data never reached take colour 0, never a byte left over from before.
    const Outcome first = Decode(bytes);
    ASSERT_EQ(first.error, "");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(first.image.pixel(x, y), y == 1 && x < 5 ? qRgb(0, 255, 0) : kRed);
        }
    EXPECT_EQ(Decode(bytes).image, first.image);
}

TEST(Decoder, ShortFileOfAFormatQtSettlesOnLateIsFilledToo)
{
    // 4 by 4 at 32 bits with a Windows 4 header whose alpha mask Qt only heeds while decoding:
    // it announces one format and decodes into another. Two of the four rows are in the file.
    BitmapBytes file;
    QByteArray& bytes = file.bytes;
    auto u16 = [&](unsigned v) { file.u16(v); };
    auto u32 = [&](std::uint32_t v) { file.u32(v); };
    bytes.append("BM");
    u32(0);
    u32(0);
    u32(14 + 108);
    u32(108);
    u32(4); // width
    u32(4); // height
    u16(1);
    u16(32);
    u32(0); // uncompressed
    for (int i = 0; i < 5; ++i)
        u32(0);
    u32(0x00ff0000); // red mask
    u32(0x0000ff00);
    u32(0x000000ff);
    u32(0xff000000); // alpha mask
    while (bytes.size() < 14 + 108)
        u32(0);
    for (int i = 0; i < 8; ++i)
        u32(0xff2080c0); // the two bottom rows
    const Outcome first = Decode(bytes);
    ASSERT_EQ(first.error, "");
    for (int y = 0; y < 4; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(first.image.pixel(1, y), y < 2 ? qRgb(0, 0, 0) : qRgb(0x20, 0x80, 0xc0));
    }
    EXPECT_EQ(Decode(bytes).image, first.image);
}

// Peak resident memory of this process so far, in kilobytes.
long PeakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(Decoder, LargeMapOfAFormatQtSettlesOnLateIsNotHeldTwice)
{
    // 8192 by 8192 at 32 bits with an alpha mask (a 256 MB picture), one row of it in the file:
    // Qt announces one format and decodes into another. The largest maps (1 GB) must fit in memory
    // once, so decoding may not keep two copies of the picture at a time. A check of the peak is
    // only meaningful when this test runs in a process of its own, as ctest runs it.
    BitmapBytes file;
    QByteArray& bytes = file.bytes;
    auto u32 = [&](std::uint32_t v) { file.u32(v); };
    bytes.append("BM");
    u32(0);
    u32(0);
    u32(14 + 108);
    u32(108);
    u32(8192); // width
    u32(8192); // height
    u32(1 | 32 << 16); // one plane, 32 bits
    for (int i = 0; i < 6; ++i)
        u32(0);
    u32(0x00ff0000); // red mask
    u32(0x0000ff00);
    u32(0x000000ff);
    u32(0xff000000); // alpha mask
    while (bytes.size() < 14 + 108)
        u32(0);
    for (int x = 0; x < 8192; ++x)
        u32(0xff2080c0); // the bottom row
    const long before = PeakKilobytes();
    const LoadedBitmap map = DecodeBitmap(bytes);
    ASSERT_EQ(map.image.size(), QSize(8192, 8192));
    EXPECT_EQ(map.image.pixel(100, 8191), qRgb(0x20, 0x80, 0xc0));
    EXPECT_EQ(map.image.pixel(100, 100), qRgb(0, 0, 0));
    const long picture = 8192L * 8192 * 4 / 1024;
    EXPECT_LT(PeakKilobytes() - before, picture * 3 / 2);
}

using LargeMap = TempFiles;

TEST_F(LargeMap, A6000By6000MapLoads)
{
    QImage big(6000, 6000, QImage::Format_RGB32);
    big.fill(kGreen);
    big.setPixel(0, 5999, kRed);
    big.setPixel(5999, 0, kBlue);
    const std::string path = Write("big.bmp", Encode(big));
    const LoadedBitmap map = LoadBitmapFile(path);
    ASSERT_EQ(map.image.size(), QSize(6000, 6000));
    EXPECT_EQ(map.image.pixel(0, 5999), kRed);
    EXPECT_EQ(map.image.pixel(5999, 0), kBlue);
    EXPECT_EQ(map.image.pixel(3000, 3000), kGreen);
}

// ---- The control and the drawing ----

class MapViewTest : public TempFiles
{
protected:
    MapViewTest()
        : view(image)
    {
        image.resize(400, 400);
        view.OnReloadError = [this](const std::string& m) { errors.push_back(m); };
    }

    std::string SaveMap(const QImage& map, const std::string& name = "map.bmp")
    {
        return Write(name, Encode(map));
    }

    // What the control shows, as it would paint now.
    QImage Shown() { return image.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRgb Background() const { return image.palette().color(QPalette::Window).rgb(); }

    TImage image;
    MapView view;
    std::vector<std::string> errors;
};

// What a pixel holds, as far as the lines go.
enum class Ink { Map, Red, Blue };

Ink InkOf(QRgb pixel)
{
    return pixel == kRed ? Ink::Red : pixel == kBlue ? Ink::Blue : Ink::Map;
}

TEST_F(MapViewTest, LinesStartAtTheAntennaOnMapsOfAnySize)
{
    struct Scene
    {
        std::int32_t azimuth;
        MapPoint click;
    };
    const Scene scenes[] = { { 90, { 250, 330 } }, { 315, { 10, 10 } }, { 200, { 399, 0 } } };
    // A 400 by 400 map, the view's size: the red line from (200, 200) to (380, 200) for 90, the
    // blue one ending on the clicked pixel. Every other size must show the very same pixels.
    std::vector<QImage> reference;
    for (const Scene& scene : scenes) {
        view.SetMapFilePath(SaveMap(Map(400), "reference.bmp"));
        view.DrawBearingLine(scene.azimuth);
        view.DrawTargetLine(scene.click);
        reference.push_back(image.Bitmap());
    }
    EXPECT_EQ(reference[0].pixel(380, 200), kRed);
    EXPECT_EQ(reference[0].pixel(250, 330), kBlue);

    const struct
    {
        int size;
        QPoint offset; // where the map's top-left pixel shows in the view
    } rows[] = {
        { 400, { 0, 0 } },
        { 200, { 100, 100 } },
        { 201, { 99, 99 } },
        { 600, { -100, -100 } },
        { 599, { -99, -99 } },
        { 2000, { -800, -800 } },
    };
    for (const auto& row : rows) {
        const std::string path = SaveMap(Map(row.size), "map" + std::to_string(row.size) + ".bmp");
        for (std::size_t i = 0; i < std::size(scenes); ++i) {
            SCOPED_TRACE(testing::Message() << row.size << " map, azimuth " << scenes[i].azimuth);
            view.SetMapFilePath(path);
            view.DrawBearingLine(scenes[i].azimuth);
            view.DrawTargetLine(scenes[i].click);
            const QImage& bitmap = image.Bitmap();
            ASSERT_EQ(bitmap.size(), QSize(row.size, row.size));
            ASSERT_EQ(image.Offset(), row.offset);
            const QRect shown = QRect(row.offset, bitmap.size()).intersected(QRect(0, 0, 400, 400));
            // The drawing library may place a pixel of a clipped line one step aside; no more.
            auto near = [&](const QImage& in, QPoint at, QPoint offset, Ink ink) {
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint p = at + QPoint(dx, dy) - offset;
                        if (in.rect().contains(p) && InkOf(in.pixel(p)) == ink)
                            return true;
                    }
                return false;
            };
            int astray = 0;
            for (int y = shown.top(); y <= shown.bottom(); ++y)
                for (int x = shown.left(); x <= shown.right(); ++x) {
                    const Ink here = InkOf(bitmap.pixel(QPoint(x, y) - row.offset));
                    const Ink there = InkOf(reference[i].pixel(x, y));
                    if ((here != Ink::Map && !near(reference[i], { x, y }, {}, here))
                        || (there != Ink::Map && !near(bitmap, { x, y }, row.offset, there)))
                        ++astray;
                }
            EXPECT_EQ(astray, 0) << "line pixels not where the 400 by 400 map has them";
            // Both lines start at the antenna and end where the 400 by 400 map has them, in the
            // view's coordinates (a later line may cover an earlier one's end).
            const MapPoint end = BearingEndPoint(scenes[i].azimuth, { 200, 200 });
            const QPoint ends[] = { { 200, 200 },
                { static_cast<int>(end.x), static_cast<int>(end.y) },
                { static_cast<int>(scenes[i].click.x), static_cast<int>(scenes[i].click.y) } };
            for (const QPoint at : ends) {
                if (shown.contains(at)) {
                    EXPECT_NE(InkOf(bitmap.pixel(at - row.offset)), Ink::Map)
                        << at.x() << "," << at.y();
                }
            }
            EXPECT_NE(InkOf(Shown().pixel(200, 200)), Ink::Map) << "the antenna shows a line";
            EXPECT_TRUE(errors.empty());
        }
    }
}

// The modification time of a file, to the nanosecond.
timespec ModifiedAt(const std::string& path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mtim;
}

void SetModifiedAt(const std::string& path, timespec when)
{
    const timespec times[2] = { { 0, UTIME_OMIT }, when };
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Which decoded picture the view shows: Qt numbers every image it allocates, and lines drawn on
// a picture keep its number.
std::uint64_t PictureNumber(const QImage& image)
{
    return static_cast<std::uint64_t>(image.cacheKey()) >> 32;
}

TEST_F(MapViewTest, MapIsDecodedAgainOnlyWhenItsFileChanged)
{
    const std::string path = SaveMap(Map(400));
    view.SetMapFilePath(path);
    view.DrawBearingLine(90);
    const std::uint64_t first = PictureNumber(image.Bitmap());
    view.DrawTargetLine({ 20, 30 });
    view.DrawBearingLine(180);
    EXPECT_EQ(PictureNumber(image.Bitmap()), first) << "an unchanged file was decoded again";
    EXPECT_EQ(image.Bitmap().pixel(300, 200), kGreen) << "the old red line is erased";
    EXPECT_EQ(image.Bitmap().pixel(60, 90), kGreen) << "the blue line is erased";
    EXPECT_EQ(image.Bitmap().pixel(200, 300), kRed);

    // The same picture, lines and all, as a fresh decode of the file would give.
    QImage fresh = Map(400);
    {
        TImage other;
        other.resize(400, 400);
        MapView again(other);
        again.SetMapFilePath(path);
        again.DrawBearingLine(180);
        fresh = other.Bitmap();
    }
    EXPECT_EQ(image.Bitmap(), fresh);
}

TEST_F(MapViewTest, ChangedFileShowsAtTheNextReport)
{
    const std::string path = Path("map.bmp");
    const QRgb kOcean = qRgb(20, 60, 200);
    struct Row
    {
        std::string name;
        std::function<void()> change; // turns the green map into the ocean one
    };
    const Row rows[] = {
        { "rewritten in place, same size, same second",
            [&] {
                const timespec before = ModifiedAt(path);
                QImage ocean = Map(400);
                ocean.fill(kOcean);
                QFile file(QString::fromStdString(path));
                ASSERT_TRUE(file.open(QIODevice::ReadWrite)); // no truncation: the same inode
                ASSERT_EQ(file.write(Encode(ocean)), std::filesystem::file_size(path));
                file.close();
                // One nanosecond later within the same second, as a quick rewrite can be.
                SetModifiedAt(path,
                    { before.tv_sec,
                        before.tv_nsec == 999999999 ? before.tv_nsec - 1 : before.tv_nsec + 1 });
            } },
        { "replaced by rename, same size and time",
            [&] {
                const timespec before = ModifiedAt(path);
                QImage ocean = Map(400);
                ocean.fill(kOcean);
                const std::string other = SaveMap(ocean, "ocean.bmp");
                SetModifiedAt(other, before);
                ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
            } },
        { "removed, then back",
            [&] {
                QImage ocean = Map(400);
                ocean.fill(kOcean);
                const QByteArray bytes = Encode(ocean);
                std::filesystem::remove(path);
                view.DrawBearingLine(45);
                EXPECT_EQ(errors, std::vector<std::string> { "Cannot open file " + path });
                EXPECT_EQ(image.Bitmap().pixel(10, 10), kWhite) << "drawn on a blank picture";
                errors.clear();
                Write("map.bmp", bytes);
            } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SaveMap(Map(400), "map.bmp");
        view.SetMapFilePath(path);
        view.DrawBearingLine(90);
        view.DrawBearingLine(90);
        ASSERT_EQ(image.Bitmap().pixel(10, 10), kGreen);
        row.change();
        view.DrawBearingLine(180);
        EXPECT_EQ(image.Bitmap().pixel(10, 10), kOcean);
        EXPECT_EQ(image.Bitmap().pixel(200, 300), kRed);
        EXPECT_EQ(image.Bitmap().pixel(300, 200), kOcean) << "one red line only";
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(MapViewTest, BearingLineOf400MapCoversItsWholeLengthAndNoMore)
{
    view.SetMapFilePath(SaveMap(Map(400)));
    view.DrawBearingLine(90);
    const QImage& bitmap = image.Bitmap();
    for (int x = 200; x <= 380; ++x)
        EXPECT_EQ(bitmap.pixel(x, 200), kRed) << x;
    EXPECT_NE(bitmap.pixel(390, 200), kRed);
    EXPECT_NE(bitmap.pixel(300, 205), kRed);
    EXPECT_NE(bitmap.pixel(300, 195), kRed);
}

TEST_F(MapViewTest, ReloadErasesBlueLinesAndTwoClicksBothShowUntilThen)
{
    view.SetMapFilePath(SaveMap(Map(400)));
    view.DrawBearingLine(90);
    view.DrawTargetLine({ 100, 50 });
    view.DrawTargetLine({ 300, 350 });
    EXPECT_EQ(image.Bitmap().pixel(100, 50), kBlue);
    EXPECT_EQ(image.Bitmap().pixel(300, 350), kBlue);
    view.DrawBearingLine(180);
    const QImage map = Map(400);
    EXPECT_EQ(image.Bitmap().pixel(100, 50), map.pixel(100, 50));
    EXPECT_EQ(image.Bitmap().pixel(300, 350), map.pixel(300, 350));
    EXPECT_EQ(image.Bitmap().pixel(300, 200), map.pixel(300, 200)); // the old red line is gone too
    EXPECT_EQ(image.Bitmap().pixel(200, 300), kRed);
}

TEST_F(MapViewTest, BearingLineWithoutALoadableMapGoesOnABlankPicture)
{
    struct Row
    {
        std::string name;
        std::string path;
        std::vector<std::string> errors;
    };
    const std::string missing = Path("gone.bmp");
    const Row rows[] = {
        { "no map chosen", "", {} },
        { "map file gone", missing, { "Cannot open file " + missing } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        errors.clear();
        view.SetMapFilePath(SaveMap(Map(200)));
        view.DrawBearingLine(90); // a map with a line, replaced below
        view.SetMapFilePath(row.path);
        view.DrawBearingLine(270);
        EXPECT_EQ(errors, row.errors);
        const QImage& bitmap = image.Bitmap();
        ASSERT_EQ(bitmap.size(), QSize(400, 400));
        EXPECT_EQ(bitmap.pixel(100, 200), kRed);
        EXPECT_EQ(bitmap.pixel(300, 200), kWhite);
        EXPECT_EQ(bitmap.pixel(0, 0), kWhite);
        // White is the blank's see-through colour: the red line shows over the background.
        const QImage shown = Shown();
        EXPECT_EQ(shown.pixel(100, 200), kRed);
        EXPECT_EQ(shown.pixel(300, 300), Background());
    }
}

TEST_F(MapViewTest, FailedLoadKeepsThePictureAndAnEmptyViewTurnsVoid)
{
    const std::string missing = Path("missing.bmp");
    EXPECT_THROW(view.LoadMapPicture(missing), EMapLoadError);
    EXPECT_FALSE(image.Empty());
    EXPECT_TRUE(image.Bitmap().isNull());
    view.DrawTargetLine({ 10, 10 }); // draws on nothing, shows nothing
    EXPECT_TRUE(image.Bitmap().isNull());
    EXPECT_EQ(Shown().pixel(10, 10), Background());

    view.LoadMapPicture(SaveMap(Map(400)));
    view.DrawTargetLine({ 10, 10 });
    const QImage before = image.Bitmap();
    const std::string jpeg = Path("map.jpg");
    ASSERT_TRUE(Map(50).save(QString::fromStdString(jpeg), "JPG"));
    try {
        view.LoadMapPicture(jpeg);
        ADD_FAILURE() << "loaded";
    } catch (const EMapLoadError& e) {
        EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
    EXPECT_EQ(image.Bitmap(), before);
    EXPECT_EQ(image.Bitmap().pixel(10, 10), kBlue);
}

TEST_F(MapViewTest, ClickOnAnEmptyViewMakesABlankPictureOfTheViewSize)
{
    image.resize(300, 250);
    ASSERT_TRUE(image.Empty());
    view.DrawTargetLine({ 20, 30 });
    ASSERT_EQ(image.Bitmap().size(), QSize(300, 250));
    EXPECT_EQ(image.Bitmap().pixel(20, 30), kBlue);
    EXPECT_EQ(image.Bitmap().pixel(299, 0), kWhite);
    const QImage shown = Shown();
    EXPECT_EQ(shown.pixel(20, 30), kBlue);
    EXPECT_EQ(shown.pixel(299, 0), Background());
}

TEST_F(MapViewTest, MapIsCentredWithTheOddPixelRightAndBelow)
{
    struct Row
    {
        QSize map;
        QPoint topLeft; // where the map's top-left pixel shows
    };
    const Row rows[] = {
        { QSize(200, 200), QPoint(100, 100) },
        { QSize(201, 199), QPoint(99, 100) },
        { QSize(401, 403), QPoint(0, -1) },
        { QSize(600, 600), QPoint(-100, -100) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.map.width() << "x" << row.map.height());
        QImage map(row.map, QImage::Format_RGB32);
        map.fill(kGreen);
        for (int x = 0; x < row.map.width(); ++x)
            map.setPixel(x, 0, kRed);
        for (int y = 0; y < row.map.height(); ++y)
            map.setPixel(0, y, kBlue);
        map.setPixel(0, row.map.height() - 1, kSand); // the see-through colour
        map.setPixel(row.map.width() / 2, row.map.height() / 2, kSand);
        image.SetBitmap(map);
        const QImage shown = Shown();
        const QPoint tl = row.topLeft;
        const QRect inside = QRect(tl, row.map).intersected(QRect(0, 0, 400, 400));
        // The map's own pixels where they belong, the background around them.
        if (tl.x() >= 0 && tl.y() >= 0) {
            EXPECT_EQ(shown.pixel(tl + QPoint(1, 1)), kGreen);
        }
        if (tl.y() >= 0) {
            EXPECT_EQ(shown.pixel(tl.x() + 5, tl.y()), kRed);
        } else {
            EXPECT_EQ(shown.pixel(200, 0), kGreen); // the top row is cropped
        }
        if (tl.x() >= 0) {
            EXPECT_EQ(shown.pixel(tl.x(), tl.y() + 5 > 0 ? tl.y() + 5 : 5), kBlue);
        }
        if (inside.left() > 0) {
            EXPECT_EQ(shown.pixel(inside.left() - 1, 200), Background());
        }
        if (inside.right() < 399) {
            EXPECT_EQ(shown.pixel(inside.right() + 1, 200), Background());
        }
        if (inside.top() > 0) {
            EXPECT_EQ(shown.pixel(200, inside.top() - 1), Background());
        }
        if (inside.bottom() < 399) {
            EXPECT_EQ(shown.pixel(200, inside.bottom() + 1), Background());
        }
        EXPECT_EQ(inside.right(), std::min(399, tl.x() + row.map.width() - 1));
        EXPECT_EQ(shown.pixel(inside.right(), 200), kGreen);
        EXPECT_EQ(shown.pixel(200, inside.bottom()), kGreen);
        // See-through as well where the bottom-left pixel itself is cropped away.
        const QPoint middle = tl + QPoint(row.map.width() / 2, row.map.height() / 2);
        EXPECT_EQ(shown.pixel(middle), Background());
        EXPECT_EQ(shown.pixel(middle + QPoint(1, 0)), kGreen);
    }
}

TEST_F(MapViewTest, SeeThroughColourFollowsTheBottomLeftPixel)
{
    // A map whose bottom-left pixel is sand: all sand shows the background, green stays.
    view.LoadMapPicture(SaveMap(Map(400, kSand)));
    QImage shown = Shown();
    EXPECT_EQ(shown.pixel(200, 200), Background());
    EXPECT_EQ(shown.pixel(20, 20), kGreen);
    EXPECT_EQ(image.Bitmap().pixel(200, 200), kSand); // only what shows changes

    // A blue line over the bottom-left pixel makes blue see-through from the next paint on.
    view.DrawTargetLine({ 0, 399 });
    view.DrawTargetLine({ 399, 0 });
    ASSERT_EQ(image.Bitmap().pixel(0, 399), kBlue);
    shown = Shown();
    EXPECT_EQ(shown.pixel(250, 250), kSand);
    EXPECT_EQ(shown.pixel(399, 0), Background());
    EXPECT_EQ(shown.pixel(20, 20), kGreen);
}

TEST_F(MapViewTest, WhatEachReportRepaintsIsWhatAWholePaintShows)
{
    // Only the pixels near the lines are painted again: the window must show just what a paint
    // of the whole control would, report after report, clicks between them.
    view.SetMapFilePath(SaveMap(Map(400, kSand)));
    image.show();
    QBackingStore& store = *image.backingStore();
    const auto onScreen = [&] {
        QCoreApplication::processEvents();
        return static_cast<QImage*>(store.paintDevice())
            ->copy(image.rect())
            .convertToFormat(QImage::Format_RGB32);
    };
    view.DrawBearingLine(1);
    ASSERT_EQ(onScreen(), Shown());
    for (const std::int32_t azimuth : { 17, 45, 90, 133, 180, 224, 270, 301, 359, 360, 1, 200 }) {
        SCOPED_TRACE(azimuth);
        view.DrawTargetLine(
            { static_cast<float>(azimuth % 400), static_cast<float>(399 - azimuth % 7) });
        view.DrawBearingLine(azimuth);
        view.DrawTargetLine({ 37, 5 });
        EXPECT_EQ(onScreen(), Shown());
    }
    // A line over the bottom-left pixel changes what is see-through everywhere.
    view.DrawTargetLine({ 0, 399 });
    EXPECT_EQ(onScreen(), Shown());
    view.DrawBearingLine(90);
    EXPECT_EQ(onScreen(), Shown());
}

TEST_F(MapViewTest, WhiteIsSeeThroughOnAOneBitMap)
{
    QImage mono(400, 400, QImage::Format_Mono);
    mono.setColorCount(2);
    mono.setColor(0, kWhite);
    mono.setColor(1, qRgb(0, 0, 0));
    std::memset(mono.bits(), 0, static_cast<std::size_t>(mono.sizeInBytes())); // row padding too
    for (int y = 300; y < 400; ++y)
        for (int x = 0; x < 100; ++x)
            mono.setPixel(x, y, 1); // black bottom-left corner
    const std::string path = SaveMap(mono, "mono.bmp");
    ASSERT_TRUE(DecodeBitmap(ReadAll(path)).oneBit);
    view.LoadMapPicture(path);
    EXPECT_TRUE(image.OneBit());
    const QImage shown = Shown();
    EXPECT_EQ(shown.pixel(200, 200), Background());
    EXPECT_EQ(shown.pixel(0, 399), qRgb(0, 0, 0));

    // An ordinary map after it: its bottom-left pixel rules again.
    view.LoadMapPicture(SaveMap(Map(400, kSand)));
    EXPECT_FALSE(image.OneBit());
    EXPECT_EQ(Shown().pixel(200, 200), Background());
    EXPECT_EQ(Shown().pixel(20, 20), kGreen);
}

TEST_F(MapViewTest, CanvasOfAnEmptyPictureIsWhiteAtTheControlSize)
{
    image.resize(123, 45);
    QImage& canvas = image.Canvas();
    EXPECT_EQ(canvas.size(), QSize(123, 45));
    EXPECT_EQ(canvas.format(), QImage::Format_RGB32);
    EXPECT_EQ(canvas.pixel(122, 44), kWhite);
    EXPECT_FALSE(image.Empty());
}

TEST_F(MapViewTest, EveryReleaseIsReportedWithItsButtonKeysAndPoint)
{
    EXPECT_EQ(image.cursor().shape(), Qt::CrossCursor);
    struct Release
    {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int x;
        int y;
    };
    std::vector<Release> seen;
    QObject::connect(
        &image, &TImage::MouseUp, [&](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
            seen.push_back({ b, m, x, y });
        });
    const Release sent[] = {
        { Qt::LeftButton, Qt::NoModifier, 120, 30 }, { Qt::RightButton, Qt::ShiftModifier, 0, 399 },
        { Qt::MiddleButton, Qt::ControlModifier | Qt::AltModifier, 5, 5 },
        { Qt::LeftButton, Qt::NoModifier, -7, 450 }, // a drag released outside the map
    };
    for (const Release& r : sent) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(r.x, r.y),
            image.mapToGlobal(QPointF(r.x, r.y)), r.button, Qt::NoButton, r.modifiers);
        QApplication::sendEvent(&image, &release);
    }
    ASSERT_EQ(seen.size(), std::size(sent));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].button, sent[i].button);
        EXPECT_EQ(seen[i].modifiers, sent[i].modifiers);
        EXPECT_EQ(seen[i].x, sent[i].x);
        EXPECT_EQ(seen[i].y, sent[i].y);
    }
}

// ---- Layers over the map, and the view's transform ----

// What the view showed when the lines were drawn into the bitmap: the bitmap with its lines,
// centred, its see-through colour taken from the bottom-left pixel as the lines left it.
QImage DrawnIntoTheMap(const TImage& image, QRgb background)
{
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(background);
    const QImage& drawn = image.Bitmap();
    if (drawn.isNull())
        return out;
    const QRgb key = SeeThroughColour(drawn, image.OneBit());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QPoint at = QPoint(x, y) - image.Offset();
            if (drawn.rect().contains(at) && (drawn.pixel(at) | 0xff000000u) != key)
                out.setPixel(x, y, drawn.pixel(at) | 0xff000000u);
        }
    return out;
}

TEST_F(MapViewTest, LinesOverTheMapShowWhatLinesDrawnIntoItShowed)
{
    struct Scene
    {
        const char* name;
        QSize map;
        QRgb corner;
        std::int32_t azimuth;
        std::vector<MapPoint> clicks;
    };
    const Scene scenes[] = {
        { "400 map", { 400, 400 }, kSand, 90, { { 250, 330 }, { 37, 5 } } },
        { "blue over the corner", { 400, 400 }, kWhite, 225, { { 0, 399 }, { 399, 0 } } },
        { "red over the corner of a small map", { 120, 120 }, kSand, 225, { { 10, 10 } } },
        { "200 map, lines cut at its edge", { 200, 200 }, kSand, 300, { { 380, 20 } } },
        { "601 by 599 map, cropped", { 601, 599 }, kSand, 135, { { 0, 0 }, { 399, 399 } } },
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        QImage map(scene.map, QImage::Format_RGB32);
        map.fill(kGreen);
        for (int y = 0; y < map.height(); y += 7)
            for (int x = 0; x < map.width(); ++x)
                map.setPixel(x, y, kSand); // see-through stripes
        map.setPixel(0, map.height() - 1, scene.corner);
        view.SetMapFilePath(SaveMap(map, std::string(scene.name) + ".bmp"));
        view.DrawBearingLine(scene.azimuth);
        for (const MapPoint click : scene.clicks)
            view.DrawTargetLine(click);
        EXPECT_EQ(Shown(), DrawnIntoTheMap(image, Background()));
        EXPECT_EQ(image.MapBitmap(), map) << "a line was drawn into the map";
    }
}

TEST_F(MapViewTest, AReportRepaintsOnlyTheOldAndTheNewRedLine)
{
    view.SetMapFilePath(SaveMap(Map(400)));
    image.show();
    const auto paintNow = [&] {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&image, &request);
    };
    view.DrawBearingLine(30);
    view.DrawTargetLine({ 37, 5 });
    QCoreApplication::processEvents();
    const QImage& map = image.MapBitmap();
    const qint64 mapKey = map.cacheKey();

    // A report while the antenna turns: the red line moves, the blue one stays.
    view.DrawBearingLine(36);
    view.DrawTargetLine({ 37, 5 });
    paintNow();
    const QRegion repainted = image.LastLinesRepaint();
    for (const std::int32_t azimuth : { 30, 36 }) {
        const MapPoint end = BearingEndPoint(azimuth, { 200, 200 });
        for (int i = 0; i <= 10; ++i) {
            const QPoint at(static_cast<int>(200 + (end.x - 200) * i / 10),
                static_cast<int>(200 + (end.y - 200) * i / 10));
            EXPECT_TRUE(repainted.contains(at)) << azimuth << " at " << at.x() << "," << at.y();
        }
    }
    EXPECT_FALSE(repainted.contains(QPoint(80, 70))) << "the blue line did not change";
    std::int64_t area = 0;
    for (const QRect& rect : repainted)
        area += std::int64_t { rect.width() } * rect.height();
    EXPECT_LT(area, 400 * 400 / 10);
    EXPECT_EQ(image.MapBitmap().cacheKey(), mapKey) << "the map's bitmap was touched";

    // Nothing changed: nothing is repainted.
    view.DrawBearingLine(36);
    view.DrawTargetLine({ 37, 5 });
    paintNow();
    EXPECT_TRUE(image.LastLinesRepaint().isEmpty());
}

TEST(MapViewportTransform, ClickGivesTheAzimuthOfThatMapPointAt1To1AndBack)
{
    struct Row
    {
        QSize view;
        QSize map;
        QPoint click; // in the view
        QPoint design; // the pixel of Image1 at its design size showing that map point
        std::int32_t azimuth;
    };
    const Row rows[] = {
        // At the design size, the control's pixels.
        { { 400, 400 }, { 400, 400 }, { 250, 330 }, { 250, 330 }, 158 },
        // A 2000 map fitted into it: a fifth.
        { { 400, 400 }, { 2000, 2000 }, { 200, 100 }, { 202, -298 }, 0 },
        // A 400 map in an 800 by 800 view, twice its size.
        { { 800, 800 }, { 400, 400 }, { 500, 100 }, { 250, 50 }, 18 },
        { { 800, 800 }, { 400, 400 }, { 799, 400 }, { 399, 200 }, 90 },
        // A 2000 map fitted into 1600 by 1109: 0.5545 view pixels per map pixel.
        { { 1600, 1109 }, { 2000, 2000 }, { 1077, 554 }, { 700, 200 }, 90 },
        { { 1600, 1109 }, { 2000, 2000 }, { 800, 0 }, { 200, -799 }, 0 },
        { { 1600, 1109 }, { 2000, 2000 }, { 523, 831 }, { -299, 700 }, 224 },
        // A 200 map fitted into a wide view: the height rules.
        { { 1000, 500 }, { 200, 200 }, { 250, 250 }, { 100, 200 }, 270 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
            << row.view.width() << "x" << row.view.height() << " view, " << row.map.width()
            << " map, click " << row.click.x() << "," << row.click.y());
        MapViewport viewport(TImage::kDesignSize, row.view, row.map);
        viewport.Fit();
        const QPoint design = viewport.ClickToDesign(row.click);
        EXPECT_EQ(design, row.design);
        EXPECT_EQ(
            AzimuthFromPoint(
                { static_cast<float>(design.x()), static_cast<float>(design.y()) }, { 200, 200 }),
            row.azimuth);
        // And back: the map point under the click shows under it, the design pixel near it.
        const QPointF map = viewport.ViewToMap(QPointF(row.click) + QPointF(0.5, 0.5));
        const QPointF back = viewport.MapToView(map);
        EXPECT_NEAR(back.x(), row.click.x() + 0.5, 1e-9);
        EXPECT_NEAR(back.y(), row.click.y() + 0.5, 1e-9);
        const QPointF shown = viewport.DesignToView(QPointF(design) + QPointF(0.5, 0.5));
        EXPECT_LE(std::abs(shown.x() - row.click.x() - 0.5), viewport.Scale() / 2 + 0.5);
        EXPECT_LE(std::abs(shown.y() - row.click.y() - 0.5), viewport.Scale() / 2 + 0.5);
        // The whole map shows, touching the view's edges on one side at least.
        const QRect rect = viewport.MapRect();
        EXPECT_TRUE(QRect(QPoint(), row.view).adjusted(-1, -1, 1, 1).contains(rect));
        EXPECT_TRUE(rect.width() >= row.view.width() - 1 || rect.height() >= row.view.height() - 1);
        EXPECT_EQ(viewport.ViewAntenna(), QPoint(row.view.width() / 2, row.view.height() / 2));
    }
}

TEST_F(MapViewTest, FittedRedLineStartsAtTheAntennaAndEndsInScaleAtEverySize)
{
    image.SetFit(true);
    view.SetMapFilePath(SaveMap(Map(400)));
    for (const QSize size : { QSize(400, 400), QSize(800, 600), QSize(1600, 1109) }) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        image.resize(size);
        ASSERT_EQ(image.DesignSize(), TImage::kDesignSize);
        view.DrawBearingLine(90);
        view.DrawTargetLine({ 200, 20 }); // due north, at the map's top
        const QImage shown = Shown();
        const MapViewport viewport = image.Viewport();
        const QPoint antenna = viewport.ViewAntenna();
        const QPointF end = viewport.DesignToView({ 380, 200 });
        const int endX = static_cast<int>(std::lround(end.x()));
        EXPECT_NE(InkOf(shown.pixel(antenna)), Ink::Map); // the blue line starts there too
        EXPECT_EQ(shown.pixel(antenna.x() + 2, antenna.y()), kRed);
        EXPECT_EQ(shown.pixel(endX - 1, antenna.y()), kRed);
        EXPECT_NE(shown.pixel(endX + 3, antenna.y()), kRed) << "longer than the design's";
        // Two pixels wide at every scale, as at the design size.
        const int mid = (antenna.x() + endX) / 2;
        EXPECT_EQ(shown.pixel(mid, antenna.y() - 1), kRed);
        EXPECT_NE(shown.pixel(mid, antenna.y() - 2), kRed);
        EXPECT_NE(shown.pixel(mid, antenna.y() + 1), kRed);
        // The blue line from the antenna up to the clicked point, in scale.
        const QPointF top = viewport.DesignToView({ 200, 20 });
        EXPECT_EQ(shown.pixel(antenna.x(), static_cast<int>(top.y()) + 1), kBlue);
        EXPECT_EQ(image.AntennaInView(), QPointF(antenna));
        EXPECT_DOUBLE_EQ(image.BearingRadiusInView(), 180 * viewport.Scale());
    }
}

TEST_F(MapViewTest, ScaledMapIsSmoothNotBlocky)
{
    // A checkerboard of single pixels scaled to half shows as an even grey, never as the blocks
    // of picking every other pixel; scaled up, its edges are blended.
    QImage board(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            board.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(200, 200, 200));
    board.setPixel(0, 399, kGreen); // nothing else is see-through
    image.SetFit(true);
    image.SetBitmap(board);
    image.resize(200, 200);
    QImage shown = Shown();
    for (const QPoint at : { QPoint(50, 50), QPoint(100, 100), QPoint(151, 120) }) {
        const QColor c = shown.pixelColor(at);
        EXPECT_NEAR(c.red(), 100, 30) << at.x() << "," << at.y();
    }
    // A tenth: blocks of the board averaged first, still an even grey.
    QImage large(2000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < 2000; ++y)
        for (int x = 0; x < 2000; ++x)
            large.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(200, 200, 200));
    large.setPixel(0, 1999, kGreen);
    image.SetBitmap(large);
    shown = Shown();
    for (const QPoint at : { QPoint(50, 50), QPoint(120, 80), QPoint(199, 100) }) {
        const QColor c = shown.pixelColor(at);
        EXPECT_NEAR(c.red(), 100, 30) << at.x() << "," << at.y();
    }
    image.SetBitmap(board);
    image.resize(1200, 1200);
    shown = Shown();
    int between = 0;
    for (int x = 600; x < 660; ++x) {
        const int red = qRed(shown.pixel(x, 600));
        between += red > 20 && red < 180;
    }
    EXPECT_GT(between, 10) << "scaled up in blocks";
}

// ---- See-through masking, without a control ----

TEST(SeeThrough, KeyColourIsTheBottomLeftPixelOrWhiteForOneBit)
{
    QImage map = Map(8, kSand);
    EXPECT_EQ(SeeThroughColour(map, false), kSand);
    EXPECT_EQ(SeeThroughColour(map, true), kWhite);
    map.setPixel(0, 7, kBlue);
    EXPECT_EQ(SeeThroughColour(map, false), kBlue) << "a line over the corner changes it";
}

TEST(SeeThrough, KeyPixelsGoTransparentOthersStayOpaque)
{
    // 4 by 2: green, sand (the key), blue, sand / sand, red, green, sand.
    QImage bitmap(4, 2, QImage::Format_RGB32);
    const QRgb rows[2][4] = { { kGreen, kSand, kBlue, kSand }, { kSand, kRed, kGreen, kSand } };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            bitmap.setPixel(x, y, rows[y][x]);
    struct Row
    {
        const char* name;
        QRect part;
        QPoint at;
    };
    const Row cases[] = {
        { "whole bitmap", QRect(0, 0, 4, 2), QPoint(0, 0) },
        { "right half into the middle", QRect(2, 0, 2, 2), QPoint(1, 1) },
        { "one pixel", QRect(1, 1, 1, 1), QPoint(3, 2) },
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        QImage shown(5, 4, QImage::Format_ARGB32_Premultiplied);
        shown.fill(qRgba(9, 9, 9, 9)); // what lies outside the part stays
        MaskSeeThrough(bitmap, row.part, kSand, shown, row.at);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                const QPoint source = QPoint(x, y) - row.at + row.part.topLeft();
                const QRgb want = !QRect(row.at, row.part.size()).contains(x, y)
                    ? qRgba(9, 9, 9, 9)
                    : (bitmap.pixel(source) == kSand ? 0u : bitmap.pixel(source));
                EXPECT_EQ(shown.pixel(x, y), want);
            }
    }
}

TEST(SeeThrough, ReducedBlocksAverageWhatShowsAndCountWhatIsLeftOut)
{
    // 5 by 2 in blocks of 2: the last column is a block of its own.
    QImage bitmap(5, 2, QImage::Format_RGB32);
    const QRgb rows[2][5]
        = { { kRed, kRed, kSand, kBlue, kGreen }, { kRed, kRed, kSand, kSand, kGreen } };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            bitmap.setPixel(x, y, rows[y][x]);
    const QImage reduced = MaskReduced(bitmap, bitmap.rect(), kSand, 2);
    ASSERT_EQ(reduced.size(), QSize(3, 1));
    EXPECT_EQ(reduced.pixel(0, 0), kRed) << "all shows";
    // One blue pixel of four: a quarter of blue, a quarter opaque (premultiplied).
    const QRgb quarter = reinterpret_cast<const QRgb*>(reduced.constScanLine(0))[1];
    EXPECT_EQ(quarter, qRgba(0, 0, 64, 64));
    EXPECT_EQ(reduced.pixel(2, 0), kGreen);
    EXPECT_EQ(MaskReduced(bitmap, QRect(1, 0, 2, 1), kSand, 1).pixel(1, 0), 0u)
        << "block of 1: as it is";
}

// ---- The sample map ----

TEST(SampleMap, OnlyTheOutsideOfTheRoundMapIsSeeThrough)
{
    const LoadedBitmap map = DecodeBitmap(Encode(MakeSampleMap()));
    ASSERT_EQ(map.image.size(), QSize(400, 400));
    EXPECT_FALSE(map.oneBit);
    const QRgb key = map.image.pixel(0, 399);
    EXPECT_EQ(key, kSampleMapOutside);
    for (QPoint corner : { QPoint(0, 0), QPoint(399, 0), QPoint(399, 399) })
        EXPECT_EQ(map.image.pixel(corner), key);
    int inside = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            const double dx = x + 0.5 - 200;
            const double dy = y + 0.5 - 200;
            if (dx * dx + dy * dy <= 198.0 * 198.0) {
                ++inside;
                EXPECT_NE(map.image.pixel(x, y), key) << x << "," << y;
            }
        }
    EXPECT_GT(inside, 120000);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AllowLargeMaps();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
