#!/usr/bin/env python3
"""Writes the large configuration files whose reload memory reload_peak and kez-cfg are
measured on: ordinary keys, very short keys, and one huge value. Usage: make_reload_files.py DIR"""
import os
import sys


def base36(n):
    digits = "0123456789abcdefghijklmnopqrstuvwxyz"
    s = ""
    while True:
        n, r = divmod(n, 36)
        s = digits[r] + s
        if n == 0:
            return s


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    head = "[Log]\ntracelevel=3\nfilter0=+Audio\n"
    with open(os.path.join(out, "keys57.ini"), "w") as f:
        f.write(head)
        f.writelines("padding%d = a value of some length for the padding key\n" % n for n in range(420000))
    with open(os.path.join(out, "keys9.ini"), "w") as f:
        f.write(head)
        f.writelines("k%s=v\n" % base36(n).rjust(5, "0") for n in range(2600000))
    with open(os.path.join(out, "line64.ini"), "w") as f:
        f.write(head.replace("filter0=+Audio\n", "") + "filter0=+" + "a" * (64 << 20) + "\n")


if __name__ == "__main__":
    main()
