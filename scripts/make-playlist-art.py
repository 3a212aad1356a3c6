#!/usr/bin/env python3
"""Makes the play-list window's own art as 24-bit bitmaps of 16 x 16 cells on magenta (the
transparent colour; the bottom-left pixel of every cell stays magenta):

    playlist_buttons.bmp  the three speed buttons: new list, load list, save list
    playlist_states.bmp   the row-state icons: 0 failed or missing, 1 opened with a warning,
                          2 opened, 3 playing
    playlist_lists.bmp    the combo's two predefined lists: favourites, last played

    make-playlist-art.py <output folder>
"""
import math
import os
import struct
import sys

CELL = 16
MAGENTA = (255, 0, 255)


def write_bmp(path, cells):
    """cells: functions pixel(x, y) -> (r, g, b) or None (transparent), y from the top."""
    width, height = CELL * len(cells), CELL
    row_size = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            colour = cells[x // CELL](x % CELL, y)
            if colour is None or (x % CELL == 0 and y == CELL - 1):
                colour = MAGENTA
            r, g, b = colour
            row += bytes((b, g, r))
        row += bytes(row_size - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def inside_polygon(x, y, points):
    px, py = x + 0.5, y + 0.5
    hit = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def in_box(x, y, x0, y0, x1, y1):
    return x0 <= x <= x1 and y0 <= y <= y1


def on_frame(x, y, x0, y0, x1, y1):
    return in_box(x, y, x0, y0, x1, y1) and (x in (x0, x1) or y in (y0, y1))


def dist(x, y, cx, cy):
    return math.hypot(x + 0.5 - cx, y + 0.5 - cy)


# ---- speed buttons ----

def new_list(x, y):
    """A sheet with a folded corner and a green plus."""
    sheet = [(2, 1), (9, 1), (12, 4), (12, 14), (2, 14)]
    if in_box(x, y, 9, 9, 15, 15) and (x == 12 or y == 12):
        return (0, 150, 40)
    if inside_polygon(x, y, [(9, 1), (9, 4), (12, 4)]):
        return (170, 170, 170)
    if inside_polygon(x, y, sheet):
        border = not inside_polygon(x, y, [(3, 2), (8.5, 2), (11, 4.5), (11, 13), (3, 13)])
        return (60, 60, 60) if border else (255, 255, 255)
    return None


def load_list(x, y):
    """An open yellow folder with a blue arrow into it."""
    if 6 <= x <= 9 and 0 <= y <= 4:
        return (30, 80, 200)
    if inside_polygon(x, y, [(4, 4), (11.5, 4), (8, 7.5)]):
        return (30, 80, 200)
    back = inside_polygon(x, y, [(1, 6), (5, 6), (6, 7), (13, 7), (13, 14), (1, 14)])
    front = inside_polygon(x, y, [(3, 9), (15, 9), (13, 14), (1, 14)])
    if front:
        edge = not inside_polygon(x, y, [(4, 10), (14, 10), (12.3, 13), (2.2, 13)])
        return (150, 110, 0) if edge else (250, 210, 70)
    if back:
        return (150, 110, 0) if x in (1, 13) or y == 6 else (220, 170, 40)
    return None


def save_list(x, y):
    """A blue floppy disk."""
    if not in_box(x, y, 1, 1, 14, 14):
        return None
    if on_frame(x, y, 1, 1, 14, 14):
        return (20, 40, 100)
    if in_box(x, y, 4, 2, 11, 6):
        return (235, 235, 235) if not (x == 9 and 3 <= y <= 5) else (20, 40, 100)
    if in_box(x, y, 3, 9, 12, 13):
        return (250, 250, 250) if not (y in (10, 12) and 4 <= x <= 11) else (150, 150, 150)
    return (50, 90, 190)


# ---- row states ----

def state_failed(x, y):
    """A red disc with a white cross."""
    d = dist(x, y, 8, 8)
    if d > 6.8:
        return None
    if abs((x + 0.5) - (y + 0.5)) < 1.3 or abs((x + 0.5) + (y + 0.5) - 16) < 1.3:
        if d < 4.6:
            return (255, 255, 255)
    return (210, 30, 30)


def state_warning(x, y):
    """An orange triangle with a dark mark."""
    if not inside_polygon(x, y, [(8, 1), (15, 14), (1, 14)]):
        return None
    if x in (7, 8) and (5 <= y <= 9 or 11 <= y <= 12):
        return (40, 30, 0)
    return (255, 140, 0)


def state_opened(x, y):
    """A green tick."""
    if inside_polygon(x, y, [(1, 8), (4, 6), (7, 9), (13, 2), (15, 5), (7, 14)]):
        return (40, 190, 60)
    return None


def state_playing(x, y):
    """A white play triangle on a green disc."""
    d = dist(x, y, 8, 8)
    if d > 6.8:
        return None
    if inside_polygon(x, y, [(6, 4), (12, 8), (6, 12)]):
        return (255, 255, 255)
    return (30, 160, 50)


# ---- predefined lists ----

def favourites(x, y):
    """A yellow star."""
    points = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        r = 7.2 if i % 2 == 0 else 3.0
        points.append((8 + r * math.cos(a), 8.4 + r * math.sin(a)))
    if inside_polygon(x, y, points):
        return (250, 200, 20)
    return None


def last_played(x, y):
    """A clock face with its hands."""
    d = dist(x, y, 8, 8)
    if d > 7:
        return None
    if d > 5.8:
        return (30, 60, 140)
    if (x == 7 and 3 <= y <= 7) or (y == 7 and 7 <= x <= 11):
        return (20, 20, 20)
    return (255, 255, 255)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_bmp(os.path.join(out, "playlist_buttons.bmp"), [new_list, load_list, save_list])
    write_bmp(os.path.join(out, "playlist_states.bmp"), [state_failed, state_warning, state_opened, state_playing])
    write_bmp(os.path.join(out, "playlist_lists.bmp"), [favourites, last_played])


if __name__ == "__main__":
    main()
