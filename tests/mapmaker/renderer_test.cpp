// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing made maps again off the window thread: the newest request wins, a map comes with what
// it was drawn from, and the renderer can go away while it draws.
#include "core/locator.h"
#include "mapmaker/georef.h"
#include "mapmaker/mapmaker.h"
#include "mapmaker/renderer.h"

#include "tests/support/files.h"
#include "tests/support/waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace mm = zoravek::mapmaker;
using zoravek::testing::PollFor;

namespace {

mm::MapRequest Request(int radiusKm, int size = 300)
{
    return mm::MapRequest { "KO85ts", size, radiusKm };
}

// A draw the test holds: each call is recorded and waits until the test lets it go (or the
// renderer stops), then gives a small picture.
class HeldDraw
{
public:
    mm::MapRenderer::Draw Draw()
    {
        return [this](const mm::MapRequest& request, std::stop_token stop) {
            std::unique_lock guard(lock_);
            started_.push_back(request.radiusKm);
            changed_.notify_all();
            changed_.wait(guard, stop, [this] { return released_ > 0; });
            if (released_ > 0)
                --released_;
            return QImage(request.size, request.size, QImage::Format_RGB32);
        };
    }
    // Waits until `count` draws have begun.
    bool Started(std::size_t count)
    {
        std::unique_lock guard(lock_);
        return changed_.wait_for(
            guard, zoravek::testing::kPatience, [&] { return started_.size() >= count; });
    }
    void Release(int draws = 1)
    {
        {
            const std::lock_guard guard(lock_);
            released_ += draws;
        }
        changed_.notify_all();
    }
    std::vector<int> StartedRadii()
    {
        const std::lock_guard guard(lock_);
        return started_;
    }

private:
    std::mutex lock_;
    std::condition_variable_any changed_;
    std::vector<int> started_;
    int released_ = 0;
};

TEST(MapRenderer, TheNewestRequestWinsAndOnesBetweenAreNeverDrawn)
{
    HeldDraw draw;
    std::atomic<int> ready { 0 };
    mm::MapRenderer renderer([&] { ++ready; }, draw.Draw());

    renderer.Request(Request(20004));
    ASSERT_TRUE(draw.Started(1));
    renderer.Request(Request(10000));
    const std::uint64_t newest = renderer.Request(Request(5000));
    EXPECT_FALSE(renderer.Take()) << "nothing is drawn yet";

    draw.Release(2);
    ASSERT_TRUE(PollFor([&] { return ready.load() > 0; }));
    const auto map = renderer.Take();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->ticket, newest);
    EXPECT_EQ(map->request.radiusKm, 5000);
    EXPECT_EQ(map->image.size(), QSize(300, 300));
    EXPECT_EQ(draw.StartedRadii(), (std::vector<int> { 20004, 5000 }))
        << "the request replaced while the first was drawn is never drawn";
    EXPECT_EQ(ready.load(), 1) << "the stale first map is not offered";
    EXPECT_FALSE(renderer.Take()) << "a map is taken once";
}

TEST(MapRenderer, AMapFinishedAfterANewerRequestIsThrownAway)
{
    HeldDraw draw;
    std::atomic<int> ready { 0 };
    mm::MapRenderer renderer([&] { ++ready; }, draw.Draw());

    renderer.Request(Request(20004));
    ASSERT_TRUE(draw.Started(1));
    draw.Release();
    ASSERT_TRUE(PollFor([&] { return ready.load() == 1; }));
    // Drawn and offered, but the operator zoomed again before the window took it.
    const std::uint64_t newest = renderer.Request(Request(14142));
    EXPECT_FALSE(renderer.Take());
    ASSERT_TRUE(draw.Started(2));
    draw.Release();
    ASSERT_TRUE(PollFor([&] { return ready.load() == 2; }));
    const auto map = renderer.Take();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->ticket, newest);
    EXPECT_EQ(map->request.radiusKm, 14142);
}

TEST(MapRenderer, TakenWhileItDrawsEachMapIsTheOneItsTicketAskedFor)
{
    // Quick draws and requests and takes all at once, as a zoom wheel spun fast gives them.
    mm::MapRenderer renderer([] {},
        [](const mm::MapRequest& request, std::stop_token) {
            return QImage(request.size, request.size, QImage::Format_RGB32);
        });
    std::uint64_t newest = 0, taken = 0;
    for (int i = 0; i < 300; ++i) {
        newest = renderer.Request(Request(1000 + i, 200 + i % 2 * 2));
        if (const auto map = renderer.Take()) {
            EXPECT_GT(map->ticket, taken) << "never an older map after a newer one";
            taken = map->ticket;
            EXPECT_EQ(map->request.radiusKm, 1000 + static_cast<int>(map->ticket) - 1);
            EXPECT_EQ(map->image.width(), map->request.size);
        }
    }
    ASSERT_TRUE(PollFor([&] {
        if (const auto map = renderer.Take())
            taken = map->ticket;
        return taken == newest;
    }));
}

TEST(MapRenderer, DrawsWhatTheMapMakerDrawsWithItsRadiusAndSize)
{
    std::atomic<int> ready { 0 };
    mm::MapRenderer renderer([&] { ++ready; });
    const mm::MapRequest request = Request(1000, 240);
    renderer.Request(request);
    ASSERT_TRUE(PollFor([&] { return ready.load() == 1; }));
    const auto map = renderer.Take();
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->error.empty()) << map->error;
    EXPECT_EQ(map->request.radiusKm, 1000);
    EXPECT_EQ(map->request.locator, "KO85ts");
    EXPECT_EQ(map->image.size(), QSize(240, 240));
    EXPECT_EQ(map->image, mm::MakeMap(request)) << "the same request gives the same pixels";

    // A request the map maker refuses comes back with its reason and no picture.
    renderer.Request(Request(1000, 20));
    ASSERT_TRUE(PollFor([&] { return ready.load() == 2; }));
    const auto refused = renderer.Take();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->image.isNull());
    EXPECT_NE(refused->error.find("200"), std::string::npos) << refused->error;
}

TEST(MapRenderer, GoesAwayWhileItDraws)
{
    {
        // A draw that ends only when asked to stop: destruction must ask, and must not offer it.
        HeldDraw draw;
        std::atomic<int> ready { 0 };
        {
            mm::MapRenderer renderer([&] { ++ready; }, draw.Draw());
            renderer.Request(Request(20004));
            ASSERT_TRUE(draw.Started(1));
        }
        EXPECT_EQ(ready.load(), 0);
    }
    {
        // The map maker itself, at the largest size, with another request waiting behind it.
        std::atomic<int> ready { 0 };
        {
            mm::MapRenderer renderer([&] { ++ready; });
            renderer.Request(Request(20004, mm::kMaxSize));
            renderer.Request(Request(5000, mm::kMaxSize));
        }
        EXPECT_LE(ready.load(), 1);
    }
}

// Side files as the map maker writes them, read back from disc.
std::optional<mm::MapGeoref> Written(
    const zoravek::testing::TempFolder& folder, const mm::MapGeoref& georef)
{
    const std::string bmp = (folder.Path() / "map.bmp").string();
    mm::WriteGeoref(bmp, georef);
    return mm::ReadGeoref(bmp);
}

TEST(MapRenderer, KnowsTheRequestThatMadeAMapFromItsSideFiles)
{
    const zoravek::testing::TempFolder folder("renderer");
    const mm::MapRequest made[] = {
        { "KO85", 400, 20004 },
        { "KO85ts", 400, 20004 },
        { "FN31pr", 1000, 2500 },
        { "RF80ll35", 2000, 500 },
        { "JJ00aa", 200, 100 },
    };
    for (const mm::MapRequest& request : made) {
        SCOPED_TRACE(request.locator + " " + std::to_string(request.size) + " "
            + std::to_string(request.radiusKm));
        const auto georef = Written(folder,
            mm::GeorefOf(mm::MapProjection(
                zoravek::LocatorCentre(request.locator), request.size, request.radiusKm)));
        ASSERT_TRUE(georef);
        const auto again = mm::RequestOf(*georef, request.size);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->locator, request.locator);
        EXPECT_EQ(again->radiusKm, request.radiusKm);
        EXPECT_EQ(again->size, request.size);
        EXPECT_FALSE(mm::RequestOf(*georef, request.size + 2)) << "the picture was resized";
    }

    // Placings no request gives: not drawn again.
    const mm::MapGeoref whole
        = mm::GeorefOf(mm::MapProjection(zoravek::LocatorCentre("KO85ts"), 400, 20004));
    mm::MapGeoref scaled = whole;
    scaled.metresPerPixel *= 1.01;
    EXPECT_FALSE(mm::RequestOf(scaled, 400)) << "a map scaled by a GIS tool";
    mm::MapGeoref moved = whole;
    moved.station.lat += 0.001;
    EXPECT_FALSE(mm::RequestOf(moved, 400)) << "a station that is no square's centre";
    mm::MapGeoref shifted = whole;
    shifted.centre.x += 1;
    EXPECT_FALSE(mm::RequestOf(shifted, 400)) << "a station off the picture's centre";
}

} // namespace
