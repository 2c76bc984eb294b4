#!/usr/bin/env python3
"""Fails when files of one layer of engine/src call each other, or their headers include each
other, in a circle, and prints each circle with the calls or includes that close it.

A file is a .cpp with its header. File A calls file B when A names a function that B defines
(a function defined inline in a header belongs to that header's file).

  check_circles.py SRC          check the layers of SRC
  check_circles.py --self-test  check that a small tree with one circle of each kind fails
"""
import os
import re
import sys

KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "defined", "static_assert",
            "alignas", "alignof", "decltype", "operator", "catch", "noexcept", "static_cast",
            "reinterpret_cast", "const_cast", "assert"}
NAME_CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
# A definition: the name, its parameters, then the body (a constructor's initialisers aside).
DEFINITION = re.compile(r"\b([A-Za-z_]\w*)\s*\(([^;{}()]|\([^;{}()]*\))*\)\s*(const\s*)?(noexcept\s*)?\{")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z]+)/([A-Za-z0-9_]+)\.h"', re.M)


def strip(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"'(\\.|[^'\\\n])*'", "0", text)
    return re.sub(r'"(\\.|[^"\\\n])*"', '""', text)


def strongly_connected(nodes, edges):
    """The circles of a graph: its strongly connected parts of more than one node."""
    index, low, stack, on, out, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, {})):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                out.append(sorted(part))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return out


def report(layer, what, parts, edges):
    lines = []
    for part in parts:
        lines.append(f"{layer}/: {', '.join(part)} {what} each other in a circle:")
        for a in part:
            for b in sorted(edges[a]):
                if b in part:
                    lines.append(f"  {a} -> {b}: {', '.join(sorted(edges[a][b])[:4])}")
    return lines


def check_layer(layer, folder):
    names = sorted(f for f in os.listdir(folder) if f.endswith((".cpp", ".h")))
    raw = {f: open(os.path.join(folder, f), encoding="utf-8", errors="replace").read() for f in names}
    text = {f: strip(raw[f]) for f in names}
    stem = lambda f: f.rsplit(".", 1)[0]
    nodes = {stem(f) for f in names}
    # Only what a header names can be called from another file.
    in_headers = {m.group(1) for f in names if f.endswith(".h") for m in NAME_CALL.finditer(text[f])}
    owner = {}  # function name -> the files defining it
    for f in names:
        for m in DEFINITION.finditer(text[f]):
            if m.group(1) not in KEYWORDS and m.group(1) in in_headers:
                owner.setdefault(m.group(1), set()).add(stem(f))
    calls = {}
    for f in names:
        a = stem(f)
        for m in NAME_CALL.finditer(text[f]):
            for b in owner.get(m.group(1), ()):
                # A name defined in more than one file is file-local in each: no call.
                if b != a and len(owner[m.group(1)]) == 1:
                    calls.setdefault(a, {}).setdefault(b, set()).add(m.group(1))
    includes = {}
    for f in names:
        if not f.endswith(".h"):
            continue
        for m in INCLUDE.finditer(re.sub(r"/\*.*?\*/", " ", raw[f], flags=re.S)):
            if m.group(1) == layer and m.group(2) != stem(f):
                includes.setdefault(stem(f), {}).setdefault(m.group(2), set()).add(f"{m.group(2)}.h")
    return (report(layer, "call", strongly_connected(nodes, calls), calls) +
            report(layer, "headers include", strongly_connected(nodes, includes), includes))


def self_test():
    """A layer whose files call each other and whose headers include each other, and a file
    that only calls into them: both circles are named, with the calls and includes, and no more."""
    import tempfile
    files = {
        "a.h": '#pragma once\n#include "game/b.h"\nint ka(int x);\n',
        "a.cpp": '#include "game/a.h"\nint ka(int x) { return x ? kb(x - 1) : 0; }\n',
        "b.h": '#pragma once\n#include "game/a.h"\nint kb(int x);\n',
        "b.cpp": '#include "game/b.h"\nint kb(int x) { return ka(x); } // kc(1) in a comment\n',
        "c.h": '#pragma once\nint kc(int x);\n',
        "c.cpp": '#include "game/a.h"\n#include "game/c.h"\nint kc(int x) { return ka(x); }\n',
    }
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "game"))
        for name, text in files.items():
            with open(os.path.join(root, "game", name), "w", encoding="utf-8") as f:
                f.write(text)
        found = check_layer("game", os.path.join(root, "game"))
    wanted = ["game/: a, b call each other in a circle:", "  a -> b: kb", "  b -> a: ka",
              "game/: a, b headers include each other in a circle:", "  a -> b: b.h", "  b -> a: a.h"]
    if found != wanted:
        print("check_circles.py --self-test: expected\n" + "\n".join(wanted) + "\ngot\n" + "\n".join(found))
        return 1
    print("check_circles.py --self-test: both circles found")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    src = sys.argv[1]
    bad = []
    for layer in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, layer)):
            bad += check_layer(layer, os.path.join(src, layer))
    if bad:
        print("circles inside a layer:\n" + "\n".join(bad))
        return 1
    print("circles: no file of a layer calls or includes back into itself")
    return 0


if __name__ == "__main__":
    sys.exit(main())
