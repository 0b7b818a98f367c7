#!/usr/bin/env python3
"""Bytes one key costs on the terminal: Velomar beside whiptail and dialog.

Every program runs in its own tmux pane of 80 x 25 (TERM=xterm-256color,
a UTF-8 locale). For each key the bytes the program writes to the pane are
counted (tmux pipe-pane), and the screen before and after it is read
(capture-pane) to work out the least a terminal needs for that change: for the
cells that change, one cursor addressing per run of changed cells, one combined
attribute sequence per change of colours, and the glyphs' UTF-8 bytes. Beside
the keys, full repaints (Ctrl+L): the least for those is that of drawing every
cell that is not a blank in the terminal's default colours. tmux (3.3a here)
repeats no glyph beyond ASCII, so Velomar sends the ▒ background cell by cell
in it; a terminal that repeats any glyph (xterm) gets much less.

    bench/terminal_bytes.py [VELOMAR ...]

Several Velomar binaries (say, one built from an older commit) are measured
side by side, one column each. Needs tmux, whiptail and dialog
(apt-get install tmux whiptail dialog); the Velomar binary defaults to
build/bench/src/velomar, then build/release/src/velomar.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

COLS, ROWS = 80, 25
TERM = "xterm-256color"
SETTLE_S = 0.35      # quiet this long: the program has finished drawing
TIMEOUT_S = 15


class Pane:
    """A program in a private tmux server, its output counted while asked."""

    started = 0

    def __init__(self, command, cwd, name):
        Pane.started += 1
        self.socket = f"vmbytes-{os.getpid()}-{Pane.started}"
        self.cwd = cwd
        self.log = os.path.join(cwd, f"{name}.pipe")
        script = os.path.join(cwd, f"{name}.sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n")
            f.write(f"cd '{cwd}' || exit 1\n")
            f.write(f"export TERM={TERM} LANG=C.UTF-8 LC_ALL=C.UTF-8\n")
            f.write(f"exec {command}\n")
        os.chmod(script, 0o755)
        self.tmux("-u", "new-session", "-d", "-s", "m", "-x", str(COLS), "-y", str(ROWS), script)
        self.tmux("set-option", "-g", "status", "off")
        self.tmux("set-option", "-g", "escape-time", "0")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, text=True, check=False).stdout

    def screen(self, colours=True):
        args = ["capture-pane", "-p", "-N", "-t", "m"] + (["-e"] if colours else [])
        return self.tmux(*args)

    def wait_for(self, text):
        deadline = time.time() + TIMEOUT_S
        while text not in self.screen(colours=False):
            if time.time() > deadline:
                raise RuntimeError(f"timed out waiting for {text!r}:\n{self.screen(colours=False)}")
            time.sleep(0.05)
        self.settle()

    def settle(self):
        last, quiet_since = None, time.time()
        deadline = time.time() + TIMEOUT_S
        while time.time() - quiet_since < SETTLE_S and time.time() < deadline:
            now = (self.screen(), os.path.getsize(self.log) if os.path.exists(self.log) else 0)
            if now != last:
                last, quiet_since = now, time.time()
            time.sleep(0.03)

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "m", *keys)
        self.settle()

    def cursor(self):
        x, y = self.tmux("display-message", "-p", "-t", "m", "#{cursor_x} #{cursor_y}").split()
        return int(y), int(x)

    def measure(self, *keys, repaint=False):
        """Sends the keys; returns (bytes written, screen before, screen after).
        A repaint is measured from an empty screen."""
        before = "" if repaint else self.screen()
        self.cursor_before = self.cursor()
        if os.path.exists(self.log):
            os.remove(self.log)
        self.tmux("pipe-pane", "-t", "m", f"cat > '{self.log}'")
        time.sleep(0.2)
        self.tmux("send-keys", "-t", "m", *keys)
        self.settle()
        after = self.screen()
        self.tmux("pipe-pane", "-t", "m")
        time.sleep(0.1)
        return os.path.getsize(self.log), before, after

    def close(self):
        self.tmux("kill-server")


# ---- the least a terminal needs ------------------------------------------------

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def cells_of(capture):
    """The screen as rows of (glyph, fg, bg, bold, reverse, underline)."""
    fg, bg, bold, reverse, underline = "39", "49", False, False, False
    rows = []
    for line in capture.split("\n")[:ROWS]:
        row, i = [], 0
        while i < len(line):
            m = SGR.match(line, i)
            if m:
                params = [p for p in re.split("[;:]", m.group(1))] or ["0"]
                k = 0
                while k < len(params):
                    p = int(params[k] or 0)
                    if p == 0:
                        fg, bg, bold, reverse, underline = "39", "49", False, False, False
                    elif p == 1:
                        bold = True
                    elif p == 22:
                        bold = False
                    elif p == 4:
                        underline = True
                    elif p == 24:
                        underline = False
                    elif p == 7:
                        reverse = True
                    elif p == 27:
                        reverse = False
                    elif p in (38, 48):
                        n = 3 if params[k + 1] == "5" else 5
                        value = ";".join(params[k:k + n])
                        fg, bg = (value, bg) if p == 38 else (fg, value)
                        k += n - 1
                    elif 30 <= p <= 37 or 90 <= p <= 97 or p == 39:
                        fg = str(p)
                    elif 40 <= p <= 47 or 100 <= p <= 107 or p == 49:
                        bg = str(p)
                    k += 1
                i = m.end()
                continue
            row.append((line[i], fg, bg, bold, reverse, underline))
            i += 1
        rows.append(row)
    rows += [[] for _ in range(ROWS - len(rows))]
    blank = (" ", "39", "49", False, False, False)
    return [(r + [blank] * COLS)[:COLS] for r in rows]


def shows_same(a, b):
    # A blank shows only its background: its foreground and bold are not seen.
    a_blank = a[0] == " " and not a[4] and not a[5]
    b_blank = b[0] == " " and not b[4] and not b[5]
    if a_blank or b_blank:
        return a_blank and b_blank and a[2] == b[2]
    return a == b


def sgr_bytes(cell):
    params = (["1"] if cell[3] else []) + (["4"] if cell[5] else []) + (["7"] if cell[4] else [])
    params += [cell[1], cell[2]]
    return len("\x1b[" + ";".join(params) + "m")


def least_bytes(before, after, cursor=None):
    """The least for the change: (bytes, changed cells). A run that starts
    where the cursor stands needs no addressing."""
    old, new = cells_of(before), cells_of(after)
    total, changed, look = 0, 0, None
    for r in range(ROWS):
        c = 0
        while c < COLS:
            if shows_same(old[r][c], new[r][c]):
                c += 1
                continue
            if cursor != (r, c):
                total += len(f"\x1b[{r + 1};{c + 1}H")
            while c < COLS and not shows_same(old[r][c], new[r][c]):
                cell = new[r][c]
                blank = cell[0] == " " and not cell[4] and not cell[5]
                if look is None or (cell[2] != look[2] if blank else cell[1:] != look[1:]):
                    total += sgr_bytes(cell)
                    look = cell
                total += len(cell[0].encode("utf-8"))
                changed += 1
                c += 1
            cursor = (r, c)
    return total, changed


# ---- the programs --------------------------------------------------------------

def ride_record(day):
    """One 31-byte ride: 12.5 miles in an hour, every list's first item."""
    return (b"\0\0\0\0" + struct.pack("<I", day) + bytes.fromhex("840000000048") + b"\x01\x00" +
            b"\x01" * 7 + b"\0" * 8)


def prepare_velomar_files(folder):
    with open(os.path.join(folder, "Bike.VM"), "wb") as f:
        f.write(b"".join(b"Bike %03d\r\n" % n for n in range(1, 200)) + b"Add New Option\r\n")
    for name in ("Starts", "Finishes", "Routes", "Weather", "User1", "User2"):
        with open(os.path.join(folder, name + ".VM"), "wb") as f:
            f.write(b"Somewhere\r\nAdd New Option\r\n")
    with open(os.path.join(folder, "Velomar.dat"), "wb") as f:
        f.write(b"".join(ride_record(33700 + n) for n in range(60)))


def scroll_by_one(pane, first_item):
    """Down until the list scrolls; the bytes of that one key."""
    for _ in range(40):
        measured = pane.measure("Down")
        if first_item not in pane.screen(colours=False):
            return measured
    raise RuntimeError("the list never scrolled")


def velomar_cases(binary, work):
    """[(case, bytes, least, cells)] for one Velomar binary."""
    results = []

    def fresh():
        folder = tempfile.mkdtemp(dir=work)
        prepare_velomar_files(folder)
        pane = Pane(binary, folder, "velomar")
        time.sleep(0.3)
        pane.settle()
        pane.keys("Space")  # past the opening screen
        pane.wait_for("Graphic Reports")
        return pane

    def note(case, measured, repaint=False):
        sent, before, after = measured
        least, cells = least_bytes(before, after, None if repaint else pane.cursor_before)
        results.append((case, sent, least, cells))

    pane = fresh()
    note("full repaint: main screen (Ctrl+L)", pane.measure("C-l", repaint=True), repaint=True)
    note("menu bar move", pane.measure("Right"))
    pane.keys("Down")
    pane.wait_for("Delete Ride")
    note("pull-down move", pane.measure("Down"))
    pane.keys("Up", "Enter")
    pane.wait_for("Ride Info Input")
    note("option menu move (ride form)", pane.measure("Down"))
    note("full repaint: ride form (Ctrl+L)", pane.measure("C-l", repaint=True), repaint=True)
    pane.close()

    pane = fresh()
    pane.keys("d")
    pane.wait_for("Delete Ride")
    pane.keys("e")
    pane.wait_for("Select a ride")
    note("ride picker move inside the shown rows", pane.measure("Down"))
    pane.close()

    pane = fresh()
    pane.keys("l")
    pane.wait_for("User Def. #2")
    pane.keys("b")
    pane.wait_for("Bike 001")
    note("Bike list (200 entries) move inside", pane.measure("Down"))
    note("Bike list scroll by one row", scroll_by_one(pane, "Bike 001"))
    pane.keys("Enter")
    pane.wait_for("New Item =>")
    pane.keys("M-d")
    note("typing one character in a prompt", pane.measure("x"))
    pane.close()
    return results


def peer_cases(program, work):
    """{'move', 'scroll', 'type'}: (bytes, least, cells) for whiptail or dialog."""
    items = " ".join(f"{n} 'Item number {n}'" for n in range(1, 201))
    out = {}
    pane = Pane(f"{program} --menu 'Pick one' {ROWS} {COLS} 17 {items}", work, program)
    pane.wait_for("Item number 1")
    sent, before, after = pane.measure("Down")
    out["move"] = (sent, *least_bytes(before, after, pane.cursor_before))
    sent, before, after = scroll_by_one(pane, "Item number 1 ")
    out["scroll"] = (sent, *least_bytes(before, after, pane.cursor_before))
    pane.close()
    pane = Pane(f"{program} --inputbox 'Name' 10 60", work, program)
    time.sleep(0.3)
    pane.settle()
    sent, before, after = pane.measure("x")
    out["type"] = (sent, *least_bytes(before, after, pane.cursor_before))
    pane.close()
    return out


PEER_ROW = {
    "full repaint: main screen (Ctrl+L)": None,
    "full repaint: ride form (Ctrl+L)": None,
    "menu bar move": "move",
    "pull-down move": "move",
    "option menu move (ride form)": "move",
    "ride picker move inside the shown rows": "move",
    "Bike list (200 entries) move inside": "move",
    "Bike list scroll by one row": "scroll",
    "typing one character in a prompt": "type",
}


def main():
    for tool in ("tmux", "whiptail", "dialog"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is not installed (apt-get install tmux whiptail dialog)")
    binaries = sys.argv[1:]
    if not binaries:
        for candidate in ("build/bench/src/velomar", "build/release/src/velomar"):
            if os.access(candidate, os.X_OK):
                binaries = [candidate]
                break
    if not binaries:
        sys.exit("no Velomar binary: build one (cmake --preset bench) or name it")
    binaries = [os.path.abspath(b) for b in binaries]
    with tempfile.TemporaryDirectory(prefix="velomar-bytes-") as work:
        columns = [velomar_cases(b, work) for b in binaries]
        peers = {p: peer_cases(p, work) for p in ("whiptail", "dialog")}

    heads = [f"Velomar {i + 1}" if len(binaries) > 1 else "Velomar" for i in range(len(binaries))]
    print(f"{TERM}, {COLS} x {ROWS}; bytes per key (the least for that change, cells changed)")
    for i, b in enumerate(binaries):
        if len(binaries) > 1:
            print(f"  Velomar {i + 1}: {b}")
    print()
    print("| one key | " + " | ".join(heads) + " | the least | last / least | whiptail | dialog |")
    print("|---|" + "---|" * (len(heads) + 4))
    for k, (case, _, least, cells) in enumerate(columns[0]):
        sent = [col[k][1] for col in columns]
        ratio = sent[-1] / least if least else float("nan")
        peer = PEER_ROW[case]
        w = f"{peers['whiptail'][peer][0]} (least {peers['whiptail'][peer][1]})" if peer else "-"
        d = f"{peers['dialog'][peer][0]} (least {peers['dialog'][peer][1]})" if peer else "-"
        print(f"| {case} | " + " | ".join(f"{s} B" for s in sent) +
              f" | {least} ({cells} cells) | {ratio:.2f} | {w} | {d} |")


if __name__ == "__main__":
    main()
