#!/usr/bin/python3
"""Independent check of the hexadecimal lines of a radio-capable recorder data
file (.pnd): every line of the [JALM] section is 14 upper-case hexadecimal
characters and every line of the [DATAS] section 14 + 4 x channels (channels
from the [NBV] section); the bytes of a line sum to 0 modulo 256 once its last
two characters are read as a hexadecimal byte. Prints the number of lines
checked; exits 1 with the first fault."""
import re
import sys


def main(path):
    lines = open(path, "rb").read().split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    for i, line in enumerate(lines):
        if b"\n" in line or b"\r" in line:
            sys.exit(f"line {i + 1}: a bare CR or LF")
    channels = int(lines[lines.index(b"[NBV]") + 1])
    section = None
    counts = {b"[JALM]": 0, b"[DATAS]": 0}
    for number, line in enumerate(lines, 1):
        if line in (b"[JALM]", b"[DATAS]", b"[LOG]"):
            section = line
            continue
        if section not in counts:
            continue
        want = 14 if section == b"[JALM]" else 14 + 4 * channels
        if len(line) != want:
            sys.exit(f"line {number}: {len(line)} characters, {want} expected")
        if not re.fullmatch(rb"[0-9A-F]+", line):
            sys.exit(f"line {number}: not upper-case hexadecimal")
        if (sum(line[:-2]) + int(line[-2:], 16)) % 256 != 0:
            sys.exit(f"line {number}: checksum")
        counts[section] += 1
    if section is None:
        sys.exit("no [JALM] section")
    print(counts[b"[JALM]"], counts[b"[DATAS]"])


if __name__ == "__main__":
    main(sys.argv[1])
