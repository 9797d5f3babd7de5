#!/usr/bin/env python3
"""Checks the layering of the libraries and of the families inside them.

Libraries: every #include of another library's header and every CMake link
line must go down the library order below (and a plug-in or the CAD reader
links no engine library). Families: the tables of docs/ARCHITECTURE.md ("The
family map") name each library's families with their headers, prefixes and
the families each may use; every source, header and test must belong to a
family, be named after it, and include only what its row allows.

Usage: scripts/check_layers.py [ROOT]    (prints the faults, exits 1 on any)
"""
import os
import re
import sys

# Library folder -> the libraries it may use. "sdk/include" (the C interface
# headers shared with plug-ins) may be used by every library; the SDK wrapper
# library ("sdk/wrap") only by the console program and the plug-ins, and the
# fake engine ("sdk/fake") only by tests, benchmarks and fuzz targets.
ENGINE = ["lingra", "sollum", "quillon", "vantor", "tressel", "orvane"]
LIBRARIES = {
    "lingra": [],
    "sollum": ["lingra"],
    "quillon": ["sollum", "lingra"],
    "vantor": ["sollum", "lingra"],
    "tressel": ["quillon", "vantor", "sollum", "lingra"],
    "orvane": ["tressel", "quillon", "vantor", "sollum", "lingra"],
    "apps/glisten": ["sdk", "sdk/wrap"] + ENGINE,
    "sdk": [],
    "sdk/wrap": [],
    "sdk/fake": [],
    "tallyreel": [],
    "ferrule": ["sdk", "sdk/wrap", "tallyreel"],
    "extra/*": ["sdk", "sdk/wrap"],
    "testsupport": ["sollum", "lingra"],
}
# What the tests of every library may use besides their library's own rule.
TEST_EXTRA = ["testsupport", "sdk/fake"]
# Libraries whose headers sit under include/ in a folder not named after them.
INCLUDE_DIR = {"sdk/wrap": "ztwrap", "sdk/fake": "ztfake"}
SOURCE_EXT = (".cpp", ".c", ".h", ".hpp")
SKIP_DIRS = {"build", ".git", "fuzz", "tools", "bench"}

faults = []


def fault(path, text):
    faults.append(f"{path}: {text}")


def library_of(rel):
    """The library folder holding a path relative to the root, or None."""
    parts = rel.split("/")
    if parts[0] == "sdk" and len(parts) > 1 and "sdk/" + parts[1] in LIBRARIES:
        return "sdk/" + parts[1]
    if parts[0] in ("apps", "extra") and len(parts) > 1:
        key = parts[0] + "/" + parts[1]
        return key if parts[0] == "apps" else "extra/" + parts[1]
    return parts[0] if parts[0] in LIBRARIES else None


def rule_of(lib):
    return LIBRARIES["extra/*"] if lib.startswith("extra/") else LIBRARIES.get(lib, [])


def nested_library(root, dirpath, name, lib):
    """Whether a folder below a library's is a library of its own (sdk/wrap in sdk)."""
    rel = os.path.relpath(os.path.join(dirpath, name), root)
    return rel != lib and rel in LIBRARIES


def source_files(root, lib):
    base = os.path.join(root, lib)
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames[:] = sorted(
            d for d in dirnames if d not in SKIP_DIRS and d != "data" and not nested_library(root, dirpath, d, lib)
        )
        for name in sorted(filenames):
            if name.endswith(SOURCE_EXT):
                yield os.path.relpath(os.path.join(dirpath, name), root)


def libraries_present(root):
    libs = []
    for lib in LIBRARIES:
        if lib == "extra/*":
            extra = os.path.join(root, "extra")
            if os.path.isdir(extra):
                libs += ["extra/" + d for d in sorted(os.listdir(extra)) if os.path.isdir(os.path.join(extra, d))]
        elif os.path.isdir(os.path.join(root, lib)):
            libs.append(lib)
    return libs


INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def header_index(root, libs):
    """Maps an include path ("sollum/ckpt.h", "ztcom.h") to its library."""
    index = {}
    for lib in libs:
        inc = os.path.join(root, lib, "include")
        for dirpath, _, filenames in os.walk(inc):
            for name in filenames:
                rel = os.path.relpath(os.path.join(dirpath, name), inc)
                index[rel] = "sdk/include" if lib == "sdk" else lib
    return index


# --- The family tables -----------------------------------------------------------------


class Family:
    def __init__(self, name, headers, src, test, uses, mutual, row):
        self.name, self.headers, self.src, self.test = name, headers, src, test
        self.uses, self.mutual, self.row = uses, mutual, row


def read_family_tables(root):
    """Library -> ordered list of families, from docs/ARCHITECTURE.md."""
    path = os.path.join(root, "docs", "ARCHITECTURE.md")
    tables, lib, rows = {}, None, None
    for line in open(path, encoding="utf-8"):
        m = re.match(r"^#{2,5}\s+`?([a-z][a-z0-9_/]*)`?\s*$", line)
        if m:
            lib, rows = m.group(1), None
            continue
        if lib and line.startswith("| family |"):
            rows = tables.setdefault(lib, [])
            continue
        if rows is not None and line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if set(cells[0]) <= set("-: "):
                continue
            if len(cells) != 6:
                fault(path, f"family row needs six cells: {line.strip()}")
                continue
            name, _, headers, src, test, uses = cells
            names = [h.strip().strip("`") for h in headers.split(",") if h.strip()]
            used, mutual = [], set()
            for u in (x.strip() for x in uses.split(",") if x.strip()):
                m = re.match(r"^`?([a-z0-9_]+)`?\s*(\(mutual\))?$", u)
                if not m:
                    fault(path, f"family {name}: cannot read '{u}'")
                    continue
                used.append(m.group(1))
                if m.group(2):
                    mutual.add(m.group(1))
            rows.append(Family(name.strip("`"), names, src.strip("`"), test.strip("`"), used, mutual, len(rows)))
        elif rows is not None and not line.strip():
            continue
        elif rows is not None:
            rows = None
    return tables


def check_tables(tables):
    for lib, fams in tables.items():
        by_name = {f.name: f for f in fams}
        owners = {}
        for f in fams:
            if f.src != f.name + "_" or f.test != f.name + "_":
                fault("docs/ARCHITECTURE.md", f"{lib}/{f.name}: prefixes must be '{f.name}_'")
            for h in f.headers:
                if h in owners:
                    fault("docs/ARCHITECTURE.md", f"{lib}: {h} is in both {owners[h]} and {f.name}")
                owners[h] = f.name
            for u in f.uses:
                g = by_name.get(u)
                if not g:
                    fault("docs/ARCHITECTURE.md", f"{lib}/{f.name}: uses unknown family {u}")
                elif u in f.mutual:
                    if f.name not in g.mutual:
                        fault("docs/ARCHITECTURE.md", f"{lib}: {f.name} and {u} must both say mutual")
                elif g.row >= f.row:
                    fault("docs/ARCHITECTURE.md", f"{lib}/{f.name}: uses {u}, which is not below it")


def family_of_file(fams, rel, lib):
    """The family of a file of a library with a family table."""
    name = os.path.basename(rel)
    stem = name.rsplit(".", 1)[0]
    if "/include/" in rel:
        if stem == "export":
            return "*"
        for f in fams:
            if name in f.headers:
                return f.name
        return None
    best = None
    for f in fams:
        if (stem == f.name or stem.startswith(f.name + "_")) and (best is None or len(f.name) > len(best.name)):
            best = f
    return best.name if best else None


def header_stem(family, header):
    """The part of a source name that a header gives: R in F_R.cpp."""
    h = header[:-2]
    if h == family:
        return ""
    return h[len(family):] if h.startswith(family) and len(h) > len(family) else h


def check_names(fams, lib, files):
    by_name = {f.name: f for f in fams}
    sources = [f for f in files if f.startswith(lib + "/src/") and f.endswith((".cpp", ".c"))]
    stems = {os.path.basename(s).rsplit(".", 1)[0] for s in sources}
    for f in fams:
        for h in f.headers:
            sub = INCLUDE_DIR.get(lib, lib.split("/")[-1])
            if not os.path.exists(os.path.join(ROOT, lib, "include", sub, h)):
                fault("docs/ARCHITECTURE.md", f"{lib}/{f.name}: no header {lib}/include/{sub}/{h}")
    for s in sources:
        fam = family_of_file(fams, s, lib)
        if not fam:
            fault(s, "belongs to no family of the map (prefix)")
            continue
        f = by_name[fam]
        rest = os.path.basename(s).rsplit(".", 1)[0][len(fam) + 1 :]
        ok = False
        for h in f.headers:
            r = header_stem(fam, h)
            if r == "" or rest == r or rest.startswith(r + "_"):
                ok = True
        if not ok:
            fault(s, f"is named after no header of family {fam} ({', '.join(f.headers)})")
    for t in files:
        if not t.startswith(lib + "/tests/") or not t.endswith("_test.cpp") or t.count("/") != lib.count("/") + 2:
            continue
        stem = os.path.basename(t)[: -len("_test.cpp")]
        if stem in by_name:
            continue
        fam = family_of_file(fams, t, lib)
        headers = {fam + "_" + header_stem(fam, h) for h in by_name[fam].headers} if fam else set()
        if stem not in headers and not any(s == stem or s.startswith(stem + "_") for s in stems):
            fault(t, "tests no source or header of that name (X_test.cpp tests X.cpp, X_*.cpp or header X)")
    for h in files:
        if h.startswith(lib + "/include/") and family_of_file(fams, h, lib) is None:
            fault(h, "is in no row of the family map")
        if h.startswith(lib + "/src/") and h.endswith(".h") and not family_of_file(fams, h, lib):
            fault(h, "belongs to no family of the map (prefix)")


# --- Includes and link lines ---------------------------------------------------------------


def check_includes(root, libs, index, tables):
    for lib in libs:
        fams = tables.get(lib)
        by_name = {f.name: f for f in fams} if fams else {}
        files = list(source_files(root, lib))
        if fams:
            check_names(fams, lib, files)
        for rel in files:
            in_tests = rel.startswith(lib + "/tests/")
            allowed = set(rule_of(lib)) | {lib, "sdk/include"}
            if in_tests:
                allowed |= set(TEST_EXTRA) | set(rule_of("testsupport"))
            plugin_style = in_tests and rel.endswith(".c")
            text = open(os.path.join(root, rel), encoding="utf-8", errors="replace").read()
            fam = family_of_file(fams, rel, lib) if fams and not in_tests else None
            for m in INCLUDE_RE.finditer(text):
                quote, target = m.group(1), m.group(2)
                line = text.count("\n", 0, m.start()) + 1
                where = f"{rel}:{line}"
                if quote == '"':
                    local = os.path.normpath(os.path.join(os.path.dirname(rel), target))
                    if os.path.exists(os.path.join(root, local)):
                        owner = library_of(local)
                        if owner != lib:
                            fault(where, f"reaches into {owner or local} by a relative path")
                        elif plugin_style and "/tests/" not in local:
                            fault(where, "a plug-in-style test includes engine code")
                        elif fam and local.startswith(lib + "/src/"):
                            check_family_edge(by_name, fam, family_of_file(fams, local, lib), where, local)
                        continue
                owner = index.get(target)
                if owner is None:
                    continue  # a system or third-party header
                if plugin_style and owner != "sdk/include":
                    fault(where, f"a plug-in-style test includes {target}")
                    continue
                if owner not in allowed:
                    fault(where, f"{lib} may not use {owner} ({target})")
                    continue
                if fam and owner == lib:
                    header = os.path.join(lib, "include", target)
                    check_family_edge(by_name, fam, family_of_file(fams, header, lib), where, target)


def check_family_edge(by_name, fam, other, where, target):
    if other is None:
        fault(where, f"{target} belongs to no family of the map")
    elif other != "*" and other != fam and other not in by_name[fam].uses:
        fault(where, f"family {fam} may not use family {other} ({target})")


TARGET_RE = re.compile(r"\b(add_library|add_executable|glisten_library|glisten_tests|glisten_benchmarks)\s*\(\s*([A-Za-z0-9_]+)([^)]*)\)", re.S)
LINK_RE = re.compile(r"\b(target_link_libraries)\s*\(\s*([A-Za-z0-9_]+)([^)]*)\)", re.S)


def cmake_files(root, lib):
    for dirpath, dirnames, filenames in os.walk(os.path.join(root, lib)):
        dirnames[:] = [d for d in dirnames if d not in {"build", ".git"} and not nested_library(root, dirpath, d, lib)]
        if "CMakeLists.txt" in filenames:
            yield os.path.join(dirpath, "CMakeLists.txt")


def check_links(root, libs):
    owner, interface = {}, set()
    for lib in libs:
        for path in cmake_files(root, lib):
            for m in TARGET_RE.finditer(open(path).read()):
                kind, name, rest = m.groups()
                if kind == "glisten_tests":
                    continue
                owner.setdefault(name, lib)
                if kind == "add_library" and re.search(r"\bINTERFACE\b", rest):
                    interface.add(name)
    for lib in libs:
        for path in cmake_files(root, lib):
            text = open(path).read()
            rel = os.path.relpath(path, root)
            for m in list(TARGET_RE.finditer(text)) + list(LINK_RE.finditer(text)):
                kind, name, rest = m.groups()
                words = re.findall(r"[A-Za-z0-9_:]+", rest)
                if kind.startswith("glisten_"):
                    words = words[words.index("LINK") + 1 :] if "LINK" in words else []
                test = (kind in ("glisten_tests", "glisten_benchmarks") or "test" in name or name.endswith("_fuzz")
                        or name.endswith("_bench"))
                allowed = set(rule_of(lib)) | {lib} | (set(TEST_EXTRA) | set(rule_of("testsupport")) if test else set())
                for w in words:
                    o = owner.get(w)
                    if o is None or o == lib or w in interface:
                        continue
                    if o not in allowed:
                        fault(rel, f"{name} links {w} of {o}, which {lib} may not use")


ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))


def main():
    libs = libraries_present(ROOT)
    tables = read_family_tables(ROOT)
    for lib in tables:
        if lib not in libs:
            fault("docs/ARCHITECTURE.md", f"a family table for {lib}, which has no folder")
    check_tables(tables)
    index = header_index(ROOT, libs)
    check_includes(ROOT, libs, index, tables)
    check_links(ROOT, libs)
    for lib in libs:
        if lib not in tables and lib not in ("sdk", "testsupport") and os.path.isdir(os.path.join(ROOT, lib, "src")):
            fault(lib, "has sources but no family table in docs/ARCHITECTURE.md")
    for f in faults:
        print(f)
    if faults:
        print(f"check_layers: {len(faults)} fault(s)")
        return 1
    print(f"check_layers: {len(libs)} libraries, {sum(len(t) for t in tables.values())} families, layering holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
