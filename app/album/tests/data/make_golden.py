#!/usr/bin/env python3
"""Writes the album database golden files from the stored layouts, by hand:
a header (12-byte magic, version 0x00010000, count, capacity) and the
records at 24 + i * record size, every number little-endian. Run it in this
folder; the tests compare what the program writes with these bytes."""
import struct

def frame(magic, size, records, capacity=100):
    assert len(magic) == 12
    out = bytearray(magic + struct.pack('<III', 0x00010000, len(records), capacity))
    body = bytearray(size * capacity)
    for i, r in enumerate(records):
        assert len(r) == size
        body[i * size:(i + 1) * size] = r
    return bytes(out + body)

def text(s, n):
    b = s.encode()
    assert len(b) < n
    return b + bytes(n - len(b))

def filetime(low, high):
    return struct.pack('<II', low, high)

def find_data(attrs, created, accessed, written, size, name):
    b = struct.pack('<I', attrs) + created + accessed + written
    b += struct.pack('<IIII', size >> 32, size & 0xFFFFFFFF, 0, 0)
    b += text(name, 260) + bytes(14) + bytes(2)  # cFileName, cAlternateFileName, padding
    assert len(b) == 320
    return b

def album_record(folder, name, n):
    b = text(folder, 260) + text(name, 260)
    b += find_data(0x20, filetime(0x11110000 + n, 0x01D50000), filetime(0x22220000 + n, 0x01D50000),
                   filetime(0x33330000 + n, 0x01D60000), 123456 + n, name)
    b += filetime(0x44440000 + n, 0x01D60000)  # last write, local
    b += filetime(0x55550000 + n, 0x01D40000 + n)  # taken, local
    assert len(b) == 856
    return b

def name_entry(free, display, duplicate):
    b = struct.pack('<I', free) + text(display, 260) + struct.pack('<i', duplicate)
    assert len(b) == 268
    return b

def watched(path, low, high, files):
    b = text(path, 520) + filetime(low, high) + struct.pack('<i', files) + bytes(1024)
    assert len(b) == 1556
    return b

records = [album_record('/photos/a', 'IMG_0001.JPG', 0),
           album_record('/photos/b', 'IMG_0001.JPG', 1),
           album_record('/photos/c', 'IMG_0001.JPG', 2)]
entries = [name_entry(0, 'IMG_0001.JPG', 0), name_entry(0, 'IMG_0001 (#1).JPG', 1),
           name_entry(0, 'IMG_0001 (#2).JPG', 2)]
open('DataBase.data', 'wb').write(frame(b'VFS_DATABASE', 856, records))
open('DataBase.index', 'wb').write(frame(b'VMB_DB_INDEX', 268, entries))
open('DataBase.name', 'wb').write(frame(b'VFS_DB_INX_N', 4, [struct.pack('<I', i) for i in (0, 1, 2)]))
open('DataBase.time', 'wb').write(frame(b'VFS_DB_INX_T', 4, [struct.pack('<I', i) for i in (0, 1, 2)]))
open('DataBase.dirs', 'wb').write(frame(b'VFS_DB_DIRS_', 1556,
                                        [watched('/photos', 0x12345678, 0x01D70000, 3), watched('/more', 0, 0, 0)]))
