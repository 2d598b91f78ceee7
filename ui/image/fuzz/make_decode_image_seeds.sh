#!/usr/bin/env bash
# Makes the decode_image fuzz seeds again: one tiny file of each decoded format, from Debian's
# tools (webp, libtiff-tools) and hand-written PNM/SVG. Run from this folder.
set -euo pipefail
out=decode_image_seeds
mkdir -p "$out"
printf 'P6\n2 2\n255\n\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff' >"$out/rgb.ppm"
printf 'P3\n2 1\n255\n255 0 0 0 0 255\n' >"$out/plain.ppm"
printf 'P1\n3 1\n010\n' >"$out/bits.pbm"
printf 'P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n\x10\x20\x30\x40' >"$out/one.pam"
cwebp -quiet -lossless "$out/rgb.ppm" -o "$out/lossless.webp"
cwebp -quiet -q 50 "$out/rgb.ppm" -o "$out/lossy.webp"
ppm2tiff -c lzw "$out/rgb.ppm" "$out/rgb.tif"
rsvg-convert -w 8 -h 8 "$out/star.svg" -o "$out/star.png"
icotool -c -o "$out/star.ico" "$out/star.png"
