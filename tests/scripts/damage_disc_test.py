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


def skl(names):
    """A joint tree: the count, then each joint's parent, flags, two unit
    rotations, offset and padded name."""
    out = struct.pack("<HH", len(names), 0)
    for j, n in enumerate(names):
        out += struct.pack("<HH4f4f3f", 0xFFFF if j == 0 else 0, 0, 0, 0, 0, 1, 0, 0, 0, 1,
                           0.1, 0, 0)
        out += n.encode().ljust((len(n) + 4) & ~3, b"\0")
    return out


def mta(name):
    """A table of one clip: the header, the name padded to 16 bytes, and the
    clip of one joint with one curve of two keys."""
    names = name.encode() + b"\0"
    at = (12 + len(names) + 15) & ~15
    head = struct.pack("<III", 1, 12, at) + names
    clip = struct.pack("<HHHHHH", 100, 1, 0x40, 0, 2, 0)
    clip += struct.pack("<HHfff", 1, 0, 0.5, 0, 0) + struct.pack("<HHfff", 1, 100, 1.5, 0, 0)
    return head.ljust(at, b"\0") + clip


def mal():
    """A motion list of one node and its names, the node after the header."""
    names = b"walk\0walk0\0"
    head = struct.pack("<fHBBIIHHIIIBBHI", 1.0, 1, 0, 0, 40, 76, 0, 0, 76, len(names), 76, 0, 0,
                       1, 76)
    node = struct.pack("<HHBBHHHHHffIII", 0, 0, 0, 8, 0, 1, 999, 1, 0, 0.0, 1.0, 0, 0, 5)
    return head + node + names


class QuietSpans(unittest.TestCase):
    def test_header_damage_is_payload_only_on_bytes_without_structure(self):
        cases = [
            # (file, bytes, damaged start, length, payload?)
            ("st001.gct", bytes(1616), 20, 4, True),
            ("st001.gct", bytes(1616), 0, 16, True),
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
            # a joint tree: the count, parent and flags, rotations (held to unit
            # length) are structure; an offset or a name is not
            ("a_handl.skl", skl(["wrist", "thumb1"]), 0, 4, False),
            ("a_handl.skl", skl(["wrist", "thumb1"]), 4, 4, False),
            ("a_handl.skl", skl(["wrist", "thumb1"]), 8, 16, False),
            ("a_handl.skl", skl(["wrist", "thumb1"]), 40, 12, True),
            ("a_handl.skl", skl(["wrist", "thumb1"]), 52, 8, True),
            ("a_handl.skl", skl(["wrist", "thumb1"]), 60, 4, False),
            # a clip table: the count, the offsets, the clip's counts and mask are
            # structure; a name, the padding after the names and a key are not
            ("a_face.mta", mta("face"), 0, 4, False),
            ("a_face.mta", mta("face"), 4, 4, False),
            ("a_face.mta", mta("face"), 8, 4, False),
            ("a_face.mta", mta("face"), 12, 4, True),
            ("a_face.mta", mta("face"), 16, 16, True),
            ("a_face.mta", mta("face"), 32, 4, False),
            ("a_face.mta", mta("face"), 36, 4, False),
            ("a_face.mta", mta("face"), 40, 4, False),
            ("a_face.mta", mta("face"), 44, 16, True),
            # a motion list: the 1.0 and a node's words but its flags and names
            # are not structure
            ("a_main.mal", mal(), 0, 4, True),
            ("a_main.mal", mal(), 4, 4, False),
            ("a_main.mal", mal(), 8, 4, False),
            ("a_main.mal", mal(), 36, 4, False),
            ("a_main.mal", mal(), 40, 4, False),
            ("a_main.mal", mal(), 44, 16, True),
            ("a_main.mal", mal(), 60, 4, True),
            ("a_main.mal", mal(), 68, 4, False),
            ("a_main.mal", mal(), 76, 4, True),
            ("a_main.mal", mal(), 84, 4, False),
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

    def test_zeros_written_over_zeros_are_no_damage(self):
        # the name's last letter zeroed, and the next joint's parent and flags
        # (zeros already): the name is all the damage changed
        data = skl(["wrist", "thumb1"])
        after = bytearray(data)
        after[56:64] = bytes(8)
        f = dd.DiscFile("KOVIR/a_handr.skl", len(data))
        _, cls = dd.payload_or_header(f, data, "zeroed", dd.HEADER, (56, 8), bytes(after))
        self.assertEqual(cls, dd.PAYLOAD)
        after[60] = 1
        _, cls = dd.payload_or_header(f, data, "zeroed", dd.HEADER, (56, 8), bytes(after))
        self.assertEqual(cls, dd.HEADER)


if __name__ == "__main__":
    unittest.main()
