#!/usr/bin/env python3
# Draws skin/images/playbackmode.png: the show's playback-mode icons as one strip of 14 x 14
# frames ("continue", "stop", "loop", "loop+continue", "skip", as the skin names them), white
# with the shapes' coverage as alpha, so that the overview tints them to its text colour.
# Run from this folder: python3 make_playbackmode.py
import math
import struct
import zlib

SIZE = 14
FRAMES = 5


def triangle(ax, ay, bx, by, cx, cy):
    def inside(px, py):
        d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by)
        d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy)
        d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))
    return inside


def ring(cx, cy, radius, width, gap_from, gap_to):
    def inside(px, py):
        if abs(math.hypot(px - cx, py - cy) - radius) > width / 2:
            return False
        angle = math.degrees(math.atan2(cy - py, px - cx)) % 360
        return not gap_from <= angle <= gap_to
    return inside


def box(left, top, right, bottom):
    return lambda x, y: left <= x <= right and top <= y <= bottom


SHAPES = [
    [triangle(3, 2.5, 3, 11.5, 11.5, 7)],                                       # continue
    [box(3, 3, 11, 11)],                                                         # stop
    [ring(7, 7.5, 4.5, 1.8, 20, 70), triangle(9.2, 0.8, 13.2, 4.2, 8.6, 5.6)],  # loop
    [ring(5.5, 7.5, 3.6, 1.6, 330, 360), box(7, 6.6, 10, 8.4),                   # loop+continue
     triangle(10, 4.5, 10, 10.5, 13.5, 7.5)],
    [triangle(1.5, 3, 1.5, 11, 6.5, 7), triangle(6.5, 3, 6.5, 11, 11.5, 7),     # skip
     box(11.2, 3, 12.8, 11)],
]


def alpha(shapes, x, y):
    # Coverage on a 4 x 4 grid of samples per pixel.
    hits = sum(1 for sy in range(4) for sx in range(4)
               if any(shape(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) for shape in shapes))
    return round(255 * hits / 16)


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


def main():
    rows = b''
    for y in range(SIZE):
        rows += b'\x00' + b''.join(bytes([255, 255, 255, alpha(SHAPES[x // SIZE], x % SIZE, y)])
                                   for x in range(SIZE * FRAMES))
    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', SIZE * FRAMES, SIZE, 8, 6, 0, 0, 0)) +
           chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))
    with open('skin/images/playbackmode.png', 'wb') as out:
        out.write(png)


if __name__ == '__main__':
    main()
