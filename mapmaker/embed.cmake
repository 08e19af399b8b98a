# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the bytes of IN as a C++ array into OUT.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
                     "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}
     "// Made from the map data file at build time.\n#include <cstddef>\n#include <cstdint>\n"
     "namespace zoravek::mapmaker {\nextern const std::uint8_t kWorldBytes[];\n"
     "extern const std::size_t kWorldSize;\nconst std::uint8_t kWorldBytes[] = {\n${bytes}\n};\n"
     "const std::size_t kWorldSize = ${size};\n}\n")
