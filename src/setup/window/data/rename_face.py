# Gives a subset face a name of its own (a derived face may not carry its parent's name): the family,
# full, unique and PostScript names of every name record, the rest kept. The output is written
# beside itself and then renamed, and the timestamps are left as they were, so equal inputs give
# equal bytes on every build.
#
#   rename_face.py <in.ttf> <family> <PostScript name> <out.ttf>

import os
import sys

from fontTools.ttLib import TTFont


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: rename_face.py <in.ttf> <family> <PostScript name> <out.ttf>")
    source, family, postscript, out = sys.argv[1:]
    face = TTFont(source, recalcTimestamp=False)
    version = face["head"].fontRevision
    names = face["name"]
    for record in names.names:
        if record.nameID in (1, 4, 16):
            record.string = family
        elif record.nameID == 3:
            record.string = f"{family} {version:.2f}"
        elif record.nameID == 6:
            record.string = postscript
    partial = out + ".partial"
    face.save(partial)
    os.replace(partial, out)


main()
