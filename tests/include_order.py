#!/usr/bin/env python3
"""Checks that every include of the program's sources points down the layout.

    include_order.py ROOT         checks the tree at ROOT
    include_order.py --self-test  shows that each rule catches what it is for

The folders of the editor, highest first: app, editor, bmp, palette, pc,
host. A file may include headers of its own folder and of folders below it,
never above. core (the pure shared library) includes only core, and every
folder may include it. Two bottom libraries include only themselves and
core: image (the picture codecs), which host, below everything else of the
program, may include too, and files (files written whole or not at all),
which every folder of the editor may include. The batch converter's folders
stand aside: convert may include quake, image, files and core, never host;
quake (the game's own files) image and core. Only the SDL display includes SDL. Within a folder no two
files use each other, even through others, and every quoted include names a
file that exists. Prints each breach and exits 1 when there is one.
"""
import os
import re
import sys
import tempfile

ORDER = ["app", "editor", "bmp", "palette", "pc", "host"]
# The pure shared library: it includes only itself, and every folder may include it.
CORE = "core"
CONVERTER = {"convert": {"convert", "quake", "image", "files"}, "quake": {"quake", "image"}}
# Folders that include nothing but themselves and the core, and the folders of the layout that may include them.
BOTTOM = {"image": {"host"}, "files": set(ORDER)}
SDL_FILE = "host/display_sdl.cpp"
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def includes_of(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1) == '"', match.group(2)


def module_of(name):
    """The folder and the file stem: x.h and x.cpp are one module."""
    folder, _, file = name.partition("/")
    return folder, os.path.splitext(file)[0]


def find_cycle(edges):
    """A list of modules that use each other in a ring, or None."""
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for target in sorted(edges.get(node, ())):
            if state.get(target) == "open":
                return trail[trail.index(target):] + [target]
            if target not in state:
                found = visit(target, trail + [target])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def check(root):
    breaches = []
    edges = {}
    folders = ORDER + list(CONVERTER) + list(BOTTOM) + [CORE]
    for folder in folders:
        directory = os.path.join(root, folder)
        if not os.path.isdir(directory):
            continue
        for file in sorted(os.listdir(directory)):
            if not file.endswith((".h", ".cpp")):
                continue
            name = folder + "/" + file
            for number, quoted, target in includes_of(os.path.join(root, name)):
                where = "%s:%d: %s" % (name, number, target)
                if not quoted:
                    if target.startswith("SDL") and name != SDL_FILE:
                        breaches.append(where + " (SDL belongs to %s alone)" % SDL_FILE)
                    continue
                if not os.path.isfile(os.path.join(root, target)):
                    breaches.append(where + " (no such file)")
                    continue
                target_folder = target.partition("/")[0]
                if folder == CORE:
                    if target_folder != CORE:
                        breaches.append(where + " (core/ includes only core/)")
                elif target_folder == CORE:
                    pass
                elif folder in BOTTOM:
                    if target_folder != folder:
                        breaches.append(where + " (%s includes nothing but itself and core/)" % folder)
                elif target_folder in BOTTOM and folder in ORDER:
                    if folder not in BOTTOM[target_folder]:
                        breaches.append(where + " (%s may be included only by %s)"
                                        % (target_folder, ", ".join(sorted(BOTTOM[target_folder]))))
                elif folder in CONVERTER:
                    if target_folder not in CONVERTER[folder]:
                        breaches.append(where + " (%s may include %s and core/ only)"
                                        % (folder, ", ".join(sorted(CONVERTER[folder]))))
                elif target_folder not in ORDER:
                    breaches.append(where + " (outside the layout)")
                elif ORDER.index(target_folder) < ORDER.index(folder):
                    breaches.append(where + " (points up: %s is above %s)" % (target_folder, folder))
                if target_folder == folder and module_of(target) != module_of(name):
                    edges.setdefault(module_of(name), set()).add(module_of(target))
    cycle = find_cycle(edges)
    if cycle:
        breaches.append("files use each other: " + " -> ".join("%s/%s" % module for module in cycle))
    return breaches


def self_test():
    """Each rule, shown to fail on a tree that breaks it and to pass a sound one."""
    sound = {
        "app/main.cpp": '#include "editor/editor.h"\n#include "host/key.h"\n',
        "editor/editor.h": "",
        "editor/editor.cpp": '#include "editor/editor.h"\n#include "editor/screen.h"\n#include "core/match.h"\n',
        "editor/screen.h": "",
        "palette/engine.h": '#include "core/match.h"\n',
        "core/match.h": "#include <span>\n",
        "core/match.cpp": '#include "core/match.h"\n',
        "host/key.h": "",
        "host/display_sdl.cpp": "#include <SDL.h>\n",
        "host/display_headless.cpp": '#include "image/image.h"\n',
        "pc/files.cpp": '#include "files/whole.h"\n',
        "files/whole.h": '#include "core/match.h"\n',
        "image/image.h": '#include "core/match.h"\n',
        "quake/wad.cpp": '#include "image/image.h"\n#include "core/match.h"\n',
        "quake/wad.h": "",
        "convert/main.cpp": '#include "quake/wad.h"\n#include "core/match.h"\n#include "files/whole.h"\n',
    }
    broken = {
        "upward include": {"palette/engine.h": '#include "app/main.h"\n', "app/main.h": ""},
        "host including the PC": {"host/key.h": '#include "pc/vga.h"\n', "pc/vga.h": ""},
        "the core including the program": {"core/match.cpp": '#include "palette/engine.h"\n'},
        "the core including the codecs": {"core/match.h": '#include "image/image.h"\n'},
        "SDL outside its display": {"editor/screen.h": "#include <SDL.h>\n"},
        "codecs using the program": {"image/image.h": '#include "palette/engine.h"\n'},
        "codecs using the host": {"image/image.h": '#include "host/key.h"\n'},
        "the PC using the codecs": {"pc/vga.h": '#include "image/image.h"\n'},
        "game files using the program": {"quake/wad.cpp": '#include "palette/engine.h"\n'},
        "game files using the converter": {"quake/wad.cpp": '#include "convert/main.cpp"\n'},
        "the converter using the host": {"convert/main.cpp": '#include "host/key.h"\n'},
        "files using the PC": {"files/whole.h": '#include "pc/files.h"\n', "pc/files.h": ""},
        "the converter using the program": {"convert/main.cpp": '#include "palette/engine.h"\n'},
        "files using each other": {"editor/screen.h": '#include "editor/editor.h"\n'},
        "core files using each other": {"core/match.h": '#include "core/table.h"\n',
                                        "core/table.h": '#include "core/match.h"\n'},
        "missing header": {"editor/editor.cpp": '#include "editor/gone.h"\n'},
    }
    failures = []
    for case, changes in [("sound tree", {})] + list(broken.items()):
        with tempfile.TemporaryDirectory() as root:
            for name, text in {**sound, **changes}.items():
                os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
                with open(os.path.join(root, name), "w") as file:
                    file.write(text)
            breaches = check(root)
        if bool(breaches) != (case != "sound tree"):
            failures.append("%s: %s" % (case, breaches or "not caught"))
    for failure in failures:
        print("self-test failed:", failure)
    return 1 if failures else 0


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    if len(arguments) != 1:
        print(__doc__)
        return 2
    breaches = check(arguments[0])
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
