#!/usr/bin/env python3
"""Writes the seed inputs of the exchange-file targets: a small pre-generation case (n = M = 3 nodes,
one 3-node element, N = 4 rows with one null-field row) whose files zebvorlink takes whole, the
storage-phase MATB and MEQAP of zebap, and VECALP. Each target replaces one file of the case by its
input; the others are the base files written here. Run from fuzz/: python3 make_seeds.py"""
import os
import struct

def rec(data):
    return struct.pack('<i', len(data)) + data + struct.pack('<i', len(data))

def c(re, im):
    return struct.pack('<dd', re, im)

def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)

n = m = 3
rows, origins, terms = 4, 1, 1
nodes = [3, 1, 2]
normal = [[0.5, 0.25, -0.75], [1.0, -1.0, 0.0], [0.0, 2.0, -1.0]]

def matb(geometry, header=None):
    out = rec(struct.pack('<7i', *(header or [n, 1, geometry, rows, m, origins, terms])))
    dirs = [0, 1, 2] if geometry == 1 else [0, 2]
    r = struct.pack('<i', 3) + struct.pack('<3i', *nodes)
    r += b''.join(struct.pack('<d', normal[k][d]) for k in range(3) for d in dirs)
    out += rec(r)
    for u in range(1, n + 1):
        out += rec(b''.join(c(u + k, u - 2 * k) for k in range(1, 4)))
    out += rec(b''.join(c(10.0 * k, 1.0) for k in range(1, 4)))
    return out

mata = b''.join(c(i + 2 * j, i - j) for j in range(1, rows + 1) for i in range(1, m + 1))
presb = rec(struct.pack('<i', 2)) + b''.join(rec(b''.join(c(v * k, -1.0) for k in range(1, rows + 1)))
                                             for v in (1, 2))
presm = struct.pack('<3i', 1, 2, n) + bytes(36)
presm += b''.join(c(p - k, 0.5 * k) for p in (1, 2) for k in range(1, n + 1))

write('corpus/vorlink_matb/base.matb', matb(1))
write('corpus/vorlink_matb/meridian.matb', matb(2))
write('corpus/vorlink_mata/base.mata', mata)
write('corpus/vorlink_presb/base.presb', presb)
write('corpus/vorlink_presb/three_words.presb', rec(struct.pack('<3i', 1, m, rows)) +
      rec(b''.join(c(k, 0) for k in range(1, rows + 1))))
write('corpus/vorlink_presb/empty.presb', rec(struct.pack('<i', 0)))
write('corpus/vorlink_presm/base.presm', presm)

# zebap: MATB of the storage phase (the 4-word header n, NEL, geometry, N = n) and MEQAP.
def matb_storage(geometry):
    out = rec(struct.pack('<4i', n, 1, geometry, n))
    dirs = [0, 1, 2] if geometry == 1 else [0, 2]
    r = struct.pack('<i', 3) + struct.pack('<3i', *nodes)
    r += b''.join(struct.pack('<d', normal[k][d]) for k in range(3) for d in dirs)
    out += rec(r)
    for u in range(1, n + 1):
        out += rec(b''.join(c(u + k, u - 2 * k) for k in range(1, 4)))
    return out

write('corpus/zebap_matb/base.matb', matb_storage(1))
write('corpus/zebap_matb/meridian.matb', matb_storage(2) + matb_storage(2)[len(rec(bytes(16))):])
write('corpus/zebap_meqap/base.meqap', rec(struct.pack('<4i', 2, 1, 2, 1)))

# VECALP: one record of n pairs {n, alpha(i)}.
write('corpus/vecalp/base.vecalp', rec(b''.join(struct.pack('<id', n, a) for a in (0.5, 0.25, 0.75))))
