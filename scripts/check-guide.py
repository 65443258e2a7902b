#!/usr/bin/env python3
"""Checks that what docs/HACKING.md names in backticks exists, so the guide cannot quietly go out
of date: file paths (with or without .h/.cpp), scripts and the steps given to scripts/test.sh,
presets, test labels, and the names of classes, functions and values (a `Class::Function` must
be the class's own). Also the lists of steps, presets and labels it spells out in full.

    python3 scripts/check-guide.py [GUIDE]        (default: docs/HACKING.md)

Prints each name that is not found, and exits 1 if there is one."""
import json
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
GUIDE = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "docs" / "HACKING.md"
# Names the guide gives as what not to write.
COUNTER_EXAMPLES = {"Button1", "Label1", "TForm1"}

tracked = subprocess.run(["git", "-C", str(ROOT), "ls-files", "--cached", "--others", "--exclude-standard"],
                         capture_output=True, text=True, check=True).stdout.split()
tracked = [n for n in tracked if (ROOT / n).is_file()]
texts = {}
for name in tracked:
    if name.endswith((".md", ".png", ".ico", ".ttf")):
        continue
    try:
        texts[name] = (ROOT / name).read_text(encoding="utf-8")
    except (UnicodeDecodeError, FileNotFoundError):
        pass
code = {n: t for n, t in texts.items() if n.endswith((".h", ".cpp", ".inc"))}
all_steps = re.search(r"^all_steps=\(([^)]*)\)", texts["scripts/test.sh"], re.M).group(1).split()
presets = {p["name"] for p in json.loads(texts["CMakePresets.json"])["configurePresets"]}
labels = set()
for name, text in texts.items():
    if name.endswith(("CMakeLists.txt", ".cmake")):
        for m in re.finditer(r"LABELS\s+(\w+)", text):
            labels.add(m.group(1))

problems = []


def word_in(word, files):
    pattern = re.compile(r"(?<![\w])" + re.escape(word) + r"(W|A)?(?![\w])")
    return any(pattern.search(t) for t in files.values())


def path_exists(path):
    if path.endswith("/") and path.count("/") == 1:
        # A folder named for every layer that has one (`posix/`, `win32/`).
        return any("/" + path in n for n in tracked)
    path = path.rstrip("/")
    if (ROOT / path).exists():
        return True
    return any((ROOT / (path + ext)).exists() for ext in (".h", ".cpp"))


def check_command(token):
    words = token.split()
    if "scripts/" not in token:
        for i, w in enumerate(words):
            if w == "--preset" and i + 1 < len(words) and words[i + 1] not in presets:
                problems.append(f"preset '{words[i + 1]}' in `{token}` is not in CMakePresets.json")
            if w == "-L" and i + 1 < len(words) and words[i + 1] not in labels:
                problems.append(f"label '{words[i + 1]}' in `{token}` is given to no test")
        return
    script = next(w for w in words if w.startswith("scripts/"))
    if not (ROOT / script).exists():
        problems.append(f"script {script} does not exist")
    if script == "scripts/test.sh":
        for step in words[words.index(script) + 1:]:
            if step not in all_steps:
                problems.append(f"step '{step}' in `{token}` is not in scripts/test.sh's all_steps")


def check_name(token):
    name = re.sub(r"\(.*$", "", token)
    if "::" in name:
        cls, member = name.split("::", 1)
        if re.fullmatch(r"Q[A-Z]\w*", cls):
            return  # the toolkit's own
        declared = {n: t for n, t in code.items() if re.search(r"\b(class|struct|enum class)\s+" + cls + r"\b", t)}
        if not declared:
            problems.append(f"`{token}`: no class {cls}")
        elif not (word_in(member, declared) or any(cls + "::" + member in t for t in code.values())):
            problems.append(f"`{token}`: {cls} has no {member}")
        return
    if name in COUNTER_EXAMPLES:
        return
    if not word_in(name, texts):
        problems.append(f"`{token}`: no such name in the code, scripts or build files")


guide = GUIDE.read_text(encoding="utf-8")
for token in sorted(set(re.findall(r"`([^`\n]+)`", guide))):
    if "<" in token or token.startswith("/"):
        continue  # placeholders, and the machine's devices
    if token.startswith(("bash ", "python3 ", "cmake ", "ctest ", "VESKA_")):
        check_command(token)
    elif token.startswith("build-"):
        continue  # built, not tracked
    elif "/" in token or re.search(r"\.(h|cpp|sh|json|cmake|md|txt)$", token):
        if "/" not in token:
            if not any(pathlib.PurePath(n).name == token for n in tracked):
                problems.append(f"file {token} does not exist")
        elif not path_exists(token):
            problems.append(f"path {token} does not exist")
    elif re.fullmatch(r"[A-Za-z_][\w:]*(\(.*\))?", token):
        if token[0].islower() and "_" not in token and not re.search(r"[A-Z0-9]", token):
            continue  # plain words: `if`, `gone`, `reported`
        check_name(token)

# The lists spelled out in prose.
for kind, pattern, known in (("step", r"\(steps: ([\w, ]+)\)", set(all_steps)),
                             ("preset", r"presets in `CMakePresets.json`: ([\w, -]+)\)", presets),
                             ("label", r"\(labels: ([\w, ]+)\)", labels)):
    for m in re.finditer(pattern, guide):
        listed = [w.strip() for w in m.group(1).split(",")]
        for w in listed:
            if w not in known:
                problems.append(f"{kind} '{w}' listed in the guide does not exist")
        if kind == "step" and set(listed) != set(all_steps):
            problems.append(f"the guide lists the steps {listed}, scripts/test.sh has {all_steps}")

for p in problems:
    print(f"check-guide: {GUIDE.name}: {p}")
if problems:
    sys.exit(1)
print(f"check-guide: every name {GUIDE.name} gives in backticks exists")
