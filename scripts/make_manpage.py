#!/usr/bin/env python3
"""Writes the manual pages of sorvane-cli from the program's own --help texts, so that the
manual and the help never differ: OUT/sorvane-cli.1 (English) and OUT/ja/sorvane-cli.1
(Japanese). Usage: make_manpage.py PATH-TO-sorvane-cli OUT-FOLDER VERSION"""
import pathlib
import re
import subprocess
import sys

NAMES = {
    "en": "encrypt files for chosen recipients into .zqf files, and manage the keys",
    "ja": "ファイルを選んだ相手向けに .zqf ファイルへ暗号化し、鍵を管理する",
}
HEADINGS = {
    "en": ("NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "SEE ALSO"),
    "ja": ("名前", "書式", "説明", "コマンド", "関連項目"),
}


def help_text(program, language, *args):
    run = subprocess.run([program, "--lang", language, *args, "--help"], check=True,
                         capture_output=True, text=True, env={"PATH": "/usr/bin:/bin"})
    return run.stdout.rstrip("\n")


def roff(text):
    """Help text as literal roff lines: backslashes escaped, control characters neutralised."""
    lines = []
    for line in text.split("\n"):
        line = line.replace("\\", "\\e")
        if line.startswith((".", "'")):
            line = "\\&" + line
        lines.append(line)
    return "\n".join(lines)


def commands(general):
    """The command names listed under the general help's command heading (indented words
    followed by a summary)."""
    return re.findall(r"^  ([a-z][a-z0-9-]*)\s{2,}\S", general.split("\n\n", 2)[-1], re.M)


def page(program, language, version):
    general = help_text(program, language)
    usage, rest = general.split("\n", 1)
    name, synopsis, description, commands_heading, see_also = HEADINGS[language]
    out = [
        f'.TH SORVANE-CLI 1 "" "sorvane {version}" "User Commands"',
        f".SH {name}",
        f"sorvane-cli \\- {NAMES[language]}",
        f".SH {synopsis}",
        ".nf",
        roff(usage.split(":", 1)[-1].strip() if ":" in usage else usage),
        ".fi",
        f".SH {description}",
        ".nf",
        roff(rest.strip("\n")),
        ".fi",
        f".SH {commands_heading}",
    ]
    for command in commands(general):
        out += [f".SS {command}", ".nf", roff(help_text(program, language, command)), ".fi"]
    out += [f".SH {see_also}", "SECURITY.md, README.md"]
    return "\n".join(out) + "\n"


def main():
    program, folder, version = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3]
    for language, target in (("en", folder / "sorvane-cli.1"),
                             ("ja", folder / "ja" / "sorvane-cli.1")):
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(page(program, language, version), encoding="utf-8")


if __name__ == "__main__":
    main()
