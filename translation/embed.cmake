# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the compiled English texts into a C++ source, so a copied binary still speaks English.
# In: QM (the .qm file), OUT (the .cpp to write).
file(READ "${QM}" bytes HEX)
string(LENGTH "${bytes}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUT}.tmp" "// Generated from zoravek_en.qm at build time.\n#include <cstddef>\n\nnamespace zoravek {\nextern const unsigned char kEnglishTexts[];\nextern const std::size_t kEnglishTextsSize;\nconst unsigned char kEnglishTexts[] = {\n    ${bytes}\n};\nconst std::size_t kEnglishTextsSize = ${size};\n} // namespace zoravek\n")
file(RENAME "${OUT}.tmp" "${OUT}")
