# Draws the built-in channel icons (32x32 RGBA) and packs them, stored, as images/<Category>/<id>.png
# into the package given: python3 make_channelicons.py channelicons.skin
import math, struct, zlib, zipfile, sys

S = 32
def png(pixels):
    raw = b''.join(b'\x00' + bytes(sum(([*p] for p in row), [])) for row in pixels)
    def chunk(t, d):
        c = struct.pack('>I', len(d)) + t + d
        return c + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', S, S, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

def canvas():
    return [[(0, 0, 0, 0)] * S for _ in range(S)]

def fill(px, test, color):
    for y in range(S):
        for x in range(S):
            if test(x + 0.5, y + 0.5):
                px[y][x] = color

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r
def ring(cx, cy, r, w):
    return lambda x, y: (r - w) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r
def rect(l, t, r, b):
    return lambda x, y: l <= x < r and t <= y < b
def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1

W = (236, 238, 241, 255); A = (232, 160, 48, 255); B = (76, 176, 122, 255); R = (224, 96, 80, 255)
C = (80, 150, 224, 255); D = (40, 44, 52, 255)

icons = {}
p = canvas(); fill(p, circle(16, 16, 14), W); fill(p, circle(16, 16, 11), R); fill(p, circle(16, 16, 4), W)
icons['Drums/kick'] = p
p = canvas(); fill(p, ellipse(16, 11, 13, 5), W); fill(p, rect(3, 11, 29, 24), R); fill(p, ellipse(16, 24, 13, 5), R)
fill(p, ellipse(16, 11, 11, 3), W); icons['Drums/snare'] = p
p = canvas(); fill(p, ellipse(16, 10, 14, 3), A); fill(p, ellipse(16, 16, 14, 3), A); fill(p, rect(15, 10, 17, 31), W)
icons['Drums/hihat'] = p
p = canvas(); fill(p, ellipse(12, 22, 9, 8), A); fill(p, circle(12, 22, 3), D); fill(p, rect(17, 4, 20, 20), W)
fill(p, rect(16, 2, 23, 6), W); icons['Guitars/electric'] = p
p = canvas(); fill(p, ellipse(12, 23, 8, 7), C); fill(p, rect(16, 3, 19, 21), W); fill(p, rect(15, 1, 22, 5), W)
icons['Guitars/bass'] = p
p = canvas(); fill(p, rect(2, 8, 30, 26), W)
for k in range(6): fill(p, rect(2 + k * 4.67 - 0.5, 8, 2 + k * 4.67 + 0.5, 26), D)
for k in (0, 1, 3, 4): fill(p, rect(5 + k * 4.67, 8, 8 + k * 4.67, 18), D)
icons['Keys/piano'] = p
p = canvas(); fill(p, rect(2, 10, 30, 26), C); fill(p, rect(4, 18, 28, 24), W)
for k in range(4): fill(p, circle(7 + k * 6, 14, 2), A)
icons['Keys/synth'] = p
p = canvas(); fill(p, ellipse(16, 10, 7, 8), W); fill(p, rect(15, 18, 17, 27), W); fill(p, rect(10, 27, 22, 29), W)
fill(p, ring(16, 12, 10, 2), B)
icons['Vocals/lead'] = p
p = canvas()
for cx in (9, 16, 23): fill(p, circle(cx, 11, 4), B); fill(p, ellipse(cx, 24, 6, 6), B)
icons['Vocals/choir'] = p

out = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED)
for name, pixels in icons.items():
    info = zipfile.ZipInfo('images/' + name + '.png', (2026, 1, 1, 0, 0, 0))
    out.writestr(info, png(pixels))
out.close()
