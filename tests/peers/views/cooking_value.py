#!/usr/bin/python3
"""Recomputes the cooking value of a series in float32 with numpy and compares
it bit for bit with the program's.

Input file (little-endian): uint32 n; float32 tref, z, tstart; n float64 dates
(day counts); n float32 temperatures; n float32 values the program stored in
channel 2 (row 1's is not compared). Prints one summary line; exits 1 on the
first difference (printed), 0 when every row matches."""
import struct
import sys

import numpy as np

F32 = np.float32
LIMIT = F32(5000.0)
LARGEST = np.finfo(F32).max


def cooking(dates, temps, tref, z, tstart):
    out = np.zeros(len(temps), dtype=F32)
    total = F32(0.0)
    resets = saturated = 0
    for d in range(1, len(temps)):
        t = temps[d]
        if t < tstart:
            if total != 0:
                resets += 1
            total = F32(0.0)
        elif total < LIMIT:
            minutes = F32(np.float64(dates[d] - dates[d - 1]) * np.float64(1440.0))
            e = F32(t - tref)
            e = F32(e / z)
            power = np.power(np.float64(10.0), np.float64(e))
            step = power * np.float64(minutes)
            if abs(step) <= np.float64(LARGEST):
                total = F32(total + F32(step))
            else:
                total = LARGEST
            if not np.isfinite(total):
                total = LARGEST
        else:
            saturated += 1
        out[d] = np.rint(total)
    return out, resets, saturated


def main():
    with open(sys.argv[1], "rb") as f:
        raw = f.read()
    (n,) = struct.unpack_from("<I", raw, 0)
    tref, z, tstart = (F32(v) for v in struct.unpack_from("<3f", raw, 4))
    at = 16
    dates = np.frombuffer(raw, dtype="<f8", count=n, offset=at)
    at += 8 * n
    temps = np.frombuffer(raw, dtype="<f4", count=n, offset=at)
    at += 4 * n
    ours = np.frombuffer(raw, dtype="<f4", count=n, offset=at)
    with np.errstate(over="ignore", invalid="ignore"):
        peer, resets, saturated = cooking(dates, temps, tref, z, tstart)
    for d in range(1, n):
        if peer[d].view(np.uint32) != ours[d].view(np.uint32):
            print(f"row {d + 1}: ours {ours[d]!r} peer {peer[d]!r}")
            return 1
    print(f"ok rows={n} resets={resets} saturated={saturated} last={peer[-1]!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
