"""The damage runner's reading of a file's first bytes: header damage that
lands on a count, offset or length stays header damage (a run that takes it
without a word is worth a look); damage wholly on bytes that hold none (a raw
picture's colours, a model's name, a tune header's unread words) is payload.
And the float kinds: which words of a stage or scene file they aim at, and how
a run's play is held against its road's."""

import importlib.machinery
import importlib.util
import os
import random
import struct
import sys
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "scripts", "damage-disc")
# The runner is a script without a .py name: load it as a module by hand.
loader = importlib.machinery.SourceFileLoader("damage_disc", SCRIPT)
dd = importlib.util.module_from_spec(importlib.util.spec_from_loader("damage_disc", loader))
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


def lz(image, tail=0):
    """A packed file of literals only (a flag byte of eight set bits before
    each eight bytes), tail bytes after its stream."""
    stream = b"".join(b"\xff" + image[i:i + 8] for i in range(0, len(image), 8))
    return struct.pack("<II", 8 + len(stream), len(image)) + stream + bytes(tail)


# A movie's first packets as the movie writer lays them out: a pack header,
# the system header, a pack header, the private packet naming the stream.
SFD_HEAD = bytes.fromhex("000001ba2100010001 80c351 000001bb000c80c35104e1ffe0e0e8c0c020"
                         "000001ba2100010005 80c351 000001bf0020".replace(" ", "")) + \
    b"Sofdec Stream" + bytes(19) + bytes.fromhex("000001ba")


# A sample collection of one unlooped ADX file.
ACX = struct.pack(">IIII", 0, 1, 16, 52 + 36) + adx(3, False) + bytes(36)


def hd(count):
    """An effect bank's header and its entries."""
    head = b"KVSB" + struct.pack("<HHII", 1, count, 4096, 0)
    return head + b"".join(struct.pack("<IIIIIBBH", 16 * i, 16, 22050, 8, 0xFFFFFFFF, 0, 100, 0)
                           for i in range(count))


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


# A dialog table of one record at 20 (after the count, the offset table and
# its padding), its key and text after it.
DLG = (struct.pack("<III", 1, 8, 20) + bytes(8) +
       struct.pack("<IHHHhhhHHfHHHHHHffI", 68, 0, 1, 1, 0, -110, 0, 1, 0, 36.0, 1, 1, 1, 0, 0,
                   0, 1.0, 1.0, 72) + b"k0\0\0hi\0\0")


# A cut-scene data file of two scenes, its closing entry, then the records
# from 60 on; one of one scene whose two object records start at 40.
SCN = (struct.pack("<IIHHII", 60, 92, 1, 150, 0, 0) + struct.pack("<IIHHII", 76, 100, 1, 90, 0, 2) +
       bytes(20) + bytes(48))
SCN1 = (struct.pack("<IIHHII", 40, 104, 2, 150, 0, 1) + bytes(20) +
        struct.pack("<HHIIHH", 1, 0, 72, 112, 0, 1) + struct.pack("<HHIIHH", 3, 0, 86, 116, 1, 1) +
        bytes(48))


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
            # the first block after the header: its scale is read, its
            # nibbles are samples
            ("t.adx", adx(3, True) + bytes(36), 52, 4, False),
            ("t.adx", adx(3, True) + bytes(36), 56, 8, True),
            # a header so short that its signature stands where the unread
            # words would: the signature is read
            ("t.adx", adx(3, False, 26), 20, 4, False),
            ("t.adx", adx(4, True, 32), 24, 4, False),
            ("t.adx", adx(4, True, 32), 20, 4, True),
            # a header too damaged to parse holds no quiet bytes
            ("t.adx", b"\0" * 52, 20, 4, False),
            # a model file's count, base and table; then its names; then its models
            ("s.gma", gma(["st746_g0", "T1_BACKDROP"]), 0, 4, False),
            ("s.gma", gma(["st746_g0", "T1_BACKDROP"]), 4, 4, False),
            ("s.gma", gma(["st746_g0", "T1_BACKDROP"]), 12, 4, False),
            ("s.gma", gma(["st746_g0", "T1_BACKDROP"]), 24, 4, True),
            ("s.gma", gma(["st746_g0", "T1_BACKDROP"]), 44, 4, False),
            # a packed file's sizes; then its stream, which codes the image;
            # then bytes after it; a file whose sizes do not fit holds none
            ("STAGE001.lz", lz(bytes(range(64)), 8), 0, 4, False),
            ("STAGE001.lz", lz(bytes(range(64)), 8), 4, 4, False),
            ("STAGE001.lz", lz(bytes(range(64)), 8), 4, 8, False),
            ("STAGE001.lz", lz(bytes(range(64)), 8), 8, 16, True),
            ("STAGE001.lz", lz(bytes(range(64)), 8), 60, 4, True),
            ("st892_p.lz", lz(bytes(40), 16), 48, 4, True),
            ("st892_p.lz", lz(bytes(40), 16), 56, 8, True),
            ("STAGE001.lz", b"\xff\xff\xff\x7f" + lz(bytes(64))[4:], 8, 4, False),
            # the I/O-processor modules: the boot reads the file's length only
            ("MODULES/KOVIR.IRX", bytes(0x1a00), 0, 4, True),
            ("MODULES/KOVIR.IRX", bytes(0x1a00), 32, 16, True),
            # a demo replay: its name, priority, unread bytes, clock, goal and
            # goal velocity; not its flags and stage, size word, capacity or
            # frame counts
            ("replay.afs:14B0.2011", bytes(80), 8, 4, True),
            ("replay.afs:14B0.2011", bytes(80), 12, 8, True),
            ("replay.afs:14B0.2011", bytes(80), 28, 4, True),
            ("replay.afs:14D4.2012", bytes(80), 32, 4, True),
            ("replay.afs:14B0.2011", bytes(80), 40, 8, True),
            ("replay.afs:14B0.2011", bytes(80), 0, 4, False),
            ("replay.afs:14B0.2011", bytes(80), 24, 4, False),
            ("replay.afs:14B0.2011", bytes(80), 36, 4, False),
            ("replay.afs:14B0.2011", bytes(80), 52, 4, False),
            # an effect bank: the header's unread word and the entries' last
            # two bytes; the wave data has no header
            ("sndhdbd.afs:comn.hd", hd(3), 12, 4, True),
            ("sndhdbd.afs:comn.hd", hd(3), 38, 2, True),
            ("sndhdbd.afs:comn.hd", hd(3), 36, 4, False),
            ("sndhdbd.afs:comn.hd", hd(3), 8, 4, False),
            ("sndhdbd.afs:comn.hd", hd(3), 6, 2, False),
            ("sndhdbd.afs:comn.bd", bytes(4096), 4, 16, True),
            # stage names: the letters of one name; not a line feed or a
            # zero between names
            ("stgname.afs:usa.str", b"Plain Floor\nBlank Slate\n\nSteps", 0, 8, True),
            ("stgname.afs:usa.str", b"Plain Floor\nBlank Slate\n\nSteps", 12, 8, True),
            ("stgname.afs:usa.str", b"Plain Floor\nBlank Slate\n\nSteps", 8, 4, False),
            ("stgname.afs:usa.str", b"Plain Floor\nBlank Slate\n\nSteps", 20, 8, False),
            ("stgname.afs:usa.str", b"Plain Floor\nBlank Slate\n\nSteps", 25, 4, True),
            # a pack: the padding after its table; not the count or an entry
            ("font.afs", b"AFS\0" + struct.pack("<IIIII", 2, 2048, 16, 4096, 16) + bytes(4096 + 16 - 28),
             28, 8, True),
            ("font.afs", b"AFS\0" + struct.pack("<IIIII", 2, 2048, 16, 4096, 16) + bytes(4096 + 16 - 28),
             20, 4, False),
            # a pack's name list: a symbol and a name; not the keyword, the
            # index or the blanks between them
            ("init.scp", b"#FileNum 30\n#define COMMEND_GMA 0 commend.gma\n", 20, 8, True),
            ("init.scp", b"#FileNum 30\n#define COMMEND_GMA 0 commend.gma\n", 36, 8, True),
            ("init.scp", b"#FileNum 30\n#define COMMEND_GMA 0 commend.gma\n", 8, 4, False),
            ("init.scp", b"#FileNum 30\n#define COMMEND_GMA 0 commend.gma\n", 12, 4, False),
            ("init.scp", b"#FileNum 30\n#define COMMEND_GMA 0 commend.gma\n", 32, 4, False),
            # a movie: its pack and system headers and the bytes after its
            # name; not the private packet's start code, length or name
            ("movie_de.sfd", SFD_HEAD, 0, 16, True),
            ("movie_de.sfd", SFD_HEAD, 28, 8, True),
            ("movie_de.sfd", SFD_HEAD, 56, 8, True),
            ("movie_de.sfd", SFD_HEAD, 40, 4, False),
            ("movie_de.sfd", SFD_HEAD, 44, 4, False),
            ("movie_de.sfd", SFD_HEAD, 48, 4, False),
            # a sample collection: its table; the unread words of the ADX
            # files after it, not their loop flags
            ("sndvrk.afs:comn.acx", ACX, 0, 4, False),
            ("sndvrk.afs:comn.acx", ACX, 4, 4, False),
            ("sndvrk.afs:comn.acx", ACX, 8, 8, False),
            ("sndvrk.afs:comn.acx", ACX, 16 + 20, 4, True),
            ("sndvrk.afs:comn.acx", ACX, 16 + 24, 4, False),
            ("sndvrk.afs:comn.acx", ACX, 16 + 28, 16, True),
            # a sound script: a comment's text, not its "//" or the line's end
            ("data/sndvrk/sndvrk.afs:bbl.scp", b"// sound bank\nunit 120 0\n", 4, 8, True),
            ("data/sndvrk/sndvrk.afs:bbl.scp", b"// sound bank\nunit 120 0\n", 0, 4, False),
            ("data/sndvrk/sndvrk.afs:bbl.scp", b"// sound bank\nunit 120 0\n", 12, 4, False),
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
            # a dialog table's count and offsets, a record's key, its layout
            # numbers, its tail reach (a NaN there is refused)
            ("data/dlg/dlg.afs:scn1a.bin", DLG, 0, 4, False),
            ("data/dlg/dlg.afs:scn1a.bin", DLG, 8, 4, False),
            ("data/dlg/dlg.afs:scn1a.bin", DLG, 20, 4, False),
            ("data/dlg/dlg.afs:scn1a.bin", DLG, 24, 16, True),
            ("data/dlg/dlg.afs:scn1a.bin", DLG, 40, 4, False),
            ("data/dlg/dlg.afs:scn1a.bin", DLG, 44, 4, True),
            ("data/dlg/dlg.afs:scn1a.bin", DLG, 56, 4, False),
            # a scene's records, length and kind (one naming no chapter is
            # said), the whole closing entry (not all zeros is said), an
            # object's kind and offsets; not the stage word nothing reads,
            # nor an object's unread half-word, parameter and link
            ("data/scnplay/scndat_SCENE1A.bin", SCN, 0, 4, False),
            ("data/scnplay/scndat_SCENE1A.bin", SCN, 8, 4, False),
            ("data/scnplay/scndat_SCENE1A.bin", SCN, 12, 4, True),
            ("data/scnplay/scndat_SCENE1A.bin", SCN, 16, 4, False),
            ("data/scnplay/scndat_SCENE1A.bin", SCN, 32, 4, True),
            ("data/scnplay/scndat_SCENE1A.bin", SCN, 40, 4, False),
            ("data/scnplay/scndat_SCENE1A.bin", SCN, 44, 16, False),
            ("data/scnplay/scndat_SCENE1B.bin", SCN1, 20, 4, False),
            ("data/scnplay/scndat_SCENE1B.bin", SCN1, 24, 16, False),
            ("data/scnplay/scndat_SCENE1B.bin", SCN1, 40, 2, False),
            ("data/scnplay/scndat_SCENE1B.bin", SCN1, 42, 2, True),
            ("data/scnplay/scndat_SCENE1B.bin", SCN1, 44, 8, False),
            ("data/scnplay/scndat_SCENE1B.bin", SCN1, 52, 4, True),
            ("data/scnplay/scndat_SCENE1B.bin", SCN1, 56, 4, False),
            ("data/scnplay/scndat_SCENE1B.bin", SCN1, 58, 2, True),
            ("data/scnplay/scndat_SCENE1B.bin", SCN1, 58, 4, False),
            # a font file: glyph records from its first byte
            ("data/font/fnt_asc_24x24.bin", bytes(1184), 12, 4, True),
            ("data/font/fnt_asc_24x24.bin", bytes(1184), 36, 16, True),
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


def stage_image():
    """A stage image of one collision group: a start, a fall-out height, a
    curve of two keys (translation y), two triangles of which the quadtree's
    one leaf lists the second only."""
    table = bytearray(216)
    group = bytearray(1180)
    anim = bytearray(48)
    keys = struct.pack("<Iffff", 1, 0, 0, 0, 0) + struct.pack("<Iffff", 1, 2, 5, 0, 0)
    tris = bytes(64) + struct.pack("<3f3f", 1, 2, 3, 0, 1, 0) + bytes(40)
    tree = struct.pack("<HHHHffH", ord("Q"), 2, 1, 0xFFFF, 0, 0, 0xFFFF)
    start = struct.pack("<3f3hH", 0, 1, 0, 0, 0, 0, 0)
    fallout = struct.pack("<f", -20)
    at_group = 216
    at_anim = at_group + 1180
    at_keys = at_anim + 48
    at_tris = at_keys + len(keys)
    at_tree = at_tris + len(tris)
    at_start = at_tree + len(tree) + 2
    at_fallout = at_start + 20
    struct.pack_into("<III", table, 8, 1, at_group, at_start)
    struct.pack_into("<I", table, 20, at_fallout)
    struct.pack_into("<I", group, 20, at_anim)
    struct.pack_into("<II", group, 36, at_tris, at_tree)
    struct.pack_into("<II", anim, 32, 2, at_keys)  # translation y
    image = bytes(table + group + anim + keys + tris + tree + bytes(2) + start + fallout)
    return image, {"keys": at_keys, "tris": at_tris, "start": at_start, "fallout": at_fallout}


def scene_file():
    """A cut scene's data file: one scene, one object (kind 3), one node
    with an alpha key (one value) and two position x keys (a smooth key of
    three values, a linear one of two)."""
    data = bytearray(112)
    struct.pack_into("<IIHHII", data, 0, 24, 0, 1, 60, 0, 0)
    struct.pack_into("<HHIIHH", data, 24, 3, 0, 40, 0, 0, 0)
    struct.pack_into("<IHHIIIII", data, 40, 0, 1, 0, 68, 72, 76, 82, 88)
    struct.pack_into("<HH", data, 68, 0, 0x200 | 0x100)
    struct.pack_into("<HH", data, 72, 1, 2)
    struct.pack_into("<HHH", data, 76, 0, 0, 30)
    data[82:85] = bytes([4, 3, 2])
    struct.pack_into("<6f", data, 88, 1, 0, 0, 5, 0, 9)
    return bytes(data)


class FloatKinds(unittest.TestCase):
    """The float kinds aim at the floats the game reads of a stage or scene
    file: only those words are picked, and a packed stage is unpacked,
    damaged and packed again."""

    def test_a_stage_s_floats_are_its_starts_keys_and_listed_triangles(self):
        image, at = stage_image()
        words = dict(dd.stage_float_words(image))
        tri1 = at["tris"] + 64
        for offset in ([at["start"], at["start"] + 8, at["fallout"], at["keys"] + 20 + 8,
                        at["keys"] + 4, at["keys"] + 16, tri1, tri1 + 12, tri1 + 20,
                        tri1 + 32, tri1 + 60]):
            self.assertIn(offset, words)
        self.assertIn("translation y key 1 value", words[at["keys"] + 20 + 8])
        self.assertIn("triangle 1 normal", words[tri1 + 16])
        # The first triangle is in no leaf's list: the collision never reads it.
        self.assertFalse(any(at["tris"] <= o < tri1 for o in words))

    def test_a_scene_s_floats_are_the_values_of_every_bound_channel(self):
        words = dd.scene_float_words(scene_file())
        self.assertEqual([o for o, _ in words], [88, 92, 96, 100, 104, 108])
        self.assertIn("kind 3", words[0][1])
        self.assertIn("alpha", words[0][1])
        self.assertTrue(all("position x" in w for _, w in words[1:]))

    def test_lz_unpacks_literals_and_matches_and_packs_again(self):
        # "abc", then a match of 6 bytes 3 back: window place 0xfee.
        self.assertEqual(dd.lz_unpack(struct.pack("<II", 14, 9) + b"\x07abc\xee\xf3"),
                         b"abcabcabc")
        image, _ = stage_image()
        self.assertEqual(dd.lz_unpack(dd.lz_pack_literals(image)), image)
        self.assertIsNone(dd.lz_unpack(struct.pack("<II", 14, 10) + b"\x07abc\xee\xf3"))

    def test_a_float_kind_writes_one_float_of_the_unpacked_stage(self):
        image, _ = stage_image()
        packed = dd.lz_pack_literals(image)
        f = dd.DiscFile("KOVIR/data/stage/stage.afs", len(packed), "STAGE907.lz", 0, 0)
        words = dict(dd.stage_float_words(image))
        for kind, value in (("float-nan", 0x7FC00000), ("float-huge", 0x7149F2CA)):
            body, what = dd.float_damage(f, packed, kind, random.Random(kind))
            damaged = dd.lz_unpack(body)
            changed = [i for i in range(0, len(image), 4) if image[i:i + 4] != damaged[i:i + 4]]
            self.assertEqual(len(changed), 1, what)
            self.assertIn(changed[0], words)
            self.assertEqual(struct.unpack_from("<I", damaged, changed[0])[0], value)
        other = dd.DiscFile("KOVIR/data/bmp/bmp.afs", 8, "bmp_com.tpl", 0, 0)
        self.assertIsNone(dd.float_damage(other, bytes(8), "float-inf", random.Random(1)))

    def test_a_member_that_grows_moves_to_the_pack_s_end(self):
        pack = bytearray(b"AFS\0" + struct.pack("<IIIII", 2, 2048, 16, 4096, 8))
        pack += bytes(2048 - len(pack)) + b"A" * 16 + bytes(2032) + b"B" * 8 + bytes(2040)
        first = dd.DiscFile("KOVIR/p.afs", 16, "a", 0, 2048)
        grown = dd.put_member(pack, first, b"C" * 40)
        self.assertEqual(struct.unpack_from("<II", grown, 8), (6144, 40))
        self.assertEqual(grown[6144:6184], b"C" * 40)
        self.assertEqual(len(grown) % 2048, 0)
        self.assertEqual(grown[4096:4104], b"B" * 8)
        shrunk = dd.put_member(pack, first, b"D" * 4)
        self.assertEqual(struct.unpack_from("<II", shrunk, 8), (2048, 4))
        self.assertEqual(shrunk[2048:2064], b"D" * 4 + bytes(12))

    def test_play_that_differs_from_the_road_s_is_said_where(self):
        road = ["kovir: tick 1 camera 0 mode 1 eye 0 1 2 look 0 0 0",
                "kovir: tick 579 info stage 907 flags 0x4 timer 1 limit 3600 bananas 0"]
        self.assertIsNone(dd.play_change(road, list(road)))
        fell = [road[0], "kovir: tick 406 info stage 907 flags 0x4 timer 1 limit 3600 bananas 0"]
        self.assertIn("tick 406", dd.play_change(road, fell))
        self.assertIn("1 lines", dd.play_change(road, road[:1]))
        self.assertEqual(dd.play_lines(b"kovir: warning: x\n" + road[0].encode() + b"\n"),
                         road[:1])


if __name__ == "__main__":
    unittest.main()
