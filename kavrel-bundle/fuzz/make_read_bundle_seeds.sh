#!/bin/sh
# Remakes the seed inputs of fuzz_read_bundle in read_bundle_seeds/: a stored archive (a manifest,
# a brand image and two app files) and the same archive as one Zstandard frame. The target puts
# each input behind a valid trailer itself.
# Usage: make_read_bundle_seeds.sh [ZSTD_PROGRAM]
set -eu
zstd=${1:-zstd}
cd "$(dirname "$0")/read_bundle_seeds"

# entry NAME DATA: u32 name length, name, u64 data length, data (little-endian, short lengths only).
entry() {
    printf "\\$(printf %03o ${#1})\\000\\000\\000%s" "$1"
    printf "\\$(printf %03o ${#2})\\000\\000\\000\\000\\000\\000\\000%s" "$2"
}

manifest='id = "example"
name = "Example"
version = "1.0"
exe = "example.exe"
'
{
    entry "kavrel.toml" "$manifest"
    entry "brand/icon.png" "icon"
    entry "app/example.exe" "MZ"
    entry "app/lib\\x.dll" "dll"
} > archive.bin
$zstd -q -f -19 --no-check -c < archive.bin > archive.zst
