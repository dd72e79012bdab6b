#!/usr/bin/env python3
"""Builds the content pack (content/api/contenu/*.json and the class pictures) from the
readable source tables in content/tools/src/.

Authors edit the .txt sources; this script checks them and writes the documents. The committed
JSON is the product. Run:  python3 content/tools/build_pack.py
"""

import hashlib
import json
import math
import os
import re
import sys
import unicodedata
from collections import OrderedDict

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import catalogue  # noqa: E402
import frescos  # noqa: E402
from title_rules import ALL_RULES, rule_of  # noqa: E402

SRC = os.path.join(HERE, "src")
OUT = os.path.normpath(os.path.join(HERE, "..", "api", "contenu"))

LEVEL_FILES = ["cp", "ce1", "ce2", "cm1", "cm2", "6e", "5e", "4e", "3e", "2de", "1re", "tle"]
PRIMARY = ["cp", "ce1", "ce2", "cm1", "cm2"]
FRESCO_DIR = "fresques"  # beside the documents, so "fresques/cm1.svg" resolves against them

problems = []


def problem(msg):
    problems.append(msg)


def slug(text):
    t = unicodedata.normalize("NFKD", text)
    t = "".join(c for c in t if not unicodedata.combining(c)).lower()
    t = t.replace("œ", "oe").replace("æ", "ae")
    t = re.sub(r"[^a-z0-9]+", "-", t).strip("-")
    return t


NBSP = "\u00a0"  # before a colon and inside guillemets
NNBSP = "\u202f"  # the thin one, before ; ! ?


def typo(text):
    """French typography for text a pupil reads: no-break spaces before : ; ! ? and inside « ».

    Only a space already written is turned into a no-break one, so "10:30" and addresses stay
    as they are; Markdown markup is left alone.
    """
    text = re.sub(r"[ \u00a0\u202f]+:", NBSP + ":", text)
    text = re.sub(r"[ \u00a0\u202f]+([;!?])", NNBSP + r"\1", text)
    text = re.sub(r"«[ \u00a0\u202f]*", "«" + NBSP, text)
    text = re.sub(r"[ \u00a0\u202f]*»", NBSP + "»", text)
    # Digits grouped by thousands stay on one line.
    text = re.sub(r"(?<=\d) (?=\d{3}(?!\d))", NBSP, text)
    return text


# What a pupil can type and the shared answer check accepts: a decimal number (grouped by
# thousands or not, "−" or "-"), a fraction a/b, or one to three lower-case words (the check
# compares words exactly, so no capital, no punctuation).
TYPED_NUMBER = re.compile(r"^[−-]?(\d{1,3}([ \u00a0\u202f]\d{3})+|\d+)(,\d+)?$")
TYPED_FRACTION = re.compile(r"^[−-]?\d+/\d+$")
TYPED_WORDS = re.compile(r"^[a-zàâäçéèêëîïôöùûüÿœæ'-]+( [a-zàâäçéèêëîïôöùûüÿœæ'-]+){0,2}$")


def typed_answer_ok(answer):
    return bool(TYPED_NUMBER.match(answer) or TYPED_FRACTION.match(answer) or TYPED_WORDS.match(answer))


def split_fields(value, n=None):
    parts = [p.strip() for p in value.split(" | ")]
    if n is not None and len(parts) < n:
        raise ValueError(f"expected {n} fields in: {value}")
    return parts


# ---------------------------------------------------------------- curriculum sources


class Lesson:
    def __init__(self, scope, title, where):
        self.scope = scope
        self.title = title
        self.code = None  # given by the code ledger
        self.where = where
        self.texts = []
        self.examples = []
        self.tip = None
        self.steps = []  # the method, step by step
        self.worked = []  # one example solved in full, line by line
        self.traps = []  # where pupils usually go wrong
        self.md = []
        self.figures = []
        self.bank = None  # (file, section): listed in lessons.json
        self.companion = None  # (file, section): a drill's list, not listed
        self.facts = []


def parse_level(path):
    level = None
    subject = None
    domain = None
    chapter = None
    lesson = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            stripped = line.strip()
            if not stripped or stripped.startswith("%%"):
                continue
            where = f"{os.path.basename(path)}:{number}"
            if ":" not in stripped:
                raise ValueError(f"{where}: no directive in: {stripped}")
            key, _, value = stripped.partition(":")
            key = key.strip()
            value = value.strip()
            try:
                if key == "level":
                    k, label, stage, cycle, age = split_fields(value, 5)
                    level = OrderedDict(key=k, label=label, stage=stage, cycle=cycle, age=age,
                                        teacher=None, fresco=f"{FRESCO_DIR}/{k}.svg", subjects=[])
                    level["_curricula"] = OrderedDict()
                elif key == "teacher":
                    name, role = split_fields(value, 2)
                    level["teacher"] = OrderedDict(name=name, role=role)
                elif key == "subject":
                    k, title, icon = split_fields(value, 3)
                    subject = OrderedDict(key=k, title=title, icon=icon, objectifs=[], notions=[], activites=[])
                    level["subjects"].append(subject)
                    level["_curricula"][f"{level['key']}/{k}"] = []
                    domain = chapter = lesson = None
                elif key == "note":
                    subject["note"] = typo(value)
                elif key == "obj":
                    subject["objectifs"].append(typo(value))
                elif key == "not":
                    subject["notions"].append(typo(value))
                elif key == "act":
                    subject["activites"].append(typo(value))
                elif key == "domain":
                    domain = OrderedDict(title=typo(value), chapters=[])
                    level["_curricula"][f"{level['key']}/{subject['key']}"].append(domain)
                    chapter = lesson = None
                elif key == "chapter":
                    chapter = OrderedDict(code=None, title=typo(value), lessons=[], source_title=value)
                    domain["chapters"].append(chapter)
                    lesson = None
                elif key == "lesson":
                    lesson = Lesson(f"{level['key']}/{subject['key']}", value, where)
                    chapter["lessons"].append(lesson)
                elif key == "text":
                    lesson.texts.append(value)
                elif key == "ex":
                    lesson.examples.append(value)
                elif key == "tip":
                    lesson.tip = value
                elif key == "step":
                    lesson.steps.append(value)
                elif key == "worked":
                    lesson.worked.append(value)
                elif key == "trap":
                    lesson.traps.append(value)
                elif key == "md":
                    # Kept as written after "md: ", so a code block keeps its indentation.
                    raw_md = line.lstrip().partition(":")[2]
                    lesson.md.append(raw_md[1:].rstrip() if raw_md.startswith(" ") else raw_md.strip())
                elif key == "fig":
                    prim, props, *cap = split_fields(value, 2)
                    fig = OrderedDict(kind="svg", primitive=prim, props=json.loads(props))
                    if cap and cap[0]:
                        fig["caption"] = typo(cap[0])
                    lesson.figures.append(fig)
                elif key == "raw":
                    # A drawing no primitive covers (axes, labelled triangles), kept as an SVG file.
                    name, *cap = split_fields(value, 1)
                    with open(os.path.join(SRC, "figures", name), encoding="utf-8") as svg:
                        fig = OrderedDict(kind="svg", raw=svg.read().strip())
                    if cap and cap[0]:
                        fig["caption"] = typo(cap[0])
                    lesson.figures.append(fig)
                elif key == "chart":
                    spec, *cap = split_fields(value, 1)
                    fig = OrderedDict(kind="chart", spec=json.loads(spec))
                    if cap and cap[0]:
                        fig["caption"] = typo(cap[0])
                    lesson.figures.append(fig)
                elif key == "img":
                    src, alt, *cap = split_fields(value, 2)
                    fig = OrderedDict(kind="image", src=src, alt=typo(alt))
                    if cap and cap[0]:
                        fig["caption"] = typo(cap[0])
                    lesson.figures.append(fig)
                elif key == "bank":
                    lesson.bank = tuple(split_fields(value, 2))
                elif key == "companion":
                    lesson.companion = tuple(split_fields(value, 2))
                elif key == "q":
                    # prompt | answer | wrong | wrong; with no wrong answer the pupil types it.
                    prompt, answer, *others = [typo(x) for x in split_fields(value, 2)]
                    if not others and not typed_answer_ok(answer):
                        raise ValueError(f"réponse à taper mal formée : « {answer} »")
                    lesson.facts.append((prompt, answer, others))
                else:
                    raise ValueError(f"unknown directive {key}")
            except (ValueError, AttributeError, TypeError, KeyError) as e:
                raise SystemExit(f"{where}: {e}")
    return level


def place_answer(prompt, answer, others):
    """The stored choices: the answer among the distractors at a place fixed by the prompt."""
    choices = list(others)
    spot = int(hashlib.sha1(prompt.encode()).hexdigest(), 16) % (len(choices) + 1)
    choices.insert(spot, answer)
    return choices


# ---------------------------------------------------------------- codes

# The codes a pupil reads: class, subject, number ("CM1-MAT-05" for a lesson, "CM1-MAT-CH02" for a
# chapter). They are kept in src/codes.txt so that a code never changes once given: a new lesson
# takes the next free number of its subject, a removed one keeps its number out of use. A title
# changed in a class file must be changed in the ledger too, or the lesson gets a new code.
CODES_FILE = "codes.txt"
LEVEL_CODES = {"cp": "CP", "ce1": "CE1", "ce2": "CE2", "cm1": "CM1", "cm2": "CM2", "6e": "6E", "5e": "5E",
               "4e": "4E", "3e": "3E", "2de": "2DE", "1re": "1RE", "tle": "TLE"}
SUBJECT_CODES = {"francais": "FRA", "maths": "MAT", "monde": "QLM", "anglais": "ANG", "espagnol": "ESP",
                 "arts": "ART", "emc": "EMC", "histoire": "HIS", "geographie": "GEO", "sciences": "SCI",
                 "physique": "PHY", "svt": "SVT", "technologie": "TEC", "snt": "SNT", "ses": "SES",
                 "philosophie": "PHI", "scientifique": "ESC"}
KINDS = ("chapitre", "leçon")


def code_prefix(scope):
    level, subject = scope.split("/")
    if level not in LEVEL_CODES or subject not in SUBJECT_CODES:
        problem(f"{scope}: pas d'abréviation pour former les codes")
        return None
    return f"{LEVEL_CODES[level]}-{SUBJECT_CODES[subject]}-"


def make_code(scope, kind, number):
    return f"{code_prefix(scope)}{'CH' if kind == 'chapitre' else ''}{number:02d}"


def code_number(code):
    return int(re.search(r"(\d+)$", code).group(1))


def read_ledger():
    """(scope, kind, title) → [code, former codes], in file order."""
    ledger = OrderedDict()
    path = os.path.join(SRC, CODES_FILE)
    if not os.path.exists(path):
        return ledger
    for s in read_lines(CODES_FILE):
        scope, kind, code, title, *former = split_fields(s, 4)
        if kind not in KINDS:
            problem(f"{CODES_FILE}: genre inconnu « {kind} »")
            continue
        former = [f.strip() for f in (former[0].split(",") if former and former[0] else [])]
        ledger[(scope, kind, title)] = [code, former]
    return ledger


def previous_codes():
    """The lesson and chapter codes of the pack being replaced, per scope: a code a pupil may have
    saved progress under, which a newly coded lesson of the same title takes as its former code."""
    out = {}
    try:
        with open(os.path.join(OUT, "curriculum.json"), encoding="utf-8") as f:
            doc = json.load(f)
    except (OSError, ValueError):
        return out
    for scope, domains in doc.get("curricula", {}).items():
        seen = out.setdefault(scope, set())
        for d in domains:
            for ch in d.get("chapters", []):
                seen.add(ch.get("code"))
                seen.update(l.get("code") for l in ch.get("lessons", []))
    return out


def assign_codes(levels):
    """Gives every chapter and lesson its code from the ledger, adding new ones at the end.
    Returns the ledger (to be written back) and the renames old code → new code per scope."""
    ledger = read_ledger()
    before = previous_codes()
    used = {}
    for (scope, kind, _), (code, _) in ledger.items():
        used.setdefault((scope, kind), set()).add(code_number(code))
        if sum(1 for (s2, k2, _), (c2, _) in ledger.items() if c2 == code and s2 == scope) > 1:
            problem(f"{CODES_FILE}: code en double « {code} »")

    def code_of(scope, kind, title, old_slug):
        entry = ledger.get((scope, kind, title))
        if entry is None:
            taken = used.setdefault((scope, kind), set())
            number = max(taken, default=0) + 1
            taken.add(number)
            former = [old_slug] if old_slug in before.get(scope, ()) else []
            entry = ledger[(scope, kind, title)] = [make_code(scope, kind, number), former]
        return entry[0]

    for level in levels:
        for scope, domains in level["_curricula"].items():
            if code_prefix(scope) is None:
                continue
            for d in domains:
                for ch in d["chapters"]:
                    title = ch.pop("source_title")
                    ch["title_key"] = title
                    ch["code"] = code_of(scope, "chapitre", title, "ch-" + slug(title))
                    for l in ch["lessons"]:
                        l.code = code_of(scope, "leçon", l.title, slug(l.title))

    # A ledger title no class file uses any more: a removed lesson, or a renamed one whose code
    # (and the progress saved under it) is lost unless its title is changed in the ledger too.
    current = {(scope, "chapitre", ch["title_key"]) for level in levels for scope, domains in level["_curricula"].items()
               for d in domains for ch in d["chapters"]}
    current |= {(l.scope, "leçon", l.title) for level in levels for domains in level["_curricula"].values()
                for d in domains for ch in d["chapters"] for l in ch["lessons"]}
    for key, (code, _) in ledger.items():
        if key not in current:
            print(f"note : {code} ({key[0]}, {key[1]} « {key[2]} ») n'est plus utilisé ; "
                  f"si le titre a changé, change-le dans {CODES_FILE}")

    renames = OrderedDict(lessons=OrderedDict(), chapters=OrderedDict())
    for (scope, kind, _), (code, former) in ledger.items():
        for old in former:
            side = renames["chapters" if kind == "chapitre" else "lessons"]
            side.setdefault(scope, OrderedDict())[old] = code
    return ledger, renames


def write_ledger(ledger):
    lines = ["%% The codes of chapters and lessons, kept by build_pack.py: never reuse or change one.",
             "%% scope | chapitre or leçon | code | title exactly as in the class file | former codes",
             "%% A lesson renamed in its class file: rename it here too, or it gets a new code."]
    # Grouped by subject, each in the order its codes were given.
    scopes = list(OrderedDict.fromkeys(scope for scope, _, _ in ledger))
    for group in scopes:
        for (scope, kind, title), (code, former) in ledger.items():
            if scope == group:
                lines.append(" | ".join([scope, kind, code, title] + ([", ".join(former)] if former else [])))
    with open(os.path.join(SRC, CODES_FILE), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


# ---------------------------------------------------------------- other sources


def read_lines(name):
    with open(os.path.join(SRC, name), encoding="utf-8") as f:
        for raw in f:
            s = raw.strip()
            if s and not s.startswith("%%"):
                yield s


def load_conjugations():
    table = OrderedDict()
    for s in read_lines("conjugaisons.txt"):
        head, infinitive, forms = split_fields(s, 3)
        tense, verb = head.split()
        forms = [x.strip() for x in forms.split(",")]
        if len(forms) != 6:
            problem(f"conjugaison {tense}/{verb}: {len(forms)} formes au lieu de 6")
        table.setdefault(tense, OrderedDict())[verb] = OrderedDict(infinitive=infinitive, forms=forms)
    return table


# Outlines of the world map's continents, as drawn by the engine (quadratic curves).
CONTINENT_PATHS = {
    "Amérique du Nord": "M 20 40 Q 55 30 80 45 Q 90 70 65 90 Q 30 95 15 75 Z",
    "Amérique du Sud": "M 55 100 Q 80 100 85 130 Q 78 165 55 175 Q 40 155 45 120 Z",
    "Europe": "M 105 50 Q 130 42 145 55 Q 140 70 120 78 Q 100 72 105 55 Z",
    "Afrique": "M 110 85 Q 145 82 155 105 Q 158 140 135 160 Q 108 158 100 130 Q 95 100 110 90 Z",
    "Asie": "M 155 40 Q 220 30 250 55 Q 260 85 230 95 Q 190 90 165 85 Q 150 70 155 45 Z",
    "Océanie": "M 220 130 Q 250 128 260 145 Q 258 165 240 168 Q 215 162 218 140 Z",
}

# Longitude/latitude box of each continent mapped onto the box of its outline (x0, x1, y_top, y_bottom).
PROJECTION = {
    "Europe": ((-25, 35, 66, 35), (105, 142, 49, 75)),
    "Afrique": ((-18, 52, 37, -35), (103, 153, 88, 156)),
    "Asie": ((25, 145, 55, -10), (158, 252, 42, 92)),
    "Amérique du Nord": ((-125, -60, 55, 8), (22, 82, 42, 88)),
    "Amérique du Sud": ((-82, -35, 12, -55), (48, 84, 103, 170)),
    "Océanie": ((110, 180, -5, -48), (222, 256, 134, 164)),
}


def outline_points(path):
    tokens = path.replace("Z", "").split()
    pts = []
    i = 0
    cur = None
    while i < len(tokens):
        op = tokens[i]
        if op == "M":
            cur = (float(tokens[i + 1]), float(tokens[i + 2]))
            pts.append(cur)
            i += 3
        elif op == "Q":
            c = (float(tokens[i + 1]), float(tokens[i + 2]))
            e = (float(tokens[i + 3]), float(tokens[i + 4]))
            for k in range(1, 21):
                t = k / 20
                x = (1 - t) ** 2 * cur[0] + 2 * (1 - t) * t * c[0] + t * t * e[0]
                y = (1 - t) ** 2 * cur[1] + 2 * (1 - t) * t * c[1] + t * t * e[1]
                pts.append((x, y))
            cur = e
            i += 5
        else:
            raise ValueError(op)
    return pts


def inside(pts, x, y):
    n = len(pts)
    res = False
    j = n - 1
    for i in range(n):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            res = not res
        j = i
    return res


def distance_to_edge(pts, x, y):
    best = float("inf")
    for i in range(len(pts)):
        (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % len(pts)]
        dx, dy = x2 - x1, y2 - y1
        t = max(0, min(1, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy or 1)))
        best = min(best, math.hypot(x - (x1 + t * dx), y - (y1 + t * dy)))
    return best


def place_marker(outline, lon, lat):
    (lo0, lo1, la0, la1), (x0, x1, y0, y1) = PROJECTION[outline]
    x = x0 + (lon - lo0) / (lo1 - lo0) * (x1 - x0)
    y = y0 + (lat - la0) / (la1 - la0) * (y1 - y0)
    pts = outline_points(CONTINENT_PATHS[outline])
    cx = sum(p[0] for p in pts) / len(pts)
    cy = sum(p[1] for p in pts) / len(pts)
    # Pull the point toward the outline's centre until it sits well inside.
    for step in range(0, 41):
        t = step / 40
        px, py = x + (cx - x) * t, y + (cy - y) * t
        rx, ry = round(px), round(py)
        if inside(pts, rx, ry) and distance_to_edge(pts, rx, ry) >= 2.5:
            return rx, ry
    return round(cx), round(cy)


def load_geo():
    capitals = []
    rivers = []
    for s in read_lines("geo.txt"):
        if s.startswith("river "):
            key, name, name_of, mouth, cities = split_fields(s[6:], 5)
            rivers.append(OrderedDict(key=key, name=name, nameOf=name_of, mouth=mouth,
                                      cities=[c.strip() for c in cities.split(",")]))
            continue
        continent, country, country_of, capital, lon, lat = split_fields(s, 6)
        lon, lat = float(lon), float(lat)
        outline = continent
        if continent == "Amériques":
            # Central America reaches south of 12° N, west of Colombia.
            north = lat > 12 or (lat > 7 and lon < -77)
            outline = "Amérique du Nord" if north else "Amérique du Sud"
        x, y = place_marker(outline, lon, lat)
        if not inside(outline_points(CONTINENT_PATHS[outline]), x, y):
            problem(f"géographie : le point de {country} sort de son continent")
        capitals.append(OrderedDict(country=country, countryOf=country_of, capital=capital,
                                    continent=continent, x=x, y=y))
    return OrderedDict(capitals=capitals, rivers=rivers)


OWN_AUTHOR = "Atelier Marvelin"  # the texts written for this pack


def load_recitations():
    texts = []
    cur = None
    passage = None
    for s in read_lines("recitations.txt"):
        key, _, value = s.partition(":")
        value = value.strip()
        if key == "texte":
            k, level, title, author = split_fields(value, 4)
            cur = OrderedDict(key=k, title=typo(title), author=author, source=None, level=level, passages=[])
            texts.append(cur)
        elif key == "source":
            cur["source"] = typo(value)
        elif key == "passage":
            passage = OrderedDict(title=typo(value), lines=[])
            cur["passages"].append(passage)
        elif key == "v":
            passage["lines"].append(typo(value))
        else:
            raise SystemExit(f"recitations.txt: directive inconnue {key}")
    return OrderedDict(texts=texts)


# ---------------------------------------------------------------- sheets

PRONOUNS = ["je", "tu", "il", "nous", "vous", "ils"]
TENSE_NAMES = {
    "PRESENT": "présent", "IMPARFAIT": "imparfait", "FUTUR": "futur simple",
    "PASSE_COMPOSE": "passé composé", "PASSE_SIMPLE": "passé simple",
    "PLUS_QUE_PARFAIT": "plus-que-parfait", "CONDITIONNEL": "conditionnel présent",
    "SUBJONCTIF": "subjonctif présent",
}


def with_pronoun(i, form, subjunctive=False):
    p = PRONOUNS[i]
    if i == 0 and re.match(r"[aeiouyéèêh]", form):
        p = "j'"
        text = p + form
    else:
        text = f"{p} {form}"
    if subjunctive:
        text = ("qu'" + text if i in (2, 5) else "que " + text) if not text.startswith("j'") else "que " + text
    return text


def conjugation_figures(entry, conjugations):
    scope, title, phrase, tense, verbs = entry
    figs = []
    for verb in verbs[:2]:
        c = conjugations[tense][verb]
        forms = [with_pronoun(i, f, tense == "SUBJONCTIF") for i, f in enumerate(c["forms"])]
        figs.append(OrderedDict(kind="svg", primitive="ConjugationCard",
                                props=OrderedDict(forms=forms, infinitive=c["infinitive"],
                                                  tense=TENSE_NAMES[tense]),
                                caption=f"« {c['infinitive']} » {phrase}"))
    return figs


def sheet_markdown(lesson, has_exercises):
    out = [f"## {lesson.title}", ""]
    for t in lesson.texts:
        out += [t, ""]
    if lesson.steps:
        out += ["### La méthode", ""]
        out += [f"{i}. {s}" for i, s in enumerate(lesson.steps, 1)]
        out.append("")
    if lesson.worked:
        out += ["### Exemple résolu", ""]
        for w in lesson.worked:
            out += [w, ""]
    if lesson.examples:
        out += ["### Exemples" if not lesson.worked else "### Autres exemples", ""]
        out += [f"- {e}" for e in lesson.examples]
        out.append("")
    if lesson.md:
        out += [m if m != "." else "" for m in lesson.md]
        out.append("")
    if lesson.traps:
        out += ["### Pièges à éviter", ""]
        out += [f"- {t}" for t in lesson.traps]
        out.append("")
    if lesson.tip:
        out += [f"> **Astuce :** {lesson.tip}", ""]
    if has_exercises:
        out += ["Quand tu te sens prêt, lance la série d'exercices : prends ton temps et relis la question avant de répondre.", ""]
    return typo("\n".join(out).rstrip() + "\n")


# ---------------------------------------------------------------- build


def main():
    levels = [parse_level(os.path.join(SRC, f"{k}.txt")) for k in LEVEL_FILES]
    conjugations = load_conjugations()
    geo = load_geo()
    recitations = load_recitations()
    ledger, renames = assign_codes(levels)

    lessons_by_scope = OrderedDict()
    all_lessons = []
    for level in levels:
        for scope, domains in level["_curricula"].items():
            lst = []
            for d in domains:
                for ch in d["chapters"]:
                    lst.extend(ch["lessons"])
            lessons_by_scope[scope] = lst
            all_lessons.extend(lst)
            codes = [l.code for l in lst]
            for c in set(codes):
                if codes.count(c) > 1:
                    problem(f"{scope}: code de leçon en double « {c} »")
            titles = [l.title for l in lst]
            for t in set(titles):
                if titles.count(t) > 1:
                    problem(f"{scope}: titre de leçon en double « {t} »")

    by_key = {(l.scope, l.title): l for l in all_lessons}

    # Catalogue lessons at their exact scope and title.
    coded = OrderedDict()
    catalogue_pairs = catalogue.all_entries()
    for scope, title, kind in catalogue_pairs:
        if (scope, title) not in by_key:
            problem(f"leçon du catalogue absente du programme : {scope} « {title} »")
    cat_set = {(s, t) for s, t, _ in catalogue_pairs}
    for l in all_lessons:
        if (l.scope, l.title) in cat_set:
            coded.setdefault(l.scope, []).append(l.title)

    # Banks and the lesson index.
    banks = OrderedDict()
    index = OrderedDict()

    def put_facts(file, section, key, lesson):
        if not lesson.facts:
            problem(f"{lesson.where}: liste de banque sans question pour « {lesson.title} »")
        facts = []
        for prompt, answer, others in lesson.facts:
            if answer in others:
                problem(f"{lesson.where}: la réponse figure aussi parmi les leurres : {prompt}")
            # A typed question keeps no choice: the engine then asks for the answer to be typed.
            choices = place_answer(prompt, answer, others) if others else []
            facts.append(OrderedDict(prompt=prompt, choices=choices, answer=answer))
        prompts = [f["prompt"] for f in facts]
        if len(set(prompts)) != len(prompts):
            problem(f"{lesson.where}: deux questions identiques dans « {lesson.title} »")
        banks.setdefault(file, OrderedDict()).setdefault(section, OrderedDict())[key] = facts

    drill_titles = {(s, t) for s, t, *_ in catalogue.DRILL}
    for l in all_lessons:
        if l.bank:
            file, section = l.bank
            index.setdefault(l.scope, OrderedDict())[l.title] = OrderedDict(file=file, export=section, lesson=l.title)
            put_facts(file, section, l.title, l)
            if (l.scope, l.title) in cat_set:
                problem(f"{l.where}: une leçon du catalogue ne doit pas être servie par une banque")
        elif l.companion:
            put_facts(*l.companion, l.title, l)
        elif l.facts:
            problem(f"{l.where}: questions sans banque pour « {l.title} »")
    for scope, title, *_ in catalogue.DRILL:
        file, section = catalogue.DRILL_BANK[scope]
        l = by_key.get((scope, title))
        if l and l.companion != (file, section):
            problem(f"{l.where}: la liste d'accompagnement doit être {file} / {section}")
    rf, rs, rk = catalogue.RIVERS_BANK
    if rk not in banks.get(rf, {}).get(rs, {}):
        problem("la liste des fleuves et climats du CM1 manque")
    indexed_files = {ref["file"] for m in index.values() for ref in m.values()}
    for file in banks:
        if file not in indexed_files:
            problem(f"la banque {file} n'est nommée par aucune leçon de lessons.json : le client ne la chargerait pas")

    # Which lessons have exercises, and by what.
    conj_by_key = {(e[0], e[1]): e for e in catalogue.CONJUGATION}
    kinds = OrderedDict()
    family_reach = []
    for l in all_lessons:
        key = (l.scope, l.title)
        if l.bank:
            kinds[key] = "banque"
        elif key in cat_set:
            kinds[key] = "catalogue"
        else:
            r = rule_of(l.title)
            if r is not None:
                kinds[key] = "familles"
                family_reach.append((l, r))
    reached = {r for _, r in family_reach if _.scope.split("/")[0] in PRIMARY and _.scope.endswith("/maths")}
    for r in ALL_RULES:
        if r not in reached:
            problem(f"aucune leçon de mathématiques du primaire n'atteint la règle {r}")
    for l, r in family_reach:
        lvl, subj = l.scope.split("/")
        if not (lvl in PRIMARY and subj == "maths"):
            problem(f"{l.where}: « {l.title} » ({l.scope}) tombe par hasard sur la règle {r} des familles")

    # Knowledge-test minimums.
    for lvl in PRIMARY:
        for subj in ("maths", "francais"):
            n = sum(1 for l in lessons_by_scope.get(f"{lvl}/{subj}", []) if (l.scope, l.title) in kinds)
            if n < 4:
                problem(f"{lvl}/{subj}: seulement {n} leçons testables")

    # Sheets.
    fiches = OrderedDict()
    for l in all_lessons:
        key = (l.scope, l.title)
        has_ex = key in kinds
        figures = list(l.figures)
        if key in conj_by_key:
            figures = conjugation_figures(conj_by_key[key], conjugations) + figures
        needs = has_ex or l.scope.split("/")[0] in ("cm1", "6e")
        if not l.texts:
            if needs:
                problem(f"{l.where}: « {l.title} » ({l.scope}) n'a pas de fiche")
            continue
        fiches.setdefault(l.scope, OrderedDict())[l.code] = OrderedDict(
            markdown=sheet_markdown(l, has_ex), figures=figures)

    used_kinds = set()
    chart_kinds = set()
    images = 0
    for scope in fiches.values():
        for doc in scope.values():
            for fig in doc["figures"]:
                if fig["kind"] == "svg":
                    if "primitive" in fig:
                        used_kinds.add(fig["primitive"])
                elif fig["kind"] == "chart":
                    chart_kinds.add(fig["spec"]["kind"])
                else:
                    images += 1
                    drawn = {lv["fresco"] for lv in levels}
                    if fig["src"] not in drawn and not os.path.exists(os.path.join(OUT, fig["src"])):
                        problem(f"image absente du paquet : {fig['src']}")
    every_kind = ["NumberLine", "FractionDisc", "ColumnOperation", "TokenGroups", "PatternStrip", "Balance",
                  "Thermometer", "Clock", "UnitLadder", "Polygon", "MeasuredShape", "Solid", "Angle",
                  "SquaredGrid", "FrenchMap", "WorldMap", "Compass", "SolarSystem", "WaterCycle", "Timeline",
                  "FlowChain", "PictureCards", "SoundCard", "SentenceParts", "ConjugationCard"]
    for k in every_kind:
        if k not in used_kinds:
            problem(f"aucune fiche n'utilise la figure {k}")
    for k in ("bar", "line", "pie"):
        if k not in chart_kinds:
            problem(f"aucune fiche n'utilise de graphique {k}")
    if images == 0:
        problem("aucune fiche ne montre d'image")

    # Conjugation tables cover the catalogue.
    for e in catalogue.CONJUGATION:
        for v in e[4]:
            if v not in conjugations.get(e[3], {}):
                problem(f"conjugaison absente : {e[3]}/{v}")

    known_levels = {lv["key"] for lv in levels}
    for t in recitations["texts"]:
        if t["level"] not in known_levels:
            problem(f"récitation « {t['title']} » : niveau inconnu {t['level']}")
        if not t["author"] or not t["source"]:
            problem(f"récitation « {t['title']} » : il faut son auteur et sa source")
    # Every class has texts to learn, at least half of them from the French heritage.
    for lv in levels:
        own = [t for t in recitations["texts"] if t["level"] == lv["key"]]
        heritage = [t for t in own if t["author"] != OWN_AUTHOR]
        if len(own) < 4 or 2 * len(heritage) < len(own):
            problem(f"récitations de {lv['key']} : {len(own)} textes dont {len(heritage)} du patrimoine "
                    "(il en faut au moins 4, la moitié du patrimoine)")

    # Documents.
    curriculum = OrderedDict()
    curriculum["levels"] = []
    curriculum["lessons"] = OrderedDict()
    curriculum["curricula"] = OrderedDict()
    curriculum["renames"] = renames
    for level in levels:
        curricula = level.pop("_curricula")
        curriculum["levels"].append(level)
        for scope, domains in curricula.items():
            curriculum["lessons"][scope] = [OrderedDict(code=l.code, title=l.title) for l in lessons_by_scope[scope]]
            curriculum["curricula"][scope] = [
                OrderedDict(title=d["title"], chapters=[
                    OrderedDict(code=ch["code"], title=ch["title"],
                                lessons=[OrderedDict(code=l.code, title=l.title) for l in ch["lessons"]])
                    for ch in d["chapters"]])
                for d in domains]

    fiches_engine = OrderedDict()
    fiches_engine["pack"] = "Contenu Marvelin Brindel — programme, exercices, fiches et récitations écrits pour l'application."
    for level in curriculum["levels"]:
        for s in level["subjects"]:
            scope = f"{level['key']}/{s['key']}"
            n = len(curriculum["lessons"].get(scope, []))
            fiches_engine[scope] = typo(f"{s['title']} — {level['label']} : {n} leçons")

    docs = OrderedDict()
    docs["curriculum.json"] = curriculum
    docs["lessons.json"] = index
    docs["coded-registry.json"] = coded
    docs["conjugations.json"] = conjugations
    docs["geo.json"] = geo
    docs["fiches-engine.json"] = fiches_engine
    docs["fiches.json"] = fiches
    docs["recitations.json"] = recitations
    for name, bank in banks.items():
        docs[name] = bank

    if problems:
        for p in problems:
            print("PROBLÈME :", p)
        print(f"{len(problems)} problème(s) : rien n'est écrit.")
        return 1

    os.makedirs(OUT, exist_ok=True)
    write_ledger(ledger)
    keep = set(docs)
    for name in os.listdir(OUT):
        if name.endswith(".json") and name not in keep:
            os.remove(os.path.join(OUT, name))
    for name, doc in docs.items():
        with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
            json.dump(doc, f, ensure_ascii=False, indent=1)
            f.write("\n")
    frescos.write_all(os.path.join(OUT, FRESCO_DIR), curriculum["levels"])

    print(f"{len(curriculum['levels'])} niveaux, {sum(len(lv['subjects']) for lv in curriculum['levels'])} matières, "
          f"{len(all_lessons)} leçons, {sum(len(s) for s in fiches.values())} fiches")
    count = {}
    for v in kinds.values():
        count[v] = count.get(v, 0) + 1
    print("leçons avec exercices :", ", ".join(f"{k} {v}" for k, v in count.items()))
    for name in docs:
        print(f"  {name}: {os.path.getsize(os.path.join(OUT, name))} octets")
    return 0


if __name__ == "__main__":
    sys.exit(main())
