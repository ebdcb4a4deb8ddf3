#!/usr/bin/env python3
"""Draws pagescour's pictures and writes its Windows resource script.

Writes, next to this file:
  banner.bmp     441 x 85, 8 bits per pixel with a 256-colour palette, BI_RGB
  pagescour.png  48 x 48 RGBA icon for the Linux desktop
  pagescour.ico  the same 48 x 48 picture, 32-bit with alpha, for Windows
  pagescour.rc   pagescour.rc.in re-encoded in code page 936

Only the standard library is used, so drawing needs nothing that the build
machines do not already have. The output is deterministic; the generated
files are committed so that neither build has to run this.

  python3 draw_resources.py            regenerate the files
  python3 draw_resources.py --check    fail if a committed file is stale
  python3 draw_resources.py --preview DIR   also write PNG previews to DIR
"""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

BANNER_W, BANNER_H = 441, 85
ICON_SIZE = 48

# Supersampling factor per axis for anti-aliased edges.
SS = 4


# ---------------------------------------------------------------- canvas

class Canvas:
    """Straight (non-premultiplied) RGBA floats in 0..1."""

    def __init__(self, w, h, fill=(0.0, 0.0, 0.0, 0.0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def blend(self, x, y, rgb, a):
        if a <= 0.0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        d = self.px[y * self.w + x]
        out_a = a + d[3] * (1.0 - a)
        if out_a <= 0.0:
            return
        for i in range(3):
            d[i] = (rgb[i] * a + d[i] * d[3] * (1.0 - a)) / out_a
        d[3] = out_a

    def fill(self, inside, bbox, color, alpha=1.0):
        """Composites colour over every pixel in bbox, weighted by how many
        sub-samples `inside(x, y)` accepts. `color` may be a function of the
        pixel centre for gradients."""
        x0, y0, x1, y1 = bbox
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        offs = [(i + 0.5) / SS for i in range(SS)]
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for oy in offs:
                    for ox in offs:
                        if inside(x + ox, y + oy):
                            hits += 1
                if hits:
                    rgb = color(x + 0.5, y + 0.5) if callable(color) else color
                    self.blend(x, y, rgb, alpha * hits / (SS * SS))

    def rect(self, x, y, w, h, rgb, alpha=1.0):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.blend(xx, yy, rgb, alpha)


def hexrgb(s):
    s = s.lstrip('#')
    return tuple(int(s[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def mix(a, b, t):
    t = min(1.0, max(0.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# ---------------------------------------------------------------- shapes

def shield_fn(x0, y0, w, h):
    """Heater shield: straight sides and rounded top corners above, a curve
    that narrows to a point below."""
    r = 0.12 * w

    def inside(x, y):
        u = (x - x0) / w
        v = (y - y0) / h
        if v < 0.0 or v > 1.0 or u < 0.0 or u > 1.0:
            return False
        if v < 0.45:
            # round the two top corners
            py = y - y0
            if py < r:
                cx = x0 + r if x < x0 + r else (x0 + w - r if x > x0 + w - r else None)
                if cx is not None:
                    return (x - cx) ** 2 + (py - r) ** 2 <= r * r
            return True
        t = (v - 0.45) / 0.55
        hw = 0.5 * (1.0 - t ** 1.7)
        return abs(u - 0.5) <= hw
    return inside


def capsule_fn(ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy

    def inside(x, y):
        t = ((x - ax) * dx + (y - ay) * dy) / ll
        t = min(1.0, max(0.0, t))
        px, py = ax + dx * t - x, ay + dy * t - y
        return px * px + py * py <= r * r
    return inside


def polygon_fn(pts):
    def inside(x, y):
        c = False
        n = len(pts)
        for i in range(n):
            xa, ya = pts[i]
            xb, yb = pts[(i + 1) % n]
            if (ya > y) != (yb > y):
                if x < xa + (y - ya) * (xb - xa) / (yb - ya):
                    c = not c
        return c
    return inside


def circle_fn(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring_fn(cx, cy, r, width):
    def inside(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        return (r - width) ** 2 <= d <= r * r
    return inside


def star_points(cx, cy, r, inner=0.28):
    pts = []
    for k in range(8):
        ang = -math.pi / 2 + k * math.pi / 4
        rr = r if k % 2 == 0 else r * inner
        pts.append((cx + rr * math.cos(ang), cy + rr * math.sin(ang)))
    return pts


def bbox_of(pts, pad=1.0):
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return (min(xs) - pad, min(ys) - pad, max(xs) + pad, max(ys) + pad)


# ---------------------------------------------------------------- emblem

NAVY = hexrgb('#0d1f3c')
WHITE = (1.0, 1.0, 1.0)
SHIELD_TOP = hexrgb('#5fb2ff')
SHIELD_BOTTOM = hexrgb('#1d4e9e')
WOOD = hexrgb('#c98a45')
WOOD_DARK = hexrgb('#8a5523')
STRAW = hexrgb('#f6cd55')
STRAW_DARK = hexrgb('#c8962c')
BAND = hexrgb('#b8442f')


def draw_emblem(cv, x0, y0, w, h, outline):
    """Shield with a broom sweeping and two sparkles: the page made clean."""
    bbox = (x0 - 2, y0 - 2, x0 + w + 2, y0 + h + 2)
    if outline:
        cv.fill(shield_fn(x0 - 1, y0 - 1, w + 2, h + 2.5), bbox, NAVY)
    cv.fill(shield_fn(x0, y0, w, h), bbox, WHITE)
    rim = max(2.0, w / 22.0)
    ix0, iy0, iw, ih = x0 + rim, y0 + rim, w - 2 * rim, h - 2.6 * rim
    cv.fill(shield_fn(ix0, iy0, iw, ih), bbox,
            lambda x, y: mix(SHIELD_TOP, SHIELD_BOTTOM, (y - iy0) / ih))
    # a soft highlight across the upper-left of the field
    cv.fill(lambda x, y: shield_fn(ix0, iy0, iw, ih)(x, y) and
            (x - ix0) + (y - iy0) * 1.4 < iw * 0.55,
            bbox, WHITE, 0.12)

    # broom: handle from upper right down to the bristles at lower left
    ax, ay = x0 + w * 0.74, y0 + h * 0.17
    bx, by = x0 + w * 0.45, y0 + h * 0.56
    dx, dy = bx - ax, by - ay
    ln = math.hypot(dx, dy)
    dx, dy = dx / ln, dy / ln
    nx, ny = -dy, dx
    hr = w * 0.045
    cv.fill(capsule_fn(ax, ay, bx, by, hr), bbox, WOOD)
    cv.fill(capsule_fn(ax + nx * hr * 0.5, ay + ny * hr * 0.5,
                       bx + nx * hr * 0.5, by + ny * hr * 0.5, hr * 0.35),
            bbox, WOOD_DARK, 0.6)

    blen = w * 0.30
    base_hw, tip_hw = w * 0.09, w * 0.19
    tx, ty = bx + dx * blen, by + dy * blen
    bristles = [
        (bx + nx * base_hw, by + ny * base_hw),
        (tx + nx * tip_hw, ty + ny * tip_hw),
        (tx - nx * tip_hw, ty - ny * tip_hw),
        (bx - nx * base_hw, by - ny * base_hw),
    ]
    cv.fill(polygon_fn(bristles), bbox_of(bristles), STRAW)
    for k in (-2, -1, 0, 1, 2):
        f = k / 2.6
        sx, sy = bx + nx * base_hw * f + dx * blen * 0.25, by + ny * base_hw * f + dy * blen * 0.25
        ex, ey = tx + nx * tip_hw * f * 0.95, ty + ny * tip_hw * f * 0.95
        cv.fill(capsule_fn(sx, sy, ex, ey, max(0.5, w * 0.012)),
                bbox_of([(sx, sy), (ex, ey)], 2), STRAW_DARK, 0.8)
    # binding where bristles meet the handle
    bh = w * 0.05
    band = [
        (bx + nx * base_hw * 1.1 - dx * bh * 0.3, by + ny * base_hw * 1.1 - dy * bh * 0.3),
        (bx + nx * base_hw * 1.15 + dx * bh, by + ny * base_hw * 1.15 + dy * bh),
        (bx - nx * base_hw * 1.15 + dx * bh, by - ny * base_hw * 1.15 + dy * bh),
        (bx - nx * base_hw * 1.1 - dx * bh * 0.3, by - ny * base_hw * 1.1 - dy * bh * 0.3),
    ]
    cv.fill(polygon_fn(band), bbox_of(band), BAND)

    # sparkles where the broom has swept
    for (sx, sy, sr) in ((0.30, 0.28, 0.14), (0.72, 0.62, 0.09)):
        pts = star_points(x0 + w * sx, y0 + h * sy, w * sr)
        cv.fill(polygon_fn(pts), bbox_of(pts), WHITE)


# ---------------------------------------------------------------- pixel font

# 5 x 9 cells: rows 0-6 stand on the baseline, rows 7-8 are descenders.
GLYPHS = {
    'a': ".....|.....|.###.|....#|.####|#...#|.####|.....|.....",
    'b': "#....|#....|####.|#...#|#...#|#...#|####.|.....|.....",
    'c': ".....|.....|.####|#....|#....|#....|.####|.....|.....",
    'e': ".....|.....|.###.|#...#|#####|#....|.###.|.....|.....",
    'g': ".....|.....|.####|#...#|#...#|#...#|.####|....#|.###.",
    'l': ".##..|..#..|..#..|..#..|..#..|..#..|.###.|.....|.....",
    'n': ".....|.....|####.|#...#|#...#|#...#|#...#|.....|.....",
    'o': ".....|.....|.###.|#...#|#...#|#...#|.###.|.....|.....",
    'p': ".....|.....|####.|#...#|#...#|#...#|####.|#....|#....",
    'r': ".....|.....|#.##.|##..#|#....|#....|#....|.....|.....",
    's': ".....|.....|.####|#....|.###.|....#|####.|.....|.....",
    'u': ".....|.....|#...#|#...#|#...#|#...#|.####|.....|.....",
    'v': ".....|.....|#...#|#...#|.#.#.|.#.#.|..#..|.....|.....",
    'w': ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#.|.....|.....",
    '1': "..#..|.##..|..#..|..#..|..#..|..#..|.###.|.....|.....",
    '2': ".###.|#...#|....#|...#.|..#..|.#...|#####|.....|.....",
    '.': ".....|.....|.....|.....|.....|.....|..#..|.....|.....",
    ' ': ".....|.....|.....|.....|.....|.....|.....|.....|.....",
}


def text_width(s, scale):
    return (len(s) * 6 - 1) * scale


def draw_text(cv, s, x, y, scale, rgb, shadow=None):
    if shadow is not None:
        srgb, off, salpha = shadow
        _draw_cells(cv, s, x + off, y + off, scale, srgb, salpha)
    _draw_cells(cv, s, x, y, scale, rgb, 1.0)


def _draw_cells(cv, s, x, y, scale, rgb, alpha):
    for i, ch in enumerate(s):
        rows = GLYPHS[ch].split('|')
        for r, row in enumerate(rows):
            for c, bit in enumerate(row):
                if bit == '#':
                    cv.rect(x + (i * 6 + c) * scale, y + r * scale, scale, scale, rgb, alpha)


# ---------------------------------------------------------------- pictures

BG_LEFT = hexrgb('#0f2748')
BG_RIGHT = hexrgb('#17727f')
ACCENT = hexrgb('#f6cd55')
SUBTITLE = hexrgb('#bfe6ef')


def draw_banner():
    cv = Canvas(BANNER_W, BANNER_H, (0, 0, 0, 1.0))
    for y in range(BANNER_H):
        for x in range(BANNER_W):
            c = mix(BG_LEFT, BG_RIGHT, x / (BANNER_W - 1))
            # a little light from above
            c = mix(c, WHITE, 0.10 * (1.0 - y / (BANNER_H - 1)) ** 2)
            cv.px[y * BANNER_W + x] = [c[0], c[1], c[2], 1.0]

    # soap bubbles drifting off to the right
    for (cx, cy, r) in ((392, 26, 17), (424, 60, 10), (403, 72, 5), (430, 13, 6), (344, 30, 5)):
        box = (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1)
        cv.fill(circle_fn(cx, cy, r), box, WHITE, 0.07)
        cv.fill(ring_fn(cx, cy, r, 1.3), box, WHITE, 0.35)
        cv.fill(circle_fn(cx - r * 0.4, cy - r * 0.4, max(1.2, r * 0.18)), box, WHITE, 0.6)

    draw_emblem(cv, 16, 8, 60, 68, outline=False)

    title = 'pagescour'
    draw_text(cv, title, 96, 12, 4, WHITE, shadow=(NAVY, 2, 0.55))
    sub = 'web page cleaner'
    draw_text(cv, sub, 98, 58, 2, SUBTITLE, shadow=(NAVY, 1, 0.5))
    ver = 'v1.1.2'
    draw_text(cv, ver, 98 + text_width(sub, 2) + 16, 58, 2, ACCENT, shadow=(NAVY, 1, 0.5))

    # a thin gold rule under the words
    for x in range(98, 98 + text_width(title, 4) + 4):
        t = (x - 98) / (text_width(title, 4) + 4)
        cv.blend(x, 51, ACCENT, 0.9 * (1.0 - t) ** 0.7)
    return cv


def draw_icon():
    cv = Canvas(ICON_SIZE, ICON_SIZE)
    draw_emblem(cv, 4, 1.5, 40, 45, outline=True)
    return cv


def to_bytes_rgba(cv):
    out = []
    for p in cv.px:
        out.append(tuple(int(round(min(1.0, max(0.0, v)) * 255)) for v in p))
    return out


# ---------------------------------------------------------------- palette

def median_cut(hist, n):
    """hist: {(r, g, b): count}. Returns up to n colours."""
    boxes = [sorted(hist.items())]

    def spread(box):
        rng = [max(c[0][i] for c in box) - min(c[0][i] for c in box) for i in range(3)]
        ch = rng.index(max(rng))
        return rng[ch], ch

    while len(boxes) < n:
        best, best_score, best_ch = None, 0, 0
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            rg, ch = spread(box)
            score = rg * math.sqrt(sum(c for _, c in box))
            if score > best_score:
                best, best_score, best_ch = i, score, ch
        if best is None:
            break
        box = sorted(boxes[best], key=lambda e: (e[0][best_ch], e[0]))
        total = sum(c for _, c in box)
        acc, cut = 0, 1
        for k, (_, c) in enumerate(box):
            acc += c
            if acc * 2 >= total:
                cut = min(max(k + 1, 1), len(box) - 1)
                break
        boxes[best:best + 1] = [box[:cut], box[cut:]]

    pal = []
    for box in boxes:
        total = sum(c for _, c in box)
        pal.append(tuple(int(round(sum(col[i] * c for col, c in box) / total)) for i in range(3)))
    return pal


def quantize(rgb_pixels):
    hist = {}
    for p in rgb_pixels:
        hist[p] = hist.get(p, 0) + 1
    if len(hist) <= 256:
        pal = sorted(hist)
    else:
        pal = median_cut(hist, 256)
    cache = {}
    idx = []
    for p in rgb_pixels:
        k = cache.get(p)
        if k is None:
            k = min(range(len(pal)),
                    key=lambda i: (pal[i][0] - p[0]) ** 2 + (pal[i][1] - p[1]) ** 2 * 1.5
                    + (pal[i][2] - p[2]) ** 2)
            cache[p] = k
        idx.append(k)
    return pal, idx


# ---------------------------------------------------------------- encoders

def encode_bmp8(w, h, pal, idx):
    stride = (w + 3) & ~3
    pal = list(pal) + [(0, 0, 0)] * (256 - len(pal))
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in pal)
    rows = []
    for y in range(h - 1, -1, -1):  # BMP rows run bottom-up
        row = bytes(idx[y * w:(y + 1) * w])
        rows.append(row + b'\0' * (stride - w))
    pixels = b''.join(rows)
    offset = 14 + 40 + len(palette)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(pixels), 3780, 3780, 256, 0)
    head = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    return head + info + palette + pixels


def png_chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)


def encode_png_rgba(w, h, rgba):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for p in rgba[y * w:(y + 1) * w]:
            raw.extend(p)
    return (b'\x89PNG\r\n\x1a\n'
            + png_chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
            + png_chunk(b'IDAT', zlib.compress(bytes(raw), 9))
            + png_chunk(b'IEND', b''))


def encode_ico32(w, h, rgba):
    """One 32-bit DIB image (not PNG-in-ICO), which every Windows version and
    windres accept. The AND mask marks fully transparent pixels."""
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        for (r, g, b, a) in rgba[y * w:(y + 1) * w]:
            xor.extend((b, g, r, a))
    mask_stride = ((w + 31) // 32) * 4
    andm = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(w):
            if rgba[y * w + x][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        andm.extend(row)
    info = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 32, 0, len(xor) + len(andm), 0, 0, 0, 0)
    image = info + bytes(xor) + bytes(andm)
    head = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', w % 256, h % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return head + entry + image


def make_rc():
    with open(os.path.join(HERE, 'pagescour.rc.in'), encoding='utf-8') as f:
        text = f.read()
    data = text.encode('gbk')
    # A GBK trail byte of 0x5C would read as a backslash escape inside a
    # string literal for any tool that ignores the code page pragma.
    i = 0
    while i < len(data):
        if data[i] >= 0x81:
            if data[i + 1] == 0x5C:
                sys.exit('pagescour.rc.in: a character encodes with a 0x5C trail byte in GBK')
            i += 2
        else:
            i += 1
    return data


# ---------------------------------------------------------------- main

def build():
    banner = to_bytes_rgba(draw_banner())
    pal, idx = quantize([p[:3] for p in banner])
    icon = to_bytes_rgba(draw_icon())
    return {
        'banner.bmp': encode_bmp8(BANNER_W, BANNER_H, pal, idx),
        'pagescour.png': encode_png_rgba(ICON_SIZE, ICON_SIZE, icon),
        'pagescour.ico': encode_ico32(ICON_SIZE, ICON_SIZE, icon),
        'pagescour.rc': make_rc(),
    }, (pal, idx, icon)


def decode_bmp8(data):
    """Reads back what encode_bmp8 wrote, as RGBA rows, to preview it."""
    magic, _, _, _, offset = struct.unpack_from('<2sIHHI', data, 0)
    size, w, h, planes, bpp, comp = struct.unpack_from('<IiiHHI', data, 14)
    assert magic == b'BM' and size == 40 and bpp == 8 and comp == 0, 'not an 8-bit BI_RGB bitmap'
    pal = [struct.unpack_from('<BBBB', data, 54 + 4 * i) for i in range(256)]
    stride = (w + 3) & ~3
    out = [None] * (w * h)
    for row in range(h):
        y = h - 1 - row
        for x in range(w):
            b, g, r, _ = pal[data[offset + row * stride + x]]
            out[y * w + x] = (r, g, b, 255)
    return w, h, out


def scale_up(w, h, rgba, k, backdrop=None):
    out = []
    for y in range(h * k):
        for x in range(w * k):
            p = rgba[(y // k) * w + x // k]
            if backdrop is not None:
                bg = backdrop(x, y)
                a = p[3] / 255.0
                p = tuple(int(round(p[i] * a + bg[i] * (1 - a))) for i in range(3)) + (255,)
            out.append(p)
    return w * k, h * k, out


def main(argv):
    files, (_, _, icon) = build()
    if '--check' in argv:
        stale = []
        for name, data in files.items():
            path = os.path.join(HERE, name)
            if not os.path.exists(path) or open(path, 'rb').read() != data:
                stale.append(name)
        if stale:
            sys.exit('out of date, run draw_resources.py: ' + ', '.join(stale))
        return
    for name, data in files.items():
        with open(os.path.join(HERE, name), 'wb') as f:
            f.write(data)
    if '--preview' in argv:
        d = argv[argv.index('--preview') + 1]
        os.makedirs(d, exist_ok=True)
        w, h, px = decode_bmp8(files['banner.bmp'])
        with open(os.path.join(d, 'banner-x2.png'), 'wb') as f:
            f.write(encode_png_rgba(*scale_up(w, h, px, 2)))
        for name, bd in (('light', lambda x, y: (255, 255, 255)),
                         ('dark', lambda x, y: (40, 40, 48)),
                         ('checker', lambda x, y: (200, 200, 200) if (x // 16 + y // 16) % 2 else (250, 250, 250))):
            with open(os.path.join(d, 'icon-x4-%s.png' % name), 'wb') as f:
                f.write(encode_png_rgba(*scale_up(ICON_SIZE, ICON_SIZE, icon, 4, bd)))


if __name__ == '__main__':
    main(sys.argv[1:])
