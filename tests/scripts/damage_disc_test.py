"""The damage runner's reading of a file's first bytes: header damage that
lands on a count, offset or length stays header damage (a run that takes it
without a word is worth a look); damage wholly on bytes that hold none (a raw
picture's colours, a model's name, a tune header's unread words) is payload."""

import importlib.machinery
import importlib.util
import os
import struct
import sys
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "scripts", "damage-disc")
loader = importlib.machinery.SourceFileLoader("damage_disc", SCRIPT)
spec = importlib.util.spec_from_loader("damage_disc", loader)
dd = importlib.util.module_from_spec(spec)
loader.exec_module(dd)


def adx(version, looped, data_offset=52):
    """An ADX header as the tools write it: the mark, the copyright offset,
    the format bytes, rate, samples, cutoff, version, loop words, padding and
    the signature."""
    head = bytearray(data_offset)
    struct.pack_into(">HHBBBBII", head, 0, 0x8000, data_offset - 4, 3, 18, 4, 1, 32000, 4000)
    struct.pack_into(">HBB", head, 16, 500, version, 0)
    loop_at = 0x18 if version == 3 else 0x24
    if loop_at + 20 <= data_offset - 6:
        struct.pack_into(">IIIII", head, loop_at, 1 if looped else 0, 0, data_offset,
                         4000, data_offset + 100)
    head[data_offset - 6:] = b"(c)CRI"
    return bytes(head)


def gma(names):
    """A model file's table and names, the models after them."""
    table = b"".join(struct.pack("<II", 0, 0) for _ in names)
    text = b"\0".join(n.encode() for n in names) + b"\0"
    base = 8 + len(table) + len(text)
    return struct.pack("<II", len(names), base) + table + text + bytes(32)


def tpl(entries, length=160):
    """A texture file's count and entries (format, offset, width, height,
    levels, picture width and height, key unit), its images after them."""
    head = struct.pack("<I", len(entries)) + b"".join(struct.pack("<IIHHHHHH", *e)
                                                      for e in entries)
    return head + bytes(length - len(head))


# A 16-colour 8 x 8 image at 32 (its palette, its texels, its key at 128);
# a 32-bit 1 x 1 image at 32 whose key (at 48) lies in the first bytes; an
# empty slot before an image at 64.
TPL_SELECT = tpl([(30, 32, 8, 8, 1, 8, 8, 6)])
TPL_TINY = tpl([(6, 32, 1, 1, 1, 1, 1, 1)])
TPL_EMPTY = tpl([(0x100, 0, 0, 0, 0, 0, 0, 0), (30, 64, 8, 8, 1, 8, 8, 6)], 192)
TPL_EMPTY2 = tpl([(30, 96, 8, 8, 1, 8, 8, 6), (0x100, 0, 0, 0, 0, 0, 0, 0),
                  (0x100, 0, 0, 0, 0, 0, 0, 0), (0x100, 0, 0, 0, 0, 0, 0, 0)], 256)


# One model after its name, its header in the first bytes: the mark, the
# flags, the bounding sphere, the counts.
GMA_ONE = (struct.pack("<IIII", 1, 32, 0, 0) + b"st001_g0".ljust(16, b"\0") +
           b"FMCG" + struct.pack("<I4fHHHBB", 0, 0, -0.5, -2, 2.5, 1, 1, 0, 0, 0) + bytes(64))


class QuietSpans(unittest.TestCase):
    def test_header_damage_is_payload_only_on_bytes_without_structure(self):
        cases = [
            # (file, bytes, damaged start, length, payload?)
            ("st001.gct", bytes(1616), 20, 4, True),
            ("st001.gct", bytes(1616), 0, 16, True),
            # a save's icon is copied as it stands
            ("gamedata.ico", bytes(67672), 0, 16, True),
            # the mark, the copyright offset, the rate, the samples, the version
            ("t.adx", adx(3, False), 0, 4, False),
            ("t.adx", adx(3, False), 8, 4, False),
            ("t.adx", adx(3, False), 12, 4, False),
            ("t.adx", adx(3, False), 16, 4, False),
            # v3: the alignment word; an unlooped tune's loop words; its padding
            ("t.adx", adx(3, False), 20, 4, True),
            ("t.adx", adx(3, False), 28, 4, True),
            ("t.adx", adx(3, False), 28, 16, True),
            ("t.adx", adx(3, False), 44, 2, True),
            # the loop flag is read, a looped tune's loop words too, the signature
            ("t.adx", adx(3, False), 24, 4, False),
            ("t.adx", adx(3, True), 28, 4, False),
            ("t.adx", adx(3, True), 40, 4, False),
            ("t.adx", adx(3, False), 44, 4, False),
            # v4: the channel history is never read; its loop words come later
            ("t.adx", adx(4, True, 64), 20, 16, True),
            ("t.adx", adx(4, True, 64), 36, 4, False),
            ("t.adx", adx(4, False, 64), 44, 4, True),
            # a header too damaged to parse holds no quiet bytes
            ("t.adx", b"\0" * 52, 20, 4, False),
            # a model file's count, base and table; then its names; then its models
            ("s.gma", gma(["st746_g0", "T1_BACKDROP"]), 0, 4, False),
            ("s.gma", gma(["st746_g0", "T1_BACKDROP"]), 4, 4, False),
            ("s.gma", gma(["st746_g0", "T1_BACKDROP"]), 12, 4, False),
            ("s.gma", gma(["st746_g0", "T1_BACKDROP"]), 24, 4, True),
            ("s.gma", gma(["st746_g0", "T1_BACKDROP"]), 44, 4, False),
            # a texture file's count, format, offset, sides and levels
            ("kolo_sl.tpl", TPL_SELECT, 0, 4, False),
            ("kolo_sl.tpl", TPL_SELECT, 4, 4, False),
            ("kolo_sl.tpl", TPL_SELECT, 8, 4, False),
            ("kolo_sl.tpl", TPL_SELECT, 12, 4, False),
            ("kolo_sl.tpl", TPL_SELECT, 16, 4, False),
            # its picture size (read by the 2-D layer alone) and key unit; in a
            # bitmap group the picture height is read
            ("kolo_sl.tpl", TPL_SELECT, 20, 4, True),
            ("bmp_com.tpl", TPL_SELECT, 20, 4, False),
            # the padding after the table, the palette, the texels, across both
            ("kolo_sl.tpl", TPL_SELECT, 24, 4, True),
            ("kolo_sl.tpl", TPL_SELECT, 20, 16, True),
            ("kolo_sl.tpl", TPL_SELECT, 32, 16, True),
            ("bmp_com.tpl", TPL_SELECT, 60, 4, True),
            # an image's key word is read; the texel before and the padding after
            # it are not
            ("st001.tpl", TPL_TINY, 48, 4, False),
            ("st001.tpl", TPL_TINY, 32, 16, True),
            ("st001.tpl", TPL_TINY, 52, 4, True),
            # every word of a slot marked empty, but not the next entry's
            ("st001.tpl", TPL_EMPTY, 4, 4, True),
            ("st001.tpl", TPL_EMPTY, 8, 16, True),
            ("st001.tpl", TPL_EMPTY, 24, 4, False),
            # damage running on past the first bytes: two empty slots, texels
            ("bmp_how.tpl", TPL_EMPTY2, 60, 16, True),
            ("bmp_how.tpl", TPL_EMPTY2, 20, 8, False),
            ("kolo_sl.tpl", TPL_SELECT, 60, 16, True),
            # a table past the file's end holds no quiet bytes
            ("st001.tpl", struct.pack("<I", 1000) + bytes(60), 40, 4, False),
            # a model's mark and flags; its bounding sphere (a NaN there is
            # refused); its counts
            ("st001.gma", GMA_ONE, 32, 4, False),
            ("st001.gma", GMA_ONE, 36, 4, False),
            ("st001.gma", GMA_ONE, 40, 16, True),
            ("st001.gma", GMA_ONE, 52, 4, True),
            ("st001.gma", GMA_ONE, 56, 4, False),
            # other files: every header word may be structure
            ("STAGE001.lz", bytes(64), 20, 4, False),
        ]
        for name, data, start, length, payload in cases:
            with self.subTest(name=name, start=start, length=length):
                f = dd.DiscFile("KOVIR/" + name, len(data))
                what, cls = dd.payload_or_header(f, data, "word", dd.HEADER, (start, length))
                self.assertEqual(cls, dd.PAYLOAD if payload else dd.HEADER, what)
                if payload:
                    self.assertRegex(what, r"^word \(.+\)$")

    def test_only_the_bytes_a_damage_changed_count(self):
        # Zeros over a model's flags that were 0 and over its sphere's centre:
        # only the centre changed, a number all the same.
        after = bytearray(GMA_ONE)
        after[36:52] = bytes(16)
        self.assertEqual(dd.changed_span(GMA_ONE, after, (36, 16)), (47, 5))
        f = dd.DiscFile("KOVIR/st001.gma", len(GMA_ONE))
        _, cls = dd.payload_or_header(f, GMA_ONE, "word", dd.HEADER,
                                      dd.changed_span(GMA_ONE, after, (36, 16)))
        self.assertEqual(cls, dd.PAYLOAD)
        self.assertIsNone(dd.changed_span(GMA_ONE, after, None))


if __name__ == "__main__":
    unittest.main()
