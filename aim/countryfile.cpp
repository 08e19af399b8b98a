// SPDX-License-Identifier: GPL-3.0-or-later
#include "aim/countryfile.h"

#include "core/blanks.h"
#include "core/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace zoravek::aim {

namespace {

    // Longer than any callsign or prefix in use; keeps a hostile file's keys small.
    constexpr std::size_t kLongestCall = 20;
    // Longer than any entity's name (the published file's longest is 24) or continent: a name goes
    // into the hint under "Цель:", and one of megabytes would stop the window laying it out.
    constexpr std::size_t kLongestName = 64;

    bool Digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    char Upper(char c)
    {
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }

    bool CallChar(char c)
    {
        return (c >= 'A' && c <= 'Z') || Digit(c) || c == '/';
    }

    template <typename Number> std::optional<Number> NumberOf(std::string_view text)
    {
        text = TrimBlanks(text);
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        Number value {};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || text.empty())
            return std::nullopt;
        if constexpr (std::is_floating_point_v<Number>) {
            if (!std::isfinite(value))
                return std::nullopt;
        }
        return value;
    }

    // The file counts longitude positive to the west; the program counts it east.
    std::optional<GeoPoint> PlaceOf(std::string_view lat, std::string_view westLon)
    {
        const auto la = NumberOf<double>(lat);
        const auto lo = NumberOf<double>(westLon);
        if (!la || !lo || std::fabs(*la) > 90 || std::fabs(*lo) > 180)
            return std::nullopt;
        return GeoPoint { *la, *lo == 0 ? 0.0 : -*lo };
    }

    std::optional<double> OffsetOf(std::string_view westHours)
    {
        const auto hours = NumberOf<double>(westHours);
        if (!hours || std::fabs(*hours) > 24)
            return std::nullopt;
        return *hours == 0 ? 0.0 : -*hours;
    }

    std::string_view NextField(std::string_view& text, char separator)
    {
        const std::size_t end = text.find(separator);
        const std::string_view field = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        return field;
    }

    // The suffixes of a portable call that leave its country as it is.
    bool KeepsCountry(std::string_view part)
    {
        return part == "P" || part == "M" || part == "QRP" || part == "A"
            || (part.size() == 1 && Digit(part[0]));
    }

} // namespace

namespace {

    bool Letter(char c)
    {
        return c >= 'A' && c <= 'Z';
    }

    // One call as a licence gives it: a prefix of one to three letters and digits holding a
    // letter among its first two, the area digit, then a suffix that ends in a letter ("K1A",
    // "JA1ABC", "2E0ABC", "3DA0RS", "8N60HAM"). A word with digits ("ttyUSB7", "COM1") is none.
    bool CallShaped(std::string_view part)
    {
        if (part.size() < 3 || !Letter(part.back()) || !(Letter(part[0]) || Letter(part[1])))
            return false;
        for (std::size_t i = 1; i < part.size() && i <= 3; ++i)
            if (Digit(part[i]) && Letter(part[i - 1]))
                return true;
        return false;
    }

    // Beside the call in a portable form: a prefix ("DL", "EA8", "VP2E") or what keeps the
    // country ("P", "QRP", "MM", a lone digit).
    constexpr std::size_t kLongestBeside = 4;

} // namespace

std::string CanonicalCallsign(std::string_view text)
{
    text = TrimBlanks(text);
    if (text.empty() || text.size() > kLongestCall)
        return {};
    std::string call;
    for (const char c : text) {
        const char u = Upper(c);
        if (!CallChar(u))
            return {};
        call += u;
    }
    if (call.front() == '/' || call.back() == '/' || call.find("//") != std::string::npos)
        return {};
    bool shaped = false;
    for (std::string_view rest = call; !rest.empty();) {
        const std::string_view part = NextField(rest, '/');
        if (CallShaped(part))
            shaped = true;
        else if (part.size() > kLongestBeside)
            return {};
    }
    return shaped ? call : std::string();
}

CountryFile CountryFile::Parse(std::string_view text)
{
    CountryFile file;
    for (;;) {
        // Only the blanks ahead: trimming the end too would walk a file's trailing blanks once
        // per record.
        while (!text.empty() && IsBlank(text.front()))
            text.remove_prefix(1);
        if (text.empty())
            break;
        // A record: eight fields ending in ':', then its aliases up to ';'.
        std::string_view record = NextField(text, ';');
        std::string_view header = record;
        std::string_view fields[8];
        bool whole = true;
        for (auto& field : fields) {
            const std::size_t colon = header.find(':');
            if (colon == std::string_view::npos) {
                whole = false;
                break;
            }
            field = TrimBlanks(header.substr(0, colon));
            header.remove_prefix(colon + 1);
        }
        const auto cq = whole ? NumberOf<int>(fields[1]) : std::nullopt;
        const auto itu = whole ? NumberOf<int>(fields[2]) : std::nullopt;
        const auto place = whole ? PlaceOf(fields[4], fields[5]) : std::nullopt;
        const auto offset = whole ? OffsetOf(fields[6]) : std::nullopt;
        const bool sized = whole && fields[0].size() <= kLongestName
            && fields[3].size() <= kLongestName && fields[7].size() <= kLongestCall + 1; // "*TA1"
        if (!sized || fields[0].empty() || !cq || !itu || !place || !offset) {
            ++file.skipped_;
            continue;
        }
        auto entity = std::make_unique<Entity>();
        entity->name = std::string(fields[0]);
        entity->cqZone = *cq;
        entity->ituZone = *itu;
        entity->continent = std::string(fields[3]);
        entity->place = *place;
        entity->utcOffset = *offset;
        entity->prefix = std::string(fields[7]);
        const std::size_t index = file.entities_.size();
        file.entities_.push_back(std::move(entity));

        std::string_view aliases = header;
        while (!aliases.empty()) {
            std::string_view item = TrimBlanks(NextField(aliases, ','));
            if (item.empty())
                continue;
            Alias alias;
            alias.entity = index;
            const bool exact = item.front() == '=';
            if (exact)
                item.remove_prefix(1);
            std::string key;
            std::size_t keyLength = 0; // the key as long as the file has it; kept up to the cap
            while (!item.empty() && CallChar(Upper(item.front()))) {
                if (++keyLength <= kLongestCall)
                    key += Upper(item.front());
                item.remove_prefix(1);
            }
            // The overrides that may follow: (CQ) [ITU] <lat/lon> {continent} ~offset~.
            bool good = !key.empty() && keyLength <= kLongestCall;
            while (good && !item.empty()) {
                const char open = item.front();
                const char close = open == '(' ? ')'
                    : open == '['              ? ']'
                    : open == '<'              ? '>'
                    : open == '{'              ? '}'
                    : open == '~'              ? '~'
                                               : '\0';
                const std::size_t end = close ? item.find(close, 1) : std::string_view::npos;
                if (end == std::string_view::npos) {
                    good = false;
                    break;
                }
                const std::string_view value = item.substr(1, end - 1);
                item.remove_prefix(end + 1);
                if (open == '(') {
                    const auto zone = NumberOf<int>(value);
                    good = zone.has_value();
                    alias.overrides.cqZone = zone.value_or(0);
                    alias.hasCq = good;
                } else if (open == '[') {
                    const auto zone = NumberOf<int>(value);
                    good = zone.has_value();
                    alias.overrides.ituZone = zone.value_or(0);
                    alias.hasItu = good;
                } else if (open == '<') {
                    std::string_view rest = value;
                    const std::string_view lat = NextField(rest, '/');
                    const auto at = PlaceOf(lat, rest);
                    good = at.has_value();
                    alias.overrides.place = at.value_or(GeoPoint {});
                    alias.hasPlace = good;
                } else if (open == '{') {
                    const std::string_view continent = TrimBlanks(value);
                    good = continent.size() <= kLongestName;
                    alias.overrides.continent = good ? std::string(continent) : std::string();
                    alias.hasContinent = good;
                } else {
                    const auto hours = OffsetOf(value);
                    good = hours.has_value();
                    alias.overrides.utcOffset = hours.value_or(0);
                    alias.hasOffset = good;
                }
            }
            if (!good || !TrimBlanks(item).empty()) {
                ++file.skipped_;
                continue;
            }
            if (!exact)
                file.longestPrefix_ = std::max(file.longestPrefix_, key.size());
            // A later line for the same key wins, as loggers read the file.
            (exact ? file.exact_ : file.prefixes_)[std::move(key)] = std::move(alias);
        }
    }
    return file;
}

CallsignPlace CountryFile::Resolve(const Alias& alias) const
{
    const Entity& entity = *entities_[alias.entity];
    CallsignPlace place;
    place.entity = &entity;
    place.place = alias.hasPlace ? alias.overrides.place : entity.place;
    place.cqZone = alias.hasCq ? alias.overrides.cqZone : entity.cqZone;
    place.ituZone = alias.hasItu ? alias.overrides.ituZone : entity.ituZone;
    place.continent = alias.hasContinent ? alias.overrides.continent : entity.continent;
    place.utcOffset = alias.hasOffset ? alias.overrides.utcOffset : entity.utcOffset;
    return place;
}

const CountryFile::Alias* CountryFile::Longest(std::string_view call) const
{
    std::string key(call.substr(0, std::min(call.size(), longestPrefix_)));
    while (!key.empty()) {
        if (const auto it = prefixes_.find(key); it != prefixes_.end())
            return &it->second;
        key.pop_back();
    }
    return nullptr;
}

CallsignPlace CountryFile::Find(std::string_view callsign) const
{
    const std::string call = CanonicalCallsign(callsign);
    if (call.empty())
        throw ECallsignError(Text::tr("«%1» — не позывной", TrimBlanks(callsign)));
    if (const auto it = exact_.find(call); it != exact_.end())
        return Resolve(it->second);

    std::vector<std::string_view> parts;
    for (std::string_view rest = call; !rest.empty();)
        parts.push_back(NextField(rest, '/'));
    if (parts.size() > 1 && (parts.back() == "MM" || parts.back() == "AM"))
        throw ECallsignError(parts.back() == "MM"
                ? Text::tr("%1 — морская подвижная станция: страны нет", call)
                : Text::tr("%1 — воздушная подвижная станция: страны нет", call));
    while (parts.size() > 1 && KeepsCountry(parts.back()))
        parts.pop_back();
    // What is left of "DL/G3ABC" or "G3ABC/DL": the shorter part names the country.
    std::string_view base = parts.front();
    for (const std::string_view part : parts)
        if (part.size() < base.size())
            base = part;
    if (base != call) {
        if (const auto it = exact_.find(std::string(base)); it != exact_.end())
            return Resolve(it->second);
    }
    if (const Alias* alias = Longest(base))
        return Resolve(*alias);
    return {};
}

} // namespace zoravek::aim

namespace zoravek::aim {

CountryFileCache::CountryFileCache(std::string path, Reader read)
    : path_(std::move(path))
    , read_(std::move(read))
{
}

CountryFileCache::~CountryFileCache()
{
    if (reading_.joinable())
        reading_.join();
}

std::shared_ptr<const CountryFile> CountryFileCache::Get(std::function<void()> done)
{
    std::lock_guard lock(mutex_);
    if (file_ || failure_ || reading_.joinable())
        return file_;
    reading_ = std::thread([this, done = std::move(done)] {
        std::shared_ptr<const CountryFile> file;
        std::optional<std::string> failure;
        try {
            file = std::make_shared<const CountryFile>(CountryFile::Parse(read_(path_)));
            if (file->Entities() == 0)
                failure = Text::tr("в файле стран %1 нет ни одной страны", path_);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        {
            std::lock_guard lock(mutex_);
            if (failure)
                failure_ = failure;
            else
                file_ = std::move(file);
        }
        if (done)
            done();
    });
    return nullptr;
}

std::optional<std::string> CountryFileCache::Failure() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

} // namespace zoravek::aim
