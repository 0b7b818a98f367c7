#!/usr/bin/env python3
"""Writes a journal folder of generated rides for the command benchmarks and for
comparing two builds' outputs byte for byte.

  make_journal.py FOLDER RIDES [--mixed [--ordered]] [--seed N]

Plain: rides in date order, a few a day, distances to the hundredth of a mile
(4,000 different ones), three bikes and some weather, as a rider's own journal
looks. --mixed: everything a ride file can hold, in no order: undated rides,
dates past the calendar's end, items that are not defined or beyond their list,
texts with commas, quotes and code page 437 glyphs of every kind, any 6-byte
real (zero, negative, the smallest and the largest), any hours, minutes, weight
and pulse bytes; with --ordered, the same rides in date order.
"""
import argparse
import math
import os
import random
import struct


def real6(value):
    """The 6-byte real nearest to value, ties away from zero (as the program stores it)."""
    if value == 0:
        return bytes(6)
    m, e = math.frexp(abs(value))
    scaled = math.ldexp(m, 40)
    mantissa = int(math.floor(scaled + 0.5))
    if mantissa == 1 << 40:
        mantissa, e = 1 << 39, e + 1
    biased = e - 1 + 129
    if biased < 1:
        return bytes(6)
    fraction = mantissa - (1 << 39)
    out = bytes([biased]) + fraction.to_bytes(5, "little")
    if value < 0:
        out = out[:5] + bytes([out[5] | 0x80])
    return out


LISTS = ["Bike.VM", "Starts.VM", "Finishes.VM", "Routes.VM", "Weather.VM", "User1.VM", "User2.VM"]


def write_list(folder, name, items):
    with open(os.path.join(folder, name), "wb") as f:
        for item in items + [b"Add New Option"]:
            f.write(item + b"\r\n")


def record(date, miles, hours, minutes, items, weight, pulse, mark=0):
    return (bytes(4) + struct.pack("<i", date) + miles + bytes([hours, minutes]) + bytes(items) +
            struct.pack("<h", weight) + bytes([pulse, mark]) + bytes(4))


def plain(folder, rides, rnd):
    write_list(folder, "Bike.VM", [b"Road", b"Gravel", b"City bike"])
    write_list(folder, "Weather.VM", [b"Sunny", b"Rain, wind"])
    for name in LISTS:
        if name not in ("Bike.VM", "Weather.VM"):
            write_list(folder, name, [b"Home", b"Office"] if name in ("Starts.VM", "Finishes.VM") else [])
    distances = [real6(5 + i / 100.0) for i in range(4000)]
    with open(os.path.join(folder, "Velomar.dat"), "wb") as f:
        out = bytearray()
        for i in range(rides):
            out += record(28000 + i // 3, distances[rnd.randrange(4000)], rnd.randrange(3), rnd.randrange(60),
                          [1 + i % 4, 1 + i % 3, 2 - i % 2, 1, 1 + i % 3, 0, 0],
                          160 if i % 7 == 0 else 0, 120 + i % 50 if i % 5 == 0 else 0)
            if len(out) > 1 << 20:
                f.write(out)
                out.clear()
        f.write(out)


def mixed(folder, rides, rnd, ordered):
    texts = [b"Road", b"Gravel, wet", b'The "fast" one', b'"', b",", b"\x01\x02\x7f\xb0\xb1\xdb", b"Caf\x82 \x9b\x9c",
             b"\xe1\xe0\xeb", b"back\\slash", b"", b"  spaced  ", b"\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89",
             bytes(range(0xa0, 0xb4)), bytes(range(0xe0, 0xf4)), b"\x0c\x0e\x0f\x10\x1b\x1f", b"a" * 20]
    counts = {}
    for n, name in enumerate(LISTS):
        items = [texts[(n * 3 + k) % len(texts)] for k in range(min(len(texts), 4 + 2 * n))]
        counts[name] = len(items)
        write_list(folder, name, items)
    typed = [real6(round(rnd.uniform(0, 200), 2)) for _ in range(20000)]
    records = []
    for _ in range(rides):
        kind = rnd.random()
        if kind < 0.6:
            miles = typed[rnd.randrange(len(typed))]
        elif kind < 0.9:  # any value a GPS track gives
            miles = bytes([rnd.randrange(120, 145)]) + rnd.getrandbits(39).to_bytes(5, "little")
        else:  # anything at all, sign and range included
            miles = bytes([rnd.randrange(256)]) + rnd.getrandbits(40).to_bytes(5, "little")
        d = rnd.random()
        date = 0 if d < 0.02 else rnd.randrange(65000, 66000) if d < 0.03 else rnd.randrange(1, 64000)
        items = [rnd.randrange(0, counts[name] + 3) for name in LISTS]
        weight = 0 if rnd.random() < 0.5 else rnd.randrange(-32768, 32768)
        pulse = 0 if rnd.random() < 0.5 else rnd.randrange(256)
        hours = rnd.randrange(25) if rnd.random() < 0.95 else rnd.randrange(256)
        minutes = rnd.randrange(60) if rnd.random() < 0.95 else rnd.randrange(256)
        records.append((date, record(date, miles, hours, minutes, items, weight, pulse, rnd.randrange(2))))
    if ordered:
        records.sort(key=lambda r: r[0])
    with open(os.path.join(folder, "Velomar.dat"), "wb") as f:
        f.write(b"".join(r[1] for r in records))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folder")
    parser.add_argument("rides", type=int)
    parser.add_argument("--mixed", action="store_true")
    parser.add_argument("--ordered", action="store_true")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    if args.mixed:
        mixed(args.folder, args.rides, random.Random(args.seed), args.ordered)
    else:
        plain(args.folder, args.rides, random.Random(args.seed))


if __name__ == "__main__":
    main()
