# SPDX-License-Identifier: GPL-3.0-or-later
# A translation another user could leave beside a copied program: the real English texts with the
# first line of --help changed, so a program that reads it shows so.
# In: TS (the real .ts), OUT (the .ts to write).
file(READ "${TS}" texts)
string(REPLACE "<translation>Usage: %1 [OPTION]..." "<translation>Planted: %1 [OPTION]..." texts
       "${texts}")
file(WRITE "${OUT}" "${texts}")
