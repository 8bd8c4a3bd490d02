#!/usr/bin/python3
"""Reference of the Wiener filter: scipy.signal.wiener on a plane padded by
repeating its edge pixels, with the noise taken as the mean local variance
over the plane's own pixels.

usage: wiener_ref.py IN OUT WIDTH HEIGHT RADIUS
IN holds WIDTH x HEIGHT little-endian int16 values; OUT gets the noise and
then the filtered plane as little-endian float64 values."""
import sys

import numpy as np
from scipy import signal

src, dst, w, h, r = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:6])
plane = np.fromfile(src, dtype="<i2").astype(np.float64).reshape(h, w)
padded = np.pad(plane, r, mode="edge")
k = 2 * r + 1
ones = np.ones((k, k))
mean = signal.correlate(padded, ones, "same") / ones.size
var = signal.correlate(padded ** 2, ones, "same") / ones.size - mean ** 2
noise = var[r:-r, r:-r].mean()
out = signal.wiener(padded, (k, k), noise)[r:-r, r:-r]
np.concatenate(([noise], out.ravel())).astype("<f8").tofile(dst)
