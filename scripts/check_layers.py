#!/usr/bin/env python3
"""Checks the direction of includes between the folders of the tree, and that each library
links exactly the project libraries whose headers it includes.

Folders are layers, lowest first. A source file may include headers of its own folder and of
folders below it, never of a folder above it or of another folder on the same level. Exits 1
and lists every offending include or link when the tree breaks the order."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Lowest first. Folders on one line share a level and may not include each other.
LAYERS = [
    ["platform"],
    ["texts"],
    ["settings"],
    ["core/common"],
    ["core/crypto"],
    ["core/files"],
    ["core/keystore"],
    ["core/container"],
    ["net", "qr"],
    ["backup"],
    ["usecases"],
    ["cli", "gui", "tools"],
    ["fuzz", "bench"],
    ["tests"],
]

# Outside libraries a library links when its sources include their headers.
EXTERNAL = {
    "OpenSSL::Crypto": re.compile(r'#include\s*<openssl/'),
    "CURL::libcurl": re.compile(r'#include\s*<curl/'),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
LIBRARY = re.compile(r'sorvane_library\(\s*(\w+)([^)]*)\)', re.S)
ADD_LIBRARY = re.compile(r'add_library\(\s*(\w+)')
TARGET_LINKS = r'target_link_libraries\(\s*{}\s+(?:PUBLIC|PRIVATE|INTERFACE)?([^)]*)\)'
SOURCE_SUFFIXES = {".h", ".cpp", ".inc"}


def level_of(folder):
    for level, names in enumerate(LAYERS):
        if folder in names:
            return level
    return None


def folder_of(relative):
    """The layer folder that holds a path relative to the root (longest match), or None."""
    best = None
    for names in LAYERS:
        for name in names:
            if relative == name or relative.startswith(name + "/"):
                if best is None or len(name) > len(best):
                    best = name
    return best


def main():
    problems = []
    included = {}  # folder -> set of folders its sources include
    externals = {}  # folder -> set of outside libraries its sources include
    for path in sorted(ROOT.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(ROOT).as_posix()
        if relative.startswith("build") or relative.startswith("."):
            continue
        folder = folder_of(relative)
        if folder is None:
            problems.append(f"{relative}: not in a known layer folder")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for name, pattern in EXTERNAL.items():
            if pattern.search(text):
                externals.setdefault(folder, set()).add(name)
        for target in INCLUDE.findall(text):
            target_folder = folder_of(target)
            if target_folder is None:
                continue  # a header beside the file or a generated one
            included.setdefault(folder, set()).add(target_folder)
            if target_folder == folder:
                continue
            if level_of(target_folder) >= level_of(folder):
                problems.append(f"{relative}: includes \"{target}\" of a layer that is not below "
                                f"{folder}/")

    libraries = {}  # library name -> folder
    links = {}  # folder -> set of libraries linked
    for cmake in sorted(ROOT.rglob("CMakeLists.txt")):
        relative = cmake.parent.relative_to(ROOT).as_posix()
        if relative.startswith("build"):
            continue
        if relative.startswith("tests") or relative == ".":
            continue
        text = cmake.read_text(encoding="utf-8")
        for name, arguments in LIBRARY.findall(text):
            libraries[name] = relative
            links[relative] = set(arguments.split())
        for name in ADD_LIBRARY.findall(text):
            libraries[name] = relative
            linked = set()
            for arguments in re.findall(TARGET_LINKS.format(name), text, re.S):
                linked |= set(arguments.split())
            links[relative] = linked
    folder_library = {folder: name for name, folder in libraries.items()}
    for folder, linked in sorted(links.items()):
        wanted = {folder_library[f] for f in included.get(folder, set())
                  if f != folder and f in folder_library}
        wanted |= externals.get(folder, set())
        project_linked = {lib for lib in linked if lib in libraries or lib in EXTERNAL}
        for lib in sorted(wanted - project_linked):
            problems.append(f"{folder}/CMakeLists.txt: includes headers of {lib} but does not "
                            f"link it")
        for lib in sorted(project_linked - wanted):
            problems.append(f"{folder}/CMakeLists.txt: links {lib} but includes none of its "
                            f"headers")

    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} layer problem(s)")
        return 1
    print("layers: every include points to a lower layer; every library links what it includes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
