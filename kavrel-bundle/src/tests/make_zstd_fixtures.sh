#!/bin/sh
# Makes the Zstandard frames that the decoder tests read, with the zstd command-line tool, so the
# decoder is checked against an encoder other than the library it links.
# Usage: make_zstd_fixtures.sh ZSTD_PROGRAM OUT_DIR
set -eu
zstd=$1
out=$2
mkdir -p "$out"
cd "$out"

# Inputs: 256 KiB of zeros, 64 KiB of random bytes, and text with real repeats.
head -c 262144 /dev/zero > zeros.bin
head -c 65536 /dev/urandom > random.bin
seq 1 40000 > text.bin

for input in zeros random text; do
    for level in 1 19 22; do
        ultra=""
        if [ "$level" -gt 19 ]; then ultra="--ultra"; fi
        for check in check no-check; do
            # From a file the frame records its content size; from standard input it can't.
            $zstd -q -f $ultra "-$level" "--$check" -c "$input.bin" > "$input-$level-$check-file.zst"
            $zstd -q -f $ultra "-$level" "--$check" -c < "$input.bin" > "$input-$level-$check-stdin.zst"
        done
    done
done

# Windows of exactly 128 MiB and of 256 MiB (standard input keeps the tool from shrinking them).
$zstd -q -f --long=27 -c < text.bin > window-128mib.zst
$zstd -q -f --long=28 -c < text.bin > window-256mib.zst

touch stamp
