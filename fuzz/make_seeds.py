#!/usr/bin/env python3
"""Writes the fuzz targets' starting corpora into fuzz/seeds/<target>/.

Every seed is a small file of our own making: pictures drawn by GraphicsMagick
(gm), WMF files drawn by the fuzz_wmf target itself (FUZZ_WMF_SEEDS), and the
text and byte formats laid out here. Inputs that once failed are kept beside
them as regress-*.bin and are never rewritten by this script, nor is
wmf/libreoffice-drawing.wmf: a drawing of rectangles, an ellipse, polygons and
text that LibreOffice Draw wrote as WMF, its escape records (an embedded
enhanced metafile, 15 KB) dropped and the header's sizes set to match.

    python3 fuzz/make_seeds.py [BUILD_FUZZ_DIR]
"""
import os
import pathlib
import struct
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent / "seeds"


def put(target, name, data):
    folder = ROOT / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    (folder / name).write_bytes(data)


def pictures():
    # A gradient with a few shapes: enough structure for every codec's
    # palette, run-length and scan paths, still a few KB.
    with tempfile.TemporaryDirectory() as tmp:
        base = pathlib.Path(tmp) / "base.png"
        subprocess.run(["gm", "convert", "-size", "24x16", "gradient:#ff0000-#0000ff",
                        "-fill", "#00ff00", "-draw", "rectangle 3,3 9,9",
                        "-fill", "#ffffff", "-draw", "circle 17,8 20,8", str(base)], check=True)
        jobs = [
            ("bmp", "rgb24.bmp", ["-type", "TrueColor"], "BMP3"),
            ("bmp", "palette8.bmp", ["-colors", "16", "-type", "Palette"], "BMP3"),
            ("bmp", "mono.bmp", ["-monochrome"], "BMP3"),
            ("bmp", "v4-alpha.bmp", ["-type", "TrueColorMatte"], "BMP"),
            ("gif", "palette.gif", ["-colors", "32"], "GIF"),
            ("gif", "transparent.gif", ["-colors", "8", "-transparent", "#ffffff"], "GIF"),
            ("png", "rgb.png", ["-type", "TrueColor"], "PNG24"),
            ("png", "palette.png", ["-colors", "16"], "PNG8"),
            ("png", "grey-interlaced.png", ["-colorspace", "GRAY", "-interlace", "Line"], "PNG"),
            ("png", "alpha.png", ["-type", "TrueColorMatte"], "PNG32"),
            ("jpeg", "baseline.jpg", ["-quality", "75", "-sampling-factor", "2x2"], "JPEG"),
            ("jpeg", "progressive.jpg", ["-quality", "60", "-interlace", "Line"], "JPEG"),
            ("jpeg", "grey.jpg", ["-colorspace", "GRAY"], "JPEG"),
        ]
        for target, name, options, fmt in jobs:
            out = pathlib.Path(tmp) / name
            subprocess.run(["gm", "convert", str(base), *options, f"{fmt}:{out}"], check=True)
            data = out.read_bytes()
            if target == "jpeg":
                # The first byte picks the decode scale: one seed per scale.
                for scale in range(4):
                    put(target, f"scale{scale}-{name}", bytes([scale]) + data)
            else:
                put(target, name, data)


def wmf(build):
    program = pathlib.Path(build) / "bin" / "fuzz_wmf"
    if not program.exists():
        print(f"no {program}: WMF seeds left as they are", file=sys.stderr)
        return
    folder = ROOT / "wmf"
    folder.mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, FUZZ_WMF_SEEDS=str(folder))
    subprocess.run([str(program), "-runs=0", str(folder)], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


HIVE_HEAD = "Windows Registry Editor Version 5.00\r\n\r\n"


def hives():
    put("hive", "values.reg", HIVE_HEAD +
        "[HKEY_CURRENT_USER\\Software\\Orvane Lanterra\\Pictavo]\r\n"
        "@=\"default\"\r\n\"Name\"=\"Hall \\\"A\\\" \\\\ 2\"\r\n\"Count\"=dword:0000000a\r\n"
        "\"Blob\"=hex:01,02,ff,\\\r\n  10,20\r\n\"Multi\"=hex(7):41,00,00,00,00,00\r\n"
        "\"Empty\"=hex:\r\n\r\n[HKEY_CURRENT_USER\\Software\\X\\Y]\r\n\"Q\"=hex(2):25,00\r\n")
    put("hive", "deletions.reg", HIVE_HEAD +
        "[-HKEY_CURRENT_USER\\Software\\Old]\r\n[HKEY_CURRENT_USER\\Software\\Keep]\r\n"
        "\"gone\"=-\r\n; a comment\r\n")
    put("hive", "regedit4-lf.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:1\n")


def device(number, **values):
    lines = [f"[HKEY_CURRENT_USER\\Software\\Orvane Lanterra\\DevSetting\\{number}]"]
    for name, value in values.items():
        lines.append(f'"{name}"=' + (f"dword:{value:08x}" if isinstance(value, int)
                                     else f'"{value}"'))
    return "\r\n".join(lines) + "\r\n\r\n"


def devices():
    text = HIVE_HEAD + "[HKEY_CURRENT_USER\\Software\\Orvane Lanterra\\DevSetting]\r\n" \
        "\"SettingCount\"=dword:00000003\r\n\r\n"
    text += device(0, SettingName="Hall", SelectDevice=1, LanType=0, LanAddress="192.168.0.10",
                   LanPortNo=7142, AutoSearch=0, Current=1)
    text += device(1, SettingName="Desk", SelectDevice=0, CommPort=2, HistCommPort=2,
                   HistSpeed=9600)
    text += device(2, SettingName="Office", SelectDevice=1, LanType=1, HostName="proj.example")
    put("devset", "three-devices.reg", bytes([2]) + text.encode())
    put("devset", "long-name.reg", bytes([0]) + (HIVE_HEAD + device(
        0, SettingName="N" * 300, LanAddress="1" * 40, HostName="h" * 300)).encode())


def settings():
    put("settings", "pictavo3.ini",
        "[Pictavo 3.0]\r\nViewThumbnailBase=9\r\nSaveImageFormat=5\r\nAutoTimer=30\r\n"
        "PowerPointDirectory=C:\\home\\me\\slides\\\r\nIndexDrive=E:\r\n"
        "PowerPointPutDirectory=C:\\home\\me\\out\\\r\nAutoMode=1\r\nTableMultiFileMake=1\r\n"
        "AspectMode=1\r\n")
    put("settings", "odd-values.ini",
        "[Pictavo 3.0]\nViewThumbnailBase=1x5\nAutoTimer=--8\nAspectMode=x\nSaveImageFormat=12\n")
    put("tuning", "Glimmora2.ini",
        "[Communication Settings]\r\nBlockSize=4096\r\nSerialReSendCount=3\r\n"
        "SerialAckTimeout=3000\r\nLanReSendCount=2\r\nLanAckTimeout=5000\r\n"
        "USBReSendCount=3\r\nUSBAckTimeout=2000\r\n")
    put("tuning", "sections.ini",
        "; other program\n[Other]\nBlockSize=1\n[ communication settings ]\n"
        "BlockSize = 0x200\nLanAckTimeout=-1\nUSBAckTimeout=99999999999\n")


INDEX_HEAD = "#RODUDIREZIZA_VOZIVA 2.0J INDEX FILE\r\n"


def indexes():
    put("indexfile", "demo.idx", INDEX_HEAD + "#@\\demo\\multi\\multi.jpg\r\n" + "".join(
        f"e:\\demo\\demo{n:04d}.jpg,\\demo\\table\\table1.jpg,{n - 1},,,,,,,,-1\r\n"
        for n in range(1, 4)))
    put("indexfile", "escapes.idx", INDEX_HEAD +
        "e:\\..\\..\\outside\\victim.jpg,,,,,,,,,,-1\r\ne:/../x.jpg,,,,,,,,,,-1\r\n"
        "\\..\\f\\demo\\other.jpg,,,,,,,,,,-1\r\nc:\\a.jpg,b.jpg,,,,,,,,,,d.jpg\rlast")


def catalogue():
    put("format", "arguments.bin", b"\x01Export %0 to %1\\n100%%\0Viewer\0E:\0")
    put("format", "marker.bin", b"\x00Name [@] here\0ABCDEFGH\0")
    put("format", "ids.bin", b"\x01%9 %0\\\\\0" + struct.pack("<ii", 3800, 0) + b"\0" +
        b"\0".join(str(n).encode() for n in range(1, 10)))


def checksum(data):
    return sum(data) & 0xFF


def frame(code0, code1, data=b"", header=0x01, nibble=0):
    head = bytes([code0, code1, header, (nibble << 4) | (len(data) >> 8), len(data) & 0xFF])
    body = head + data
    return body + bytes([checksum(body)])


def frames():
    replies = frame(0x22, 0x00) + frame(0x23, 0x8A, bytes(range(40))) + frame(0xA2, 0x00, b"\x02\x03")
    # first byte: chunk size and direction bits
    put("frames", "replies.bin", bytes([0x05]) + b"\x00garbage" + replies)
    put("frames", "replies-raw.bin", bytes([0x40 | 0x10]) + replies + frame(0x23, 0x8A)[:4])
    put("frames", "commands.bin", bytes([0x80 | 0x07]) + frame(0x02, 0x00) +
        frame(0x01, 0xA3, bytes(300)) + frame(0x03, 0x10, b"\x00\x01\x02"))
    big = frame(0x21, 0xA3, bytes(n & 0xFF for n in range(4095)))
    put("frames", "largest.bin", bytes([0x3F]) + big)
    # fuzz_replies: first byte is the table row + 1 (0: a raw frame), then the reply
    put("replies", "power-on-ok.bin", bytes([1]) + frame(0x22, 0x00, b"\x00"))
    put("replies", "information.bin", bytes([14]) + frame(0x23, 0x8A, bytes(range(98))))
    put("replies", "error.bin", bytes([3]) + frame(0xA2, 0x03, b"\x01\x02"))
    put("replies", "other-reply.bin", bytes([11]) + frame(0x20, 0x81, b"\x00" * 16))
    put("replies", "raw.bin", bytes([0]) + frame(0x23, 0x8A, b"\x10\x20"))


def pjlink_lines():
    # A PJLink stream as a projector or a host on the subnet sends it.
    put("pjlink_lines", "greeting-reply.txt", b"PJLINK 0\r%1POWR=1\r")
    put("pjlink_lines", "password-lamp.txt", b"PJLINK 1 498e4a67\r%1LAMP=1000 1 200 0\r")
    put("pjlink_lines", "search-answer.txt", b"%2ACKN=02:00:00:00:00:01\r")
    put("pjlink_lines", "notices.txt", b"%2POWR=0\r%2LKUP=02:00:00:00:00:01\r%2ERST=000200\r")
    put("pjlink_lines", "errors-crlf.txt", b"%1INPT=ERR2\r\n%1AVMT=OK\r\nPJLINK ERRA\r")
    put("pjlink_lines", "utf8-unended.txt", "%1NAME=Hall \u65e5\r%2POWR=1".encode("utf-8"))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-fuzz"
    pictures()
    wmf(build)
    hives()
    devices()
    settings()
    indexes()
    catalogue()
    frames()
    pjlink_lines()


if __name__ == "__main__":
    main()
