#!/usr/bin/env python3
"""Writes the seed corpus of receive_fuzz into fuzz/corpus/: one script per record chain, each a
whole or partial transfer with the printer's right answers, so that the fuzzer starts from every
read, write, report walk, give-up, cancel and barrier instead of finding them by chance.

Script format (see receive_fuzz.cpp): a setup byte (bit 0 regional settings, bit 1 write buttons
open), then steps: 0 raw piece (length % 64, bytes), 2 frame (code, length, payload), 3 frame
under the last request's code (length, payload), 4 time passes (n * 40 ms), 5 click (button
index), 6 "Prekini"."""
import os

BUTTONS = ["BtnCom", "BtnServiceMode", "BtnClose", "btnCompanyRead", "btnCompanyWrite",
           "BtnLogoOpen", "BtnLogoRead", "BtnLogoWrite", "BtnReadDateTime", "BtnWriteDateTime",
           "btnTGRead", "btnTGWrite", "BtnACor", "btnAFSave", "btnAFLoad", "BitStampa",
           "btnARead", "BtnAWrite", "btnORead", "btnOWrite", "BtnBlockGet", "BtnBFSave",
           "BtnTicketGet", "BtnTFSave", "BtnReadOp", "BtnClearOp", "BtnGetCurent", "BtnOtkaz"]


def click(name):
    return bytes([5, BUTTONS.index(name)])


def reply(payload):
    return bytes([3, len(payload)]) + bytes(payload)


def frame(code, payload):
    return bytes([2, code, len(payload)]) + bytes(payload)


def raw(data):
    out = b""
    for i in range(0, len(data), 63):
        piece = data[i:i + 63]
        out += bytes([0, len(piece)]) + piece
    return out


def wait(seconds):
    out = b""
    steps = int(seconds * 1000 / 40)
    while steps > 0:
        n = min(steps, 255)
        out += bytes([4, n])
        steps -= n
    return out


def article(n):
    return [n & 0xFF, n >> 8] + list(b"Karta".ljust(32, b"\0")) + [0, 4, 0x10, 0x27, 0, 0]


def sales(n):
    return [n & 0xFF, n >> 8, 3, 0, 0, 0, 0, 44, 1, 0, 0]


def line(n):
    return [n] + list(b"Tarvik d.o.o.".ljust(33, b"\0")) + [1, 0, 0, 0, 0]


def conductor(n):
    return [n] + list(b"Marko".ljust(33, b"\0")) + [0x12, 0x34, 0xFF, 0xFF, 0]


def chunk_reply(n):
    return raw(bytes([0x5F, 0xE0 + n, 0xFF]) + bytes([0xA5] * 256) + bytes([0x0D]))


CLOCK = [0x30, 0x45, 0x18, 0x01, 0x21, 0x12, 0x26, 21, 12, 26, 17, 42]
TAX = [0, 0] + [0xFF, 0xFF] * 8 + [0] * 9 + [1, 1, 26, 0, 0, 0, 1] + list(b"PDV 2026\0\0\0") + [0]
REPORT = [5, 0, 30, 21, 20, 12, 26, 0, 3, 0, 0x40, 0xBC, 0, 0, 50, 1, 0, 0, 0]
STATE = [251, 0, 24, 0, 0x40, 0xBC, 0, 0, 24, 0] + [0, 21, 20, 12, 26, 0] + [0, 21, 20, 12, 26]
TOTALS = [9, 24, 0, 0, 0x10, 0, 0, 0]


def barrier(n=3000):
    return frame(0x80, article(n))


SEEDS = {
    "article-read": click("btnARead") + b"".join(
        reply(article(n)) + reply(sales(n)) for n in range(1, 4)),
    "article-write": click("BtnAWrite") + b"".join(
        frame(0x85, [0, n]) for n in (2, 3, 3, 4)) + frame(0x85, [0x0B, 0xB9]),
    "article-read-cancel-barrier": click("btnARead") + reply(article(1)) + bytes([6]) +
        reply(sales(1)) + click("btnARead") + reply(article(1)) + barrier() +
        reply(article(1)) + reply(sales(1)),
    "company-read": click("btnCompanyRead") + b"".join(reply(line(n)) for n in range(1, 21)),
    "company-write": click("btnCompanyWrite") + b"".join(reply([n]) for n in range(1, 21)) +
        b"".join(frame(0x30, line(n)) for n in range(1, 21)),
    "logo-read": click("BtnLogoRead") + b"".join(chunk_reply(n) for n in range(16)) +
        frame(0x55, [0xCC]),
    "logo-write": click("BtnLogoWrite") + b"".join(frame(0xD0 + n, []) for n in range(1, 16)) +
        frame(0x50, []) + frame(0x50, [0xCC]) + b"".join(chunk_reply(n) for n in range(16)) +
        frame(0x55, [0xCC]),
    "clock-write": click("BtnReadDateTime") + reply(CLOCK) + click("BtnWriteDateTime") +
        reply([]) + frame(0x60, CLOCK),
    "tax-write": click("btnTGRead") + reply(TAX) + click("btnTGWrite") + reply([]) +
        frame(0x70, TAX),
    "conductor-write": click("btnORead") + b"".join(reply(conductor(n)) for n in range(1, 10)) +
        click("btnOWrite") + b"".join(reply([n]) for n in range(1, 10)),
    "report-walk": click("BtnBlockGet") + reply(REPORT) + click("BtnTicketGet") +
        reply(REPORT + [0, 0]),
    "state-and-totals": click("BtnGetCurent") + reply(STATE) + frame(0x91, TOTALS) +
        frame(0x96, [1]),
    "give-up-then-barrier": click("btnTGRead") + wait(21) + frame(0x70, TAX) +
        click("btnTGRead") + frame(0x70, TAX) + barrier() + frame(0x70, TAX),
    "resend-then-same-code": click("BtnReadDateTime") + wait(6) + reply(CLOCK) + reply(CLOCK) +
        click("BtnReadDateTime") + barrier() + reply(CLOCK),
    "refusal-and-reopen": click("btnCompanyRead") + frame(0xF5, [0x54, 0x41]) + click("BtnCom") +
        click("BtnCom") + click("BtnServiceMode") + frame(0x00, [0x54, 0x41]) +
        click("btnCompanyRead") + reply(line(1)) + barrier() + reply(line(1)),
}


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(here, exist_ok=True)
    for name, steps in SEEDS.items():
        with open(os.path.join(here, name), "wb") as out:
            out.write(bytes([2]) + steps)


if __name__ == "__main__":
    main()
