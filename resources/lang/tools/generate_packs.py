#!/usr/bin/env python3
"""Writes the translation packs in resources/lang/ from the tables in resources/lang/sources/.

The committed JSON files are what the program embeds; this script exists so that their byte
format stays exact whoever edits a text. Edit a table, run the script, commit both.

    generate_packs.py           rewrite every pack
    generate_packs.py --check   exit 1 when a committed pack differs from its table

sources/packs.txt lists the packs in registration order, one per line:
    file | Culture | Name | LocalName | Guid | format
where format is "crlf" (CR LF line ends, no byte-order mark) or "bom-lf" (UTF-8 byte-order mark,
LF line ends). Fields are trimmed; an empty field is an empty member.

sources/<file>.txt holds the texts, one "Key = Text" per line. In a text, "\\n" is a line break
and "\\\\" a backslash. Lines starting with "#" and blank lines are skipped.
"""

import json
import re
import sys
from pathlib import Path

LANG_DIR = Path(__file__).resolve().parent.parent
SOURCES_DIR = LANG_DIR / "sources"
KEY_PATTERN = re.compile(r"^[A-Za-z][A-Za-z0-9_]*$")
GUID_PATTERN = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
BOM = b"\xef\xbb\xbf"
FORMATS = {"crlf": (b"", "\r\n"), "bom-lf": (BOM, "\n")}


class TableError(Exception):
    pass


def read_pack_table():
    packs = []
    path = SOURCES_DIR / "packs.txt"
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = [field.strip() for field in line.split("|")]
        if len(fields) != 6:
            raise TableError(f"{path}:{number}: expected 6 fields, found {len(fields)}")
        file, culture, name, local_name, guid, fmt = fields
        if not GUID_PATTERN.match(guid):
            raise TableError(f"{path}:{number}: malformed Guid {guid!r}")
        if fmt not in FORMATS:
            raise TableError(f"{path}:{number}: unknown format {fmt!r}")
        packs.append({"file": file, "Culture": culture, "Name": name,
                      "LocalName": local_name, "Guid": guid, "format": fmt})
    return packs


def unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        ch = text[i]
        if ch == "\\":
            following = text[i + 1:i + 2]
            if following == "n":
                out.append("\n")
            elif following == "\\":
                out.append("\\")
            else:
                raise TableError(f"{where}: unknown escape \\{following}")
            i += 2
        else:
            out.append(ch)
            i += 1
    return "".join(out)


def read_texts(file):
    path = SOURCES_DIR / f"{file}.txt"
    texts = {}
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        where = f"{path}:{number}"
        key, separator, text = line.partition(" = ")
        key = key.strip()
        if not separator or not KEY_PATTERN.match(key):
            raise TableError(f"{where}: expected 'Key = Text'")
        if key in texts:
            raise TableError(f"{where}: key {key} given twice")
        text = unescape(text.strip(), where)
        if not text:
            raise TableError(f"{where}: empty text for {key}")
        texts[key] = text
    return texts


def render(pack, texts):
    bom, eol = FORMATS[pack["format"]]
    quote = lambda value: json.dumps(value, ensure_ascii=False)
    lines = ["{", '  "Keys": {']
    keys = sorted(texts)
    for index, key in enumerate(keys):
        comma = "," if index + 1 < len(keys) else ""
        lines.append(f"    {quote(key)}: {quote(texts[key])}{comma}")
    lines.append("  },")
    members = ["Culture", "Name", "LocalName", "Guid"]
    for index, member in enumerate(members):
        comma = "," if index + 1 < len(members) else ""
        lines.append(f"  {quote(member)}: {quote(pack[member])}{comma}")
    lines.append("}")
    return bom + eol.join(lines + [""]).encode("utf-8")


def main(argv):
    check = "--check" in argv[1:]
    stale = []
    for pack in read_pack_table():
        wanted = render(pack, read_texts(pack["file"]))
        target = LANG_DIR / f"{pack['file']}.json"
        present = target.read_bytes() if target.exists() else None
        if present == wanted:
            continue
        if check:
            stale.append(target.name)
        else:
            target.write_bytes(wanted)
            print(f"wrote {target.relative_to(LANG_DIR.parent.parent)}")
    if stale:
        print("packs out of date with their tables (run generate_packs.py): " + ", ".join(stale),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except TableError as error:
        print(f"error: {error}", file=sys.stderr)
        sys.exit(2)
