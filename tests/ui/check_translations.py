#!/usr/bin/env python3
"""Every text of the window has a finished translation in every language.

lupdate reads ui/ afresh into copies of the translation files, so a text added
to the window without its translations fails here, as does one left in the
files after it left the window. Each translation must be finished and not
empty, keep the English text's placeholders and have a mnemonic (&) exactly
where the English has one.

Usage: check_translations.py LUPDATE SOURCE_DIR
"""
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

PLACEHOLDER = re.compile(r"%L?([1-9][0-9]?|n)")
MNEMONIC = re.compile(r"&(?!&)\w")


def messages(path):
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            yield name, message


def texts_of(translation):
    forms = translation.findall("numerusform")
    return [form.text or "" for form in forms] if forms else [translation.text or ""]


def problems(source, translation):
    if translation.get("type") is not None:
        yield f"is {translation.get('type')}"
        return
    for text in texts_of(translation):
        if not text.strip():
            yield "is empty"
        elif sorted(set(PLACEHOLDER.findall(text))) != sorted(set(PLACEHOLDER.findall(source))):
            yield f"has other placeholders: {text!r}"
        elif len(MNEMONIC.findall(text)) != len(MNEMONIC.findall(source)):
            yield f"has another number of mnemonics: {text!r}"


def main(lupdate, source_dir):
    root = Path(source_dir)
    files = sorted((root / "translations").glob("*.ts"))
    if not files:
        print("no translation files in", root / "translations")
        return 1
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for committed in files:
            copy = Path(work) / committed.name
            shutil.copy(committed, copy)
            subprocess.run([lupdate, "-silent", str(root / "ui"), "-I", str(root),
                            "-no-obsolete", "-locations", "none", "-ts", str(copy)],
                           check=True)
            now = {(c, m.findtext("source")) for c, m in messages(copy)}
            for context, source in sorted({(c, m.findtext("source"))
                                           for c, m in messages(committed)} - now):
                failures.append(f"{committed.name}: {context}: {source!r} is no longer in "
                                "the window (cmake --build BUILD --target update_translations)")
            for context, message in messages(copy):
                source = message.findtext("source")
                for problem in problems(source, message.find("translation")):
                    failures.append(f"{committed.name}: {context}: {source!r} {problem}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
