#!/usr/bin/env python3
"""Checks the folder rule of the tree (docs/development.md, "Folders").

- No target compiles a source file of another folder: code two folders share
  is a static library of the folder that owns it. The one-file programs of
  bench/ and fuzz/ are declared by the folder whose code they exercise and
  compiled only there.
- The includes between folders of the shipped code (tests left out: they may
  use the simulator and each other's fixtures) form no cycle.

Usage: check-layering.py [SOURCE_DIR]; exit 1 with the findings on a fault.
"""
import collections
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
SKIPPED = {"build", ".git"}
# Folders whose single-file programs are declared by the folder they exercise.
DECLARED_ELSEWHERE = {"bench", "fuzz"}


def folder_of(relative: str) -> str:
    parts = relative.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0]


def tracked(pattern: str):
    for path in root.rglob(pattern):
        relative = path.relative_to(root).as_posix()
        if relative.split("/")[0] in SKIPPED or relative.startswith("build"):
            continue
        yield relative, path


faults = []

source_by_path = re.compile(r"\$\{CMAKE_SOURCE_DIR\}/([A-Za-z0-9_./-]+\.(?:cpp|c))\b")
for relative, path in tracked("CMakeLists.txt"):
    owner = folder_of(relative)
    for number, line in enumerate(path.read_text().splitlines(), 1):
        for source in source_by_path.findall(line):
            other = folder_of(source)
            if other != owner and other not in DECLARED_ELSEWHERE:
                faults.append(f"{relative}:{number}: compiles {source} of {other}/")

edges = collections.defaultdict(set)
include = re.compile(r'^\s*#\s*include\s+"([^"]+/[^"]+)"')
for pattern in ("*.cpp", "*.h", "*.c"):
    for relative, path in tracked(pattern):
        if "/tests/" in relative or "/testing/" in relative:
            continue
        if relative.split("/")[0] in DECLARED_ELSEWHERE:
            continue
        here = folder_of(relative)
        for line in path.read_text(errors="replace").splitlines():
            match = include.match(line)
            if match and (root / match.group(1)).exists():
                there = folder_of(match.group(1))
                if there != here:
                    edges[here].add(there)

state = {}
trail = []


def visit(node):
    state[node] = "open"
    trail.append(node)
    for nxt in sorted(edges[node]):
        if state.get(nxt) == "open":
            cycle = trail[trail.index(nxt):] + [nxt]
            faults.append("include cycle: " + " -> ".join(cycle))
        elif nxt not in state:
            visit(nxt)
    trail.pop()
    state[node] = "done"


for node in sorted(edges):
    if node not in state:
        visit(node)

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
