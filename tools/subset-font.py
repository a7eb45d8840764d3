#!/usr/bin/python3
"""subset-font.py FONT OUT LEVEL...: writes FONT cut down to the glyphs the levels can show.

A level's texts are taken as every character of its file (its labels among them: reading the
file as text also covers comments and names a game text may echo), plus printable ASCII for the numbers and units the game formats at run time. Any text a level
shows beyond those needs that level to name a font of its own.
"""
import sys

from fontTools import subset


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    font, out, levels = argv[1], argv[2], argv[3:]
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for path in levels:
        with open(path, encoding="utf-8") as f:
            chars.update(f.read())
    options = subset.Options()
    # Outlines and metrics only: the engine's rasteriser reads no hinting, layout or names.
    options.hinting = False
    options.layout_features = []
    options.name_IDs = []
    options.notdef_outline = True
    # FreeType kerns from the legacy table, as the native build does with the whole font.
    options.legacy_kern = True
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "FFTM"]
    f = subset.load_font(font, options)
    s = subset.Subsetter(options)
    s.populate(text="".join(sorted(c for c in chars if c.isprintable())))
    s.subset(f)
    subset.save_font(f, out, options)


if __name__ == "__main__":
    main(sys.argv)
