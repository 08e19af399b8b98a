// SPDX-License-Identifier: GPL-3.0-or-later
// Any file content either loads as a map or is refused with one of the loader's own messages; a
// header that claims a picture too big for memory is refused before anything is allocated (run
// with -malloc_limit_mb and -rss_limit_mb to hold the loader to that).

#include "ui/bitmaploader.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Qt's reader warns about every broken file (seeks past the end, colours out of range); the
    // outcome is what counts, and the warnings would bury libFuzzer's own report.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::abort();
        }
    });
    zoravek::AllowLargeMaps();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const zoravek::LoadedBitmap map = zoravek::DecodeBitmap(bytes);
        if (map.image.isNull() || map.image.format() != QImage::Format_RGB32
            || std::int64_t { map.image.width() } * map.image.height() * 4 > zoravek::kMaxMapBytes)
            std::abort();
    } catch (const zoravek::EMapLoadError& e) {
        const std::string_view message = e.what();
        if (message != "Stream read error" && message != "Bitmap image is not valid"
            && message.substr(0, 21) != "System Error.  Code: ") {
            std::fprintf(stderr, "unexpected message: %s\n", e.what());
            std::abort();
        }
    }
    return 0;
}
