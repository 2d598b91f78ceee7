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

# Larger bundles, so the parser and the decoder see many entries and real compression: app files of
# text and of repeated bytes, a few KiB to 64 KiB in all.
le() {  # le VALUE BYTES: VALUE little-endian in BYTES bytes
    v=$1
    i=0
    while [ "$i" -lt "$2" ]; do
        printf "\\$(printf %03o $((v % 256)))"
        v=$((v / 256))
        i=$((i + 1))
    done
}
file_entry() {  # file_entry NAME FILE
    le ${#1} 4
    printf %s "$1"
    le "$(wc -c < "$2" | tr -d ' ')" 8
    cat "$2"
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf %s "$manifest" > "$scratch/manifest"
for size in 4 16 60; do
    {
        file_entry "kavrel.toml" "$scratch/manifest"
        n=0
        while [ "$n" -lt "$size" ]; do
            seq "$n" $((n + 150)) > "$scratch/part"
            file_entry "app/lib/part$n.txt" "$scratch/part"
            head -c 512 /dev/zero | tr '\0' 'x' > "$scratch/part"
            file_entry "app/data/blob$n.bin" "$scratch/part"
            n=$((n + 1))
        done
        file_entry "app/example.exe" "$scratch/manifest"
    } > "archive-$size-files.bin"
    $zstd -q -f -19 -c < "archive-$size-files.bin" > "archive-$size-files.zst"
done
