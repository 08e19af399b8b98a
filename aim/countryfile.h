// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The country file every logger uses (the "big" CTY.DAT format): entities with their place, and
// the prefixes and whole callsigns that belong to each. A callsign's place is its entity's, or
// the place its own line overrides.

#include "core/errors.h"
#include "core/locator.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zoravek::aim {

// A callsign that names no country: maritime or aeronautical mobile, or no callsign at all.
class ECallsignError : public Exception
{
public:
    using Exception::Exception;
};

// One DXCC entity as its header line gives it.
struct Entity
{
    std::string name; // "Japan", as the file spells it
    std::string prefix; // its main prefix, "JA"; "*" marks entities outside the DXCC list
    int cqZone = 0;
    int ituZone = 0;
    std::string continent;
    GeoPoint place; // longitude east, as everywhere else in the program
    double utcOffset = 0; // hours, east positive
};

// Where a callsign lands: its entity, with what its prefix or its own line overrides.
struct CallsignPlace
{
    const Entity* entity = nullptr;
    GeoPoint place;
    int cqZone = 0;
    int ituZone = 0;
    std::string continent;
    double utcOffset = 0;
};

class CountryFile
{
public:
    // The entities and prefixes that could be read; a damaged record is skipped and counted, as is
    // one whose name or continent is over 64 characters or whose main prefix is no prefix's length,
    // and an alias longer than any callsign. Linear in the text's length.
    static CountryFile Parse(std::string_view text);

    // The callsign's place: an exact call first, then the longest prefix that matches. Any case;
    // portable forms are understood ("DL/G3ABC" is in Germany; "/P", "/M", "/QRP", "/A" and a lone
    // digit keep the home country). Throws ECallsignError for "/MM" and "/AM", and for a text that
    // is no callsign. Returns nullptr's place (entity == nullptr) when no prefix matches.
    CallsignPlace Find(std::string_view callsign) const;

    std::size_t Entities() const { return entities_.size(); }
    std::size_t Skipped() const { return skipped_; }

private:
    struct Alias
    {
        std::size_t entity = 0;
        CallsignPlace overrides; // entity left null; zero fields not overridden
        bool hasPlace = false, hasCq = false, hasItu = false, hasContinent = false,
             hasOffset = false;
    };
    CallsignPlace Resolve(const Alias& alias) const;
    const Alias* Longest(std::string_view call) const;

    std::vector<std::unique_ptr<Entity>> entities_; // stable addresses for CallsignPlace
    std::unordered_map<std::string, Alias> prefixes_;
    std::unordered_map<std::string, Alias> exact_;
    std::size_t longestPrefix_ = 0;
    std::size_t skipped_ = 0;
};

// The callsign as the country file spells it (upper case, trimmed), or empty when the text is not
// shaped as one: a call (a prefix of one to three letters and digits with a letter among its first
// two, the area digit, a suffix ending in a letter), alone or with portable parts of up to four
// letters and digits around it ("DL/G3ABC/P", "W1AW/6").
std::string CanonicalCallsign(std::string_view text);

} // namespace zoravek::aim

namespace zoravek::aim {

// Where Debian's hamradio-files puts the country file; [Station] CountryFile names another.
inline constexpr const char* kDebianCountryFile = "/usr/share/hamradio-files/cty.dat";

// The country file read once, on first use and off the caller's thread: a lookup never waits for
// the disk. read: the whole file's text, raising Exception with the reason it cannot be had.
class CountryFileCache
{
public:
    using Reader = std::function<std::string(const std::string& path)>;
    CountryFileCache(std::string path, Reader read);
    ~CountryFileCache(); // waits for a read under way
    CountryFileCache(const CountryFileCache&) = delete;
    CountryFileCache& operator=(const CountryFileCache&) = delete;

    // The file once read; until then nullptr, and the first call starts the read. done runs on the
    // reading thread when it ends (kept from the first call only).
    std::shared_ptr<const CountryFile> Get(std::function<void()> done = {});
    // Why the file could not be read, once the read has ended in failure.
    std::optional<std::string> Failure() const;
    const std::string& Path() const { return path_; }

private:
    const std::string path_;
    const Reader read_;
    mutable std::mutex mutex_;
    std::shared_ptr<const CountryFile> file_;
    std::optional<std::string> failure_;
    std::thread reading_;
};

} // namespace zoravek::aim
