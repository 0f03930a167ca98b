#!/usr/bin/env python3
"""Generates src/filters/glyph_patterns.cpp: builtin_glyph_patterns, the 4-pixel
character shapes that Anti-Text64 recognises in 64-column text.

The list is a series of runs, each one 4-pixel font in one placement inside
the 8-row half cell, its characters in ascending code order. Sources:

  misc-fixed 4x6  the public-domain X11 font of Debian's xfonts-base
                  ("Public domain font.  Share and enjoy."), with Cyrillic;
  micro           the public-domain 4x5 font of the same package (ASCII,
                  "Public domain font.  Share and enjoy.");
  the symbols of codes 9-31 and 127 and a few shapes of ZX 64-column fonts,
  drawn here (SYMBOLS, RUN1_SHAPES, RUN2_SHAPES, RUN3_SHAPES below).

Placements: the glyph stretched to caps six rows tall (rows 1-6, the
descender on row 7) by repeating one of its rows; or as it is, starting on
row 1 or row 2; each with the blank column on the right (as the fonts draw
it) or on the left (shifted one pixel right). A last run draws from row 0
the Cyrillic letters whose shapes the runs before give to Latin letters, so
that every code of USED has a record (then from row 2 on the left for the
few whose row-0 shape is a Latin letter's elsewhere).

Rules the renderer and the font trie rely on, checked here:
  - the codes of USED occur and no others (none of 0, 32, 142, 146, 149,
    174, 176-223, 242-255: space, the box drawing, and the Cyrillic letters
    О, Т, Х and о, which no font draws apart from the Latin ones);
  - codes 9-31 once each, all in one run;
  - no blank record; no 8-row shape listed twice (the earlier record stays);
  - ',' is the first record whose first five rows are blank and '_' the
    first whose first six and seven rows are;
  - at height 8 the trie of both passes stays at least 10 % below the
    401,408-byte scratch area.

Run once by a developer (python3 scripts/gen_glyph_patterns.py); the
generated file is committed, so the build needs neither this script nor the
fonts. It prints the runs and the trie sizes at heights 5-8.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_fonts import FONT_DIR, ROOT, PcfFont  # noqa: E402

SCRATCH = 401408
LIMIT = SCRATCH * 9 // 10

USED = set(range(9, 32)) | set(range(33, 142)) | {143, 144, 145, 147, 148} | set(range(150, 174)) | {175} | \
    set(range(224, 242))


def bits(text):
    """'0000 0100 ...' (row 0 first, bit 3 the leftmost pixel) as 8 nibbles."""
    rows = [int(r, 2) for r in text.split()]
    assert len(rows) == 8 and all(0 <= r < 16 for r in rows), text
    return rows


# Codes 9-31, the PC symbol glyphs, with the blank column on the left.
# 9, 10 and 24 are the ones 64-column programs are known to draw so; 9 and
# 10 are each other's inverse.
SYMBOLS = {
    9: '0000 0000 0110 1001 1001 0110 0000 0000',   # circle
    10: '1111 1111 1001 0110 0110 1001 1111 1111',  # inverse circle
    11: '0000 0011 0001 0010 0101 0101 0010 0000',  # male sign
    12: '0000 0010 0101 0101 0010 0111 0010 0000',  # female sign
    13: '0000 0011 0010 0010 0010 0110 0110 0000',  # note
    14: '0000 0011 0011 0001 0001 0011 0110 0000',  # two notes
    15: '0000 0101 0010 0111 0010 0101 0000 0000',  # sun
    16: '0000 0100 0110 0111 0110 0100 0000 0000',  # right pointer
    17: '0000 0001 0011 0111 0011 0001 0000 0000',  # left pointer
    18: '0000 0010 0111 0010 0010 0111 0010 0000',  # up-down arrow
    19: '0000 0101 0101 0101 0101 0000 0101 0000',  # double exclamation
    20: '0000 0111 0111 0011 0001 0001 0001 0000',  # pilcrow
    21: '0000 0011 0100 0110 0101 0011 0001 0110',  # section sign
    22: '0000 0000 0000 0000 0000 0111 0111 0000',  # bar
    23: '0000 0010 0111 0010 0111 0010 0111 0000',  # up-down arrow with base
    24: '0000 0010 0111 0010 0010 0010 0010 0010',  # up arrow
    25: '0000 0010 0010 0010 0010 0111 0010 0000',  # down arrow
    26: '0000 0000 0010 0001 0111 0001 0010 0000',  # right arrow
    27: '0000 0000 0010 0100 0111 0100 0010 0000',  # left arrow
    28: '0000 0000 0000 0100 0100 0111 0000 0000',  # right angle
    29: '0000 0000 0000 0101 0111 0101 0000 0000',  # left-right arrow
    30: '0000 0000 0010 0010 0111 0111 0000 0000',  # up triangle
    31: '0000 0000 0111 0111 0010 0010 0000 0000',  # down triangle
    127: '0000 0000 0010 0101 0101 0111 0000 0000',  # house
}

# Shapes of the first run that differ from the stretched 4x6 glyph: the ones
# the recognition's behaviour at heights 5 to 8 is stated for (',' and '_'
# low in the cell, a blank-topped '!', a flat-topped 'A').
RUN1_SHAPES = {
    33: '0000 0100 0100 0100 0100 0000 0100 0000',  # !
    35: '0000 1010 1110 1010 1010 1110 1010 0000',  # #
    44: '0000 0000 0000 0000 0000 0100 0100 1000',  # ,
    46: '0000 0000 0000 0000 0000 1100 1100 0000',  # .
    65: '0000 0110 1010 1010 1110 1010 1010 0000',  # A
    95: '0000 0000 0000 0000 0000 0000 0000 1111',  # _
}
RUN2_SHAPES = {
    65: '0000 0100 1010 1010 1110 1010 1010 0000',  # A
}
RUN3_SHAPES = {
    65: '0000 0011 0101 0101 0111 0101 0101 0000',  # A
}


def cp866(c):
    if c >= 128 or 33 <= c <= 126:
        return ord(bytes([c]).decode('cp866'))
    return None


def font_rows(font, c):
    """The glyph of code c as rows of 4-bit nibbles (bit 3 the leftmost pixel), or None."""
    cp = cp866(c)
    rows = font.glyph(cp) if cp is not None else None
    if rows is None:
        return None
    out = []
    for xs in rows:
        v = 0
        for x in xs:
            if 0 <= x < 4:
                v |= 8 >> x
        out.append(v)
    return out


def stretched(rows, repeat):
    """A 4x6 glyph (five rows above the baseline, one below) with caps six
    rows tall: row 0 blank, row `repeat` of the glyph drawn twice, the
    descender on row 7."""
    assert len(rows) == 6
    body = rows[:5]
    body = body[:repeat + 1] + body[repeat:]
    return [0] + body + [rows[5]]


def placed(rows, top):
    out = [0] * top + list(rows)
    return (out + [0] * 8)[:8]


def left_blank(rows):
    """Shifted one pixel right, when the rightmost column is blank."""
    if any(r & 1 for r in rows):
        return None
    return [r >> 1 for r in rows]


def make_runs():
    fixed = PcfFont(os.path.join(FONT_DIR, '4x6.pcf.gz'))
    micro = PcfFont(os.path.join(FONT_DIR, 'micro.pcf.gz'))
    assert fixed.ascent + fixed.descent == 6 and micro.ascent + micro.descent == 5

    def run(name, font, shape, fixed_shapes=None, extra=None):
        records = {}
        for c in range(1, 256):
            rows = font_rows(font, c)
            if rows is not None:
                rows = shape(rows)
            if fixed_shapes and c in fixed_shapes:
                rows = bits(fixed_shapes[c])
            if extra and c in extra:
                rows = bits(extra[c])
            if rows is not None:
                records[c] = rows
        return name, sorted(records.items())

    def shift(f):
        return lambda rows: left_blank(f(rows))

    runs = [
        run('4x6, caps six rows tall (row 2 repeated), blank column right', fixed,
            lambda r: stretched(r, 2), RUN1_SHAPES),
        run('4x6, caps six rows tall (row 1 repeated), blank column right', fixed,
            lambda r: stretched(r, 1), RUN2_SHAPES),
        run('4x6, caps six rows tall (row 1 repeated), blank column left; the PC symbols', fixed,
            shift(lambda r: stretched(r, 1)), RUN3_SHAPES, SYMBOLS),
        run('4x6, caps six rows tall (row 2 repeated), blank column left', fixed,
            shift(lambda r: stretched(r, 2))),
        run('4x6 from row 1, blank column right', fixed, lambda r: placed(r, 1)),
        run('4x6 from row 2, blank column right', fixed, lambda r: placed(r, 2)),
        run('4x6 from row 1, blank column left', fixed, shift(lambda r: placed(r, 1))),
        run('micro from row 1, blank column right', micro, lambda r: placed(r, 1)),
    ]
    return runs


def complete_runs(runs):
    """Last runs for the codes the others leave without a record (Cyrillic
    letters drawn as Latin ones): 4x6 from row 0, which no other run uses,
    with the blank column right, then left, then from row 2 on the left."""
    fixed = PcfFont(os.path.join(FONT_DIR, '4x6.pcf.gz'))
    runs = filter_runs(runs)
    for side, shape in (('from row 0, blank column right', lambda r: placed(r, 0)),
                        ('from row 0, blank column left', lambda r: left_blank(placed(r, 0))),
                        ('from row 2, blank column left', lambda r: left_blank(placed(r, 2)))):
        have = set(c for _, records in runs for c, _ in records)
        last = [(c, shape(font_rows(fixed, c))) for c in sorted(USED - have) if font_rows(fixed, c) is not None]
        name = '4x6 %s, the codes still without a record' % side
        runs = filter_runs(runs + [(name, last)])
    return runs


def filter_runs(runs):
    seen = set()
    out = []
    for name, records in runs:
        kept = []
        for c, rows in records:
            if rows is None or c not in USED or not any(rows):
                continue
            if (9 <= c <= 31 or c == 127) and c not in SYMBOLS:
                continue
            t = tuple(rows)
            if t in seen:
                continue
            seen.add(t)
            kept.append((c, rows))
        if kept:
            out.append((name, kept))
    return out


def trie_size(patterns, h):
    """Bytes of the font trie of both passes and the leaf counts."""
    size = 64 * h  # the null node and the h - 1 default nodes
    prefixes = set()
    leaves = {}
    normal = inverse = 0
    for m in (0, 0xF):
        for c, rows in patterns:
            key = tuple((r ^ m) & 0xF for r in rows[:h])
            for n in range(1, h):
                if key[:n] not in prefixes:
                    prefixes.add(key[:n])
                    size += 64
            if key in leaves:
                continue
            leaves[key] = c
            if m:
                inverse += 1
                size += 16
            else:
                normal += 1
    return size, normal, inverse


def check(runs):
    patterns = [r for _, records in runs for r in records]
    codes = [c for c, _ in patterns]
    assert set(codes) <= USED
    symbol_runs = [i for i, (_, records) in enumerate(runs) if any(9 <= c <= 31 for c, _ in records)]
    assert len(symbol_runs) == 1 and sorted(c for c in codes if c < 32) == list(range(9, 32))
    for _, records in runs:
        assert [c for c, _ in records] == sorted(set(c for c, _ in records))
    first = lambda n: next(c for c, rows in patterns if not any(rows[:n]))
    assert first(5) == 44 and first(6) == 95 and first(7) == 95
    assert all(any(rows) for _, rows in patterns)
    assert [r ^ 0xF for r in dict(patterns)[9]] == dict(patterns)[10]
    return patterns


def emit(path, runs):
    with open(path, 'w') as f:
        f.write('// The built-in glyph patterns of Anti-Text64: runs of 4-pixel fonts, each\n')
        f.write('// in ascending code order; rows top first, bit 3 the leftmost pixel.\n')
        f.write('// Generated by scripts/gen_glyph_patterns.py from the public-domain X11\n')
        f.write('// fonts misc-fixed 4x6 and micro; edit the script, not this file.\n')
        f.write('#include "filters/font_trie.h"\n\n')
        f.write('const GlyphPattern builtin_glyph_patterns[] = {\n')
        for name, records in runs:
            f.write('    // %s: %d\n' % (name, len(records)))
            for c, rows in records:
                f.write('    {%d, {%s}},\n' % (c, ', '.join('0x%X' % r for r in rows)))
        f.write('    {0, {}},\n')
        f.write('};\n')


def main():
    runs = complete_runs(make_runs())
    patterns = check(runs)
    for i, (name, records) in enumerate(runs):
        print('run %2d: %4d records, codes %d-%d  (%s)' % (i + 1, len(records), records[0][0], records[-1][0], name))
    print('records: %d' % len(patterns))
    missing = sorted(USED - set(c for c, _ in patterns))
    if missing:
        sys.exit('codes without a record: %s' % missing)
    for h in range(5, 9):
        size, normal, inverse = trie_size(patterns, h)
        print('height %d: %d bytes, %d normal and %d inverse leaves' % (h, size, normal, inverse))
    size8 = trie_size(patterns, 8)[0]
    if size8 > LIMIT:
        sys.exit('trie at height 8 is %d bytes, over %d' % (size8, LIMIT))
    emit(os.path.join(ROOT, 'src/filters/glyph_patterns.cpp'), runs)


if __name__ == '__main__':
    main()
