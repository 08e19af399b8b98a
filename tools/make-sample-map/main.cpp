// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the bundled sample map: make-sample-map <output.bmp>
#include "tools/make-sample-map/sample_map.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample-map <output.bmp>\n");
        return 2;
    }
    // Qt stores a 32-bit image as a 24-bit Windows bitmap.
    if (!zoravek::MakeSampleMap().save(QString::fromLocal8Bit(argv[1]), "BMP")) {
        std::fprintf(stderr, "make-sample-map: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
