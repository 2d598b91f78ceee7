#!/usr/bin/env python3
"""What takes the bytes of the Windows program: reads the linker's map of kavrel.exe (written beside
it, -Wl,-Map) and prints the bytes each part puts into the file's sections, beside the size of the
stripped program itself. Symbols and debug information are not in the shipped file (-s), so only
sections that take room in the file count; .bss takes none.

    program_size.py <kavrel.exe> <kavrel.map> <build folder>
"""
import collections
import os
import re
import sys

# Output sections that hold no bytes of the file.
NOT_IN_FILE = re.compile(r"^\.(bss|debug_|zdebug_|stab|comment|note)")

SECTION = re.compile(r"^(\.\S+)(?:\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+))?")
INPUT_ONE_LINE = re.compile(r"^ (\S+)\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)\s+(\S.*)$")
INPUT_NAME = re.compile(r"^ (\S+)$")
INPUT_REST = re.compile(r"^\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)\s+(\S.*)$")
FILL = re.compile(r"^ \*fill\*\s+0x[0-9a-fA-F]+\s+0x([0-9a-fA-F]+)")

# Parts by the file an input section came from, first match wins. The project's own libraries are
# listed one by one (their archive's name); the others by what they are.
PARTS = [
    (r"libSDL2\.a", "SDL2 (windows, input, OpenGL context)"),
    (r"libharfbuzz\.a", "HarfBuzz (text shaping)"),
    (r"libfreetype\.a", "FreeType (glyphs)"),
    (r"libbrotli\w*\.a", "brotli (WOFF2 for FreeType)"),
    (r"/libz\.a", "zlib"),
    (r"libwebp\w*\.a|libsharpyuv\.a", "libwebp"),
    (r"libtiff\.a", "libtiff"),
    (r"libjpeg\.a", "libjpeg-turbo (with its SIMD code)"),
    (r"libpng\w*\.a", "libpng"),
    (r"libzstd\.a", "libzstd"),
    (r"libstdc\+\+\.a", "libstdc++"),
    (r"libgcc\w*\.a|libmingw\w*\.a|libmsvcrt\.a|libpthread\.a|libwinpthread\.a|libmoldname\.a|crt\w*\.o",
     "C runtime (mingw, libgcc, winpthread)"),
    (r"-delay\.a|libdelayimp\.a", "delay-load tables (winmm, version)"),
    (r"x86_64-w64-mingw32/lib/lib\w+\.a", "import tables and GUIDs (system DLLs)"),
    (r"libvemo_ui_public_sans_faces\.a", "embedded: the four Public Sans faces"),
    (r"libvemo_ui_icon_collections\.a", "embedded: the twelve icon collections"),
    (r"libkavrel_setup_window_data\.a", "embedded: the kana face and the setup icons"),
    (r"libvemo_ui_locale\.a", "locale data (63 locales) and lookups"),
    (r"\.rc\.(res|obj)\)?$|\.res$", "resources (icon group, manifest)"),
    (r"^dll stuff$", "base relocations"),
    (r"^(LONG|SHORT|BYTE|QUAD) ", "alignment between sections"),
]
OWN = re.compile(r"/?lib((?:kavrel|ui|vemo)\w*)\.a$|(CMakeFiles/kavrel\.dir)/objects\.a$")


def part_of(file):
    for pattern, name in PARTS:
        if re.search(pattern, file):
            return name
    archive = file.split("(")[0]
    own = OWN.search(archive)
    if own:
        return "code: " + (own.group(1) or "kavrel (main)")
    return "other: " + os.path.basename(archive)


def read_map(path):
    sizes = collections.Counter()
    sections = collections.Counter()
    in_map = False
    output = None
    pending = None
    with open(path, errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not in_map:
                in_map = line.startswith("Linker script and memory map")
                continue
            if line.startswith("."):
                found = SECTION.match(line)
                output = found.group(1)
                pending = None
                continue
            if output is None or NOT_IN_FILE.match(output):
                continue
            fill = FILL.match(line)
            if fill:
                sizes["alignment between sections"] += int(fill.group(1), 16)
                continue
            one = INPUT_ONE_LINE.match(line)
            if one:
                size, file = int(one.group(3), 16), one.group(4)
            elif pending is not None and INPUT_REST.match(line):
                rest = INPUT_REST.match(line)
                size, file = int(rest.group(2), 16), rest.group(3)
            else:
                name = INPUT_NAME.match(line)
                pending = name.group(1) if name else None
                continue
            pending = None
            if size == 0:
                continue
            sizes[part_of(file)] += size
            sections[output] += size
    return sizes, sections


def embedded_files(build):
    """The files each embedded library holds, from the manifests kavrel_embed writes."""
    found = {}
    for folder, _, names in os.walk(build):
        if "inputs.cmake" not in names or not folder.endswith("_embedded"):
            continue
        library = os.path.basename(folder)[: -len("_embedded")]
        text = open(os.path.join(folder, "inputs.cmake")).read()
        files = re.search(r'set\(EMBED_FILES "([^"]*)"\)', text)
        if files:
            found[library] = [f for f in files.group(1).split(";") if f]
    return found


def mib(n):
    return f"{n / 1048576:6.2f}"


def main():
    program, map_file, build = sys.argv[1:4]
    sizes, sections = read_map(map_file)
    file_size = os.path.getsize(program)
    counted = sum(sizes.values())
    print(f"{os.path.basename(program)}: {file_size} bytes ({file_size / 1048576:.2f} MiB), stripped")
    print()
    print(f"| {'part':<48} | {'bytes':>9} | {'MiB':>6} | {'share':>5} |")
    print(f"|{'-' * 50}|{'-' * 11}|{'-' * 8}|{'-' * 7}|")
    for name, size in sorted(sizes.items(), key=lambda item: -item[1]):
        print(f"| {name:<48} | {size:>9} | {mib(size)} | {100 * size / file_size:4.1f}% |")
    rest = file_size - counted
    print(f"| {'PE headers and file alignment':<48} | {rest:>9} | {mib(rest)} | {100 * rest / file_size:4.1f}% |")
    print()
    print("embedded files:")
    for library, files in sorted(embedded_files(build).items()):
        if library.startswith("ui_test"):
            continue
        for file in files:
            size = os.path.getsize(file) if os.path.exists(file) else 0
            print(f"  {library}: {os.path.basename(file)} {size} bytes")
    print()
    print("sections: " + ", ".join(f"{name} {size}" for name, size in sorted(sections.items(), key=lambda i: -i[1])))


if __name__ == "__main__":
    main()
