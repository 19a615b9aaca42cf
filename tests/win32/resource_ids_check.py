#!/usr/bin/env python3
"""Checks the numbers of resources/resource_ids.h against the bands its headings state: each
group of #define lines follows a comment whose first line ends in a band "(LOW-HIGH).", every
number of the group lies in that band, and no two bands overlap.
Usage: resource_ids_check.py resource_ids.h"""
import re
import sys


def check(text):
    problems, bands, band = [], [], None
    for number, line in enumerate(text.splitlines(), 1):
        heading = re.match(r'// .*\((\d+)-(\d+)\)[.,]', line)
        define = re.match(r'#define (\w+) (\d+)$', line)
        if heading:
            band = (int(heading[1]), int(heading[2]), line)
            bands.append(band)
        elif define:
            value = int(define[2])
            if band is None:
                problems.append('line %d: %s comes before any band' % (number, define[1]))
            elif not band[0] <= value <= band[1]:
                problems.append('line %d: %s is %d, outside %d-%d of "%s"' %
                                (number, define[1], value, band[0], band[1], band[2]))
        elif not line.strip():
            band = None  # a blank line ends the group
    bands.sort()
    for (_, high, first), (low, _, second) in zip(bands, bands[1:]):
        if low <= high:
            problems.append('the bands of "%s" and "%s" overlap' % (first, second))
    if not bands:
        problems.append('no band stated')
    return problems


def main():
    with open(sys.argv[1], encoding='utf-8') as f:
        problems = check(f.read())
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
