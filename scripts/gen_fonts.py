#!/usr/bin/env python3
"""Generates the built-in text fonts:

  src/screen/osd_font.cpp    osd_font, 256 glyphs of 6 x 8 in code page 866
                             order (from misc-fixed 5x8)
  src/screen/pc_font.cpp     pc_font_8x16, pc_font_8x14 and pc_font_8x8, 256
                             glyphs each of 8 x 16, 8 x 14 and 8 x 8 in code
                             page 866 order (from misc-fixed 8x13, 8x13 and
                             5x8)
  src/screen/atm_font.cpp    atm_font, the built-in ATM text font, 8 x 8 (from
                             the console font Uni2-VGA8), stored row-major:
                             byte r x 256 + c is row r of glyph c

The misc-fixed fonts are the public-domain X11 fonts of Debian's xfonts-base;
Uni2-VGA8.psf.gz is a console font of Debian's console-setup-linux, whose
copyright file declares all its console fonts public domain. Another folder
of console fonts can be named in VANTOR_CONSOLE_FONTS.

Run once by a developer (python3 scripts/gen_fonts.py); the generated files
are committed, so the build needs neither this script nor the fonts.
"""
import gzip
import os
import struct
import sys

FONT_DIR = '/usr/share/fonts/X11/misc'
CONSOLE_FONT_DIR = os.environ.get('VANTOR_CONSOLE_FONTS', '/usr/share/consolefonts')
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8
PCF_ACCELERATORS = 1 << 1


class PcfFont:
    """The few PCF tables needed to draw glyphs: metrics, bitmaps, encodings."""

    def __init__(self, path):
        data = gzip.open(path).read()
        assert data[:4] == b'\x01fcp', path
        (count,) = struct.unpack_from('<i', data, 4)
        self.tables = {}
        for i in range(count):
            t, fmt, size, off = struct.unpack_from('<iiii', data, 8 + 16 * i)
            self.tables[t] = (fmt, off)
        self.data = data
        self._read_accel()
        self._read_metrics()
        self._read_bitmaps()
        self._read_encodings()

    def _fmt(self, table):
        fmt, off = self.tables[table]
        (fmt2,) = struct.unpack_from('<i', self.data, off)
        endian = '>' if fmt2 & 4 else '<'
        return fmt2, endian, off + 4

    def _read_accel(self):
        table = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in self.tables else PCF_ACCELERATORS
        fmt, e, p = self._fmt(table)
        self.ascent, self.descent = struct.unpack_from(e + 'ii', self.data, p + 8)

    def _read_metrics(self):
        fmt, e, p = self._fmt(PCF_METRICS)
        self.metrics = []
        if fmt & 0x100:
            (n,) = struct.unpack_from(e + 'h', self.data, p)
            p += 2
            for i in range(n):
                v = [b - 0x80 for b in self.data[p:p + 5]]
                self.metrics.append(tuple(v))
                p += 5
        else:
            (n,) = struct.unpack_from(e + 'i', self.data, p)
            p += 4
            for i in range(n):
                v = struct.unpack_from(e + 'hhhhhH', self.data, p)
                self.metrics.append(v[:5])
                p += 12

    def _read_bitmaps(self):
        fmt, e, p = self._fmt(PCF_BITMAPS)
        self.bit_msb = bool(fmt & 8)
        self.pad = 1 << (fmt & 3)
        (n,) = struct.unpack_from(e + 'i', self.data, p)
        p += 4
        self.offsets = struct.unpack_from(e + '%di' % n, self.data, p)
        p += 4 * n
        sizes = struct.unpack_from(e + '4i', self.data, p)
        p += 16
        self.bits = self.data[p:p + sizes[fmt & 3]]

    def _read_encodings(self):
        fmt, e, p = self._fmt(PCF_BDF_ENCODINGS)
        min2, max2, min1, max1, default = struct.unpack_from(e + '5H', self.data, p)
        p += 10
        n = (max2 - min2 + 1) * (max1 - min1 + 1)
        idx = struct.unpack_from(e + '%dH' % n, self.data, p)
        self.encoding = {}
        for b1 in range(min1, max1 + 1):
            for b2 in range(min2, max2 + 1):
                g = idx[(b1 - min1) * (max2 - min2 + 1) + (b2 - min2)]
                if g != 0xFFFF:
                    self.encoding[(b1 << 8) | b2] = g

    def glyph(self, code):
        """The glyph as rows of the font's cell height: sets of lit x columns."""
        if code not in self.encoding:
            return None
        g = self.encoding[code]
        lsb, rsb, width, asc, desc = self.metrics[g]
        w = rsb - lsb
        stride = ((w + 7) // 8 + self.pad - 1) // self.pad * self.pad
        rows = [set() for _ in range(self.ascent + self.descent)]
        base = self.offsets[g]
        for y in range(asc + desc):
            cy = self.ascent - asc + y
            if not 0 <= cy < len(rows):
                continue
            for x in range(w):
                byte = self.bits[base + y * stride + x // 8]
                bit = (byte >> (7 - x % 8)) & 1 if self.bit_msb else (byte >> (x % 8)) & 1
                if bit:
                    rows[cy].add(lsb + x)
        return rows


class PsfFont:
    """A PSF 1 console font with its Unicode table: 8-pixel-wide glyphs."""

    def __init__(self, path):
        data = gzip.open(path).read()
        assert data[:2] == b'\x36\x04', path
        mode, self.height = data[2], data[3]
        count = 512 if mode & 1 else 256
        self.rows = [list(data[4 + g * self.height:4 + (g + 1) * self.height]) for g in range(count)]
        self.encoding = {}
        assert mode & 2, 'no Unicode table in ' + path
        table = data[4 + count * self.height:]
        glyph = 0
        for (v,) in struct.iter_unpack('<H', table[:len(table) // 2 * 2]):
            if v == 0xFFFF:
                glyph += 1
            elif v != 0xFFFE:
                self.encoding.setdefault(v, glyph)

    def glyph(self, code):
        g = self.encoding.get(code)
        return None if g is None else self.rows[g]



PC_SYMBOLS = [0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
              0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC,
              0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC]
# Code page 437 at 240-254, which the on-screen font keeps there.
CP437_HIGH = [0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7,
              0x221A, 0x207F, 0x00B2, 0x25A0]


def code_point(c, osd):
    if c in (0, 32, 255):
        return None
    if 1 <= c <= 31:
        return PC_SYMBOLS[c - 1]
    if c == 127:
        return 0x00A9 if osd else 0x2302
    if osd and 240 <= c <= 254:
        return CP437_HIGH[c - 240]
    return ord(bytes([c]).decode('cp866'))


def is_box(c):
    return 176 <= c <= 223


def is_letter_or_digit(c):
    ch = bytes([c]).decode('cp866')
    return c >= 32 and ch.isalnum()


def make_osd_font():
    font = PcfFont(os.path.join(FONT_DIR, '5x8.pcf.gz'))
    assert font.ascent + font.descent == 8
    out, missing = [], []
    for c in range(256):
        cp = code_point(c, True)
        rows = font.glyph(cp) if cp is not None else None
        if cp is not None and rows is None:
            missing.append(c)
        glyph = [0] * 8
        for y, xs in enumerate(rows or []):
            v = 0
            for x in xs:
                if is_box(c):
                    # Box and shade characters use the whole 6-pixel cell so
                    # that neighbours join: columns 0-4, column 4 repeated.
                    cols = [x, 5] if x == 4 else [x]
                else:
                    cols = [x + 1]  # column 0 is the gap between characters
                for col in cols:
                    if 0 <= col <= 5:
                        v |= 0x80 >> col
            glyph[y] = v
        if is_letter_or_digit(c):
            glyph[0] = 0  # row 0 stays blank in letters and digits
        out.append(glyph)
    return out, missing


def make_pc_font(source, height):
    """A PC font of `height` rows from the misc-fixed font `source`, its
    glyphs centred vertically."""
    font = PcfFont(os.path.join(FONT_DIR, source + '.pcf.gz'))
    h = font.ascent + font.descent
    width = font.metrics[font.encoding[ord('M')]][2]
    top = (height - h + 1) // 2
    out, missing = [], []
    for c in range(256):
        cp = code_point(c, False)
        rows = font.glyph(cp) if cp is not None else None
        if cp is not None and rows is None:
            missing.append(c)
        cell = []
        for xs in rows or []:
            v = 0
            for x in xs:
                if width >= 8:
                    cols = [x]
                elif is_box(c):
                    # Box lines of a narrow font are spread over the whole
                    # cell so that neighbours join.
                    cols = range(x * 8 // width, (x + 1) * 8 // width)
                else:
                    cols = [x + (8 - width) // 2]
                for col in cols:
                    if 0 <= col < 8:
                        v |= 0x80 >> col
            cell.append(v)
        if not cell:
            out.append([0] * height)
            continue
        if is_box(c):
            # Lines of box characters run to the cell's top and bottom.
            glyph = [cell[0]] * top + cell + [cell[-1]] * (height - top - h)
        else:
            glyph = [0] * top + cell + [0] * (height - top - h)
        out.append(glyph)
    return out, missing


# The ATM text font's own layout: box drawing and shading at 0x80-0xBF (the
# 48 of code page 866's 0xB0-0xDF, then 16 block elements), Cyrillic
# capitals at 0xC0-0xDF and small letters at 0xE0-0xFF in KOI-8 letter order.
KOI8_LETTERS = 'юабцдефгхийклмнопярстужвьызшэщчъ'
BLOCK_ELEMENTS = [0x2596, 0x2597, 0x2598, 0x2599, 0x259A, 0x259B, 0x259C, 0x259D, 0x259E, 0x259F,
                  0x2581, 0x2582, 0x2583, 0x2585, 0x2586, 0x2587]
# The console font has the pointers 0x10 and 0x11 only as triangles.
POINTER_ALTERNATES = {0x25BA: 0x25B6, 0x25C4: 0x25C0}
# Glyphs the machine's font has exactly so (row 0 first).
ATM_LITERAL_GLYPHS = {
    0x30: [0x7C, 0xC6, 0xCE, 0xD6, 0xE6, 0xC6, 0x7C, 0x00],
    0x41: [0x7C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00],
    0x80: [0xAA] * 8,
    0xC1: [0x0E, 0x1E, 0x36, 0x66, 0xFE, 0xC6, 0xC6, 0x00],
}


def atm_code_point(c):
    if c < 0x80:
        return code_point(c, False)
    if c < 0xB0:
        return ord(bytes([c + 0x30]).decode('cp866'))
    if c < 0xC0:
        return BLOCK_ELEMENTS[c - 0xB0]
    letter = KOI8_LETTERS[c & 0x1F]
    return ord(letter.upper() if c < 0xE0 else letter)


def block_element(cp):
    """Quadrant and lower-eighth blocks, which the console font lacks."""
    if cp >= 0x2581 and cp <= 0x2587:
        n = cp - 0x2580
        return [0] * (8 - n) + [0xFF] * n
    # Bits: 1 upper left, 2 upper right, 4 lower left, 8 lower right.
    quads = {0x2596: 4, 0x2597: 8, 0x2598: 1, 0x2599: 13, 0x259A: 9, 0x259B: 7, 0x259C: 11, 0x259D: 2,
             0x259E: 6, 0x259F: 14}[cp]
    upper = (0xF0 if quads & 1 else 0) | (0x0F if quads & 2 else 0)
    lower = (0xF0 if quads & 4 else 0) | (0x0F if quads & 8 else 0)
    return [upper] * 4 + [lower] * 4


def make_atm_font():
    font = PsfFont(os.path.join(CONSOLE_FONT_DIR, 'Uni2-VGA8.psf.gz'))
    assert font.height == 8
    out, missing = [], []
    for c in range(256):
        cp = atm_code_point(c)
        if c in ATM_LITERAL_GLYPHS:
            out.append(ATM_LITERAL_GLYPHS[c])
            continue
        rows = font.glyph(cp) if cp is not None else None
        if rows is None and cp in POINTER_ALTERNATES:
            rows = font.glyph(POINTER_ALTERNATES[cp])
        if rows is None and cp in BLOCK_ELEMENTS:
            rows = block_element(cp)
        if cp is not None and rows is None:
            missing.append(c)
        out.append(list(rows) if rows else [0] * 8)
    return out, missing


def emit_atm(path, glyphs):
    with open(path, 'w') as f:
        f.write('// The built-in ATM text font: 8 x 8 glyphs, byte r x 256 + c is row r of\n')
        f.write('// character c (bit 7 leftmost). ASCII and the PC symbols below 0x80, box\n')
        f.write('// drawing and shading at 0x80-0xBF, Cyrillic capitals at 0xC0-0xDF and\n')
        f.write('// small letters at 0xE0-0xFF in KOI-8 letter order. SGEN.ROM replaces it\n')
        f.write('// at start-up when present; ATM-TURBO 3 programs write it.\n')
        f.write('// Generated by scripts/gen_fonts.py from the public-domain console font\n')
        f.write('// Uni2-VGA8 (console-setup-linux); edit the script, not this file.\n')
        f.write('#include "config/settings.h"\n\n')
        f.write('uint8_t atm_font[2048] = {\n')
        for r in range(8):
            f.write('    // row %d\n' % r)
            for c0 in range(0, 256, 16):
                f.write('    ' + ', '.join('0x%02X' % glyphs[c][r] for c in range(c0, c0 + 16)) + ',\n')
        f.write('};\n')


def emit(path, header, name, glyphs, rows, comment):
    with open(path, 'w') as f:
        f.write('// %s\n' % comment)
        f.write('// Generated by scripts/gen_fonts.py from the public-domain X11 misc-fixed\n')
        f.write('// fonts; edit the script, not this file.\n')
        f.write('#include "%s"\n\n' % header)
        f.write('const uint8_t %s[256 * %d] = {\n' % (name, rows))
        for c, g in enumerate(glyphs):
            f.write('    ' + ', '.join('0x%02X' % b for b in g) + ',  // %d\n' % c)
        f.write('};\n')


def main():
    osd, miss1 = make_osd_font()
    emit(os.path.join(ROOT, 'src/screen/osd_font.cpp'), 'screen/status.h', 'osd_font', osd, 8,
         'The on-screen font: 6 x 8 glyphs in code page 866 order, pixels in bits 7-2.')
    fonts = [('pc_font_8x16', 16, '8x13'), ('pc_font_8x14', 14, '8x13'), ('pc_font_8x8', 8, '5x8')]
    miss2 = {}
    with open(os.path.join(ROOT, 'src/screen/pc_font.cpp'), 'w') as f:
        f.write('// The PC fonts in code page 866 order, bit 7 leftmost: 8 x 16, 8 x 14 and\n')
        f.write('// 8 x 8.\n')
        f.write('// Generated by scripts/gen_fonts.py from the public-domain X11 misc-fixed\n')
        f.write('// fonts; edit the script, not this file.\n')
        f.write('#include "screen/pc_font.h"\n')
        for name, rows, source in fonts:
            glyphs, miss = make_pc_font(source, rows)
            if miss:
                miss2[name] = miss
            f.write('\nconst uint8_t %s[256 * %d] = {\n' % (name, rows))
            for c, g in enumerate(glyphs):
                f.write('    ' + ', '.join('0x%02X' % b for b in g) + ',  // %d\n' % c)
            f.write('};\n')
    atm, miss3 = make_atm_font()
    emit_atm(os.path.join(ROOT, 'src/screen/atm_font.cpp'), atm)
    if miss1 or miss2 or miss3:
        print('glyphs missing (left blank): osd %s, pc %s, atm %s' % (miss1, miss2, miss3), file=sys.stderr)


if __name__ == '__main__':
    main()
