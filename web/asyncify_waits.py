#!/usr/bin/env python3
# The functions that can be on the program's stack while the page waits:
# the list the web build hands to Asyncify (ASYNCIFY_ONLY), so only they
# carry its unwind and rewind code. Reads the text form (wasm-dis) of a
# build that kept its function names (--profiling-funcs) and prints one
# name a line into LIST.txt, as the wasm's name section spells them (demangled; Binaryen
# matches the list against those names).
#
# A function is on the list when it calls, directly or through a function
# pointer, one on the list or an awaited import (EM_ASYNC_JS: __asyncjs__*,
# or the names given after LIST.txt where the link minified import names).
# A call through a pointer may reach any function of the table with the
# call's signature: a window procedure is called that way by
# DispatchMessageW and SendMessageW, so they, the procedures that open a
# modal loop and everything between them and WinMain are found without
# naming them here. A function left off traps when the page sleeps in it.
#
#   python3 web/asyncify_waits.py BUILD.wat LIST.txt [AWAITED...]   (web/CMakeLists.txt runs it)
import re
import sys

kType = re.compile(r"^ \(type \$(\S+) \(func(.*)\)\)$")
kFunc = re.compile(r"^ \(func \$(\S+)(.*)$")
kImport = re.compile(r'^ \(import "[^"]*" "([^"]*)" \(func \$(\S+)(.*)\)\)$')
kCall = re.compile(r"\(call \$(\S+?)\)?$")
kIndirect = re.compile(r"\(call_indirect (?:\$\S+ )?\(type \$(\S+)\)")


def Signature(text):
    params = re.findall(r"\(param (?:\$\S+ )?([^)]*)\)", text)
    results = re.findall(r"\(result ([^)]*)\)", text)
    return (" ".join(params).split(), " ".join(results).split())


def Unescape(name):
    return re.sub(r"\\([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


def IsC(name):
    return "\\28" not in name


# The C libraries (FreeType, libc) call through a pointer only functions of
# their own (their modules, their allocator, a comparator): never a window
# procedure. So a C function's call through a pointer reaches C functions only.
def Targets(candidates, caller):
    return {f for f in candidates if IsC(f)} if IsC(caller) else candidates


def main(path, out, named):
    types = {}  # type name -> signature
    sigs = {}  # function -> signature
    calls = {}  # function -> functions it calls directly
    indirect = {}  # function -> types it calls through the table
    table = []
    awaited = set()
    current = None
    for line in open(path, encoding="utf-8"):
        m = kType.match(line)
        if m:
            types[m.group(1)] = Signature(m.group(2))
            continue
        m = kImport.match(line)
        if m:
            if m.group(1).startswith("__asyncjs__") or m.group(2) in named:
                awaited.add(m.group(2))
            continue
        if line.startswith(" (elem "):
            table += re.findall(r"\$([^\s)]+)", line.split(")", 1)[1])
            continue
        m = kFunc.match(line)
        if m:
            current = m.group(1)
            sigs[current] = Signature(m.group(2))
            calls[current] = set()
            indirect[current] = set()
            continue
        if current is None:
            continue
        for c in re.findall(r"\(call \$([^\s)]+)", line):
            calls[current].add(c)
        for t in kIndirect.findall(line):
            indirect[current].add(t)
    assert awaited >= named, "an awaited import is missing: not the web build?"
    by_type = {}
    for f in set(table):
        by_type.setdefault(tuple(map(tuple, sigs[f])), set()).add(f)
    waits = set(awaited)
    changed = True
    while changed:
        changed = False
        for f in calls:
            if f in waits:
                continue
            reach = calls[f] & waits
            if not reach:
                for t in indirect[f]:
                    if Targets(by_type.get(tuple(map(tuple, types[t])), set()), f) & waits:
                        reach = True
                        break
            if reach:
                waits.add(f)
                changed = True
    with open(out, "w", encoding="utf-8") as o:
        for f in sorted(waits - awaited):
            o.write(Unescape(f) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], set(sys.argv[3:]))
