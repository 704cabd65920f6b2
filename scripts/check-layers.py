#!/usr/bin/env python3
"""Checks that #include lines go down the layers only and close no cycle.

Layers, lowest first: platform; model; tags; ops; app; frontends/common; the
front ends (script, qt, win32), which do not include each other. The platform
back ends (platform/posix, platform/win32) are reached only from platform/ and
the front ends. A cycle is a loop between modules (a .h and its .cpp are one
module) of the core and frontends/common; inside one toolkit's front end the
window and its helpers may call each other. Usage: check-layers.py [ROOT];
exit 1 and one line per fault.
"""
import os
import re
import sys

LAYERS = [
    ("platform/", 0), ("model/", 1), ("tags/", 2), ("ops/", 3), ("app/", 4),
    ("frontends/common/", 5), ("frontends/script/", 6), ("frontends/sort/", 6), ("frontends/qt/", 6),
    ("frontends/win32/", 6),
]
BACK_ENDS = ("platform/posix/", "platform/win32/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
PORT_CALL = re.compile(r"\bfileServices\b")
# The app files that still ask the file port a question of their own.
PORT_EXCEPTIONS = {
    "app/order_files.cpp": "whether the order file chosen in the picker exists, before asking to replace it",
    "app/workers/load_worker.cpp": "the loaded path's questions: exists, drive root, system drive, listing order",
    "app/workers/playlist_worker.cpp": "whether the playlist exists before asking to replace it; the separator of its name",
    "app/workers/recovery.cpp": "whether a journal's saved folder is still there, to name the right folder",
    "app/workers/system_folders.cpp": "the reason a system folder's deletion failed, for its row",
}


def layer_of(path):
    for prefix, rank in LAYERS:
        if path.startswith(prefix):
            return prefix, rank
    return None, None


def sources(root):
    for top in ("platform", "model", "tags", "ops", "app", "frontends"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    full = os.path.join(folder, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/")


def module(path):
    return os.path.splitext(path)[0]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = []
    edges = {}
    for path in sources(root):
        prefix, rank = layer_of(path)
        with open(os.path.join(root, path), encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                found = INCLUDE.match(line)
                if not found:
                    continue
                target = found.group(1)
                target_prefix, target_rank = layer_of(target)
                if target_prefix is None:
                    continue
                where = f"{path}:{number}: includes {target}"
                if target_rank > rank:
                    faults.append(f"{where}, a layer above")
                elif target_rank == rank and target_prefix != prefix and rank == 6:
                    faults.append(f"{where}, another front end")
                if target.startswith(BACK_ENDS) and not path.startswith(("platform/", "frontends/")):
                    faults.append(f"{where}, a platform back end")
                if module(target) != module(path) and rank < 6:
                    edges.setdefault(module(path), set()).add(module(target))
    faults.extend(port_calls(root))
    faults.extend(cycles(edges))
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} fault(s)")
        return 1
    print(f"check-layers: {len(list(sources(root)))} files, includes go down the layers, no cycle, the file port reached through ops")
    return 0


def port_calls(root):
    """One line per call of the file port above ops outside ops' own calls."""
    found = []
    for path in sources(root):
        if layer_of(path)[1] is None or layer_of(path)[1] < 4:
            continue
        with open(os.path.join(root, path), encoding="utf-8") as text:
            calls = [number for number, line in enumerate(text, 1)
                     if PORT_CALL.search(line.split("//", 1)[0])]
        if calls and path not in PORT_EXCEPTIONS:
            found.append(f"{path}:{calls[0]}: calls the file port, which app and the front ends reach through ops")
        elif not calls and path in PORT_EXCEPTIONS:
            found.append(f"{path}: listed among the file port's exceptions but calls it no more")
    return found


def cycles(edges):
    """One line per cycle found by a depth-first walk of the module graph."""
    found = []
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for target in sorted(edges.get(node, ())):
            if state.get(target) == 1:
                loop = stack[stack.index(target):] + [target]
                found.append("cycle: " + " -> ".join(loop))
            elif state.get(target) is None:
                visit(target)
        stack.pop()
        state[node] = 2

    for node in sorted(edges):
        if state.get(node) is None:
            visit(node)
    return found


if __name__ == "__main__":
    sys.exit(main())
