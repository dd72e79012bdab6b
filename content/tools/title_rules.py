"""Which title rule of the primary families a lesson title reaches.

An authoring aid only: it lets the pack builder warn when a title lands on an unintended
family (rule 59, for instance, takes every title containing "angle", so "rectangle" too).
The engine's own catalogue is the authority; `brindel-cli check` reports what it decides.
"""

import re


def _digits_after(rest):
    m = re.match(r"[0-9]+", rest)
    return m.group(0) if m else None


def _exact_int(rest):
    return rest != "" and rest.isascii() and rest.isdigit()


def _column_addition(t):
    if t.startswith("Additions"):
        rest = t[len("Additions"):]
    elif t.startswith("Addition"):
        rest = t[len("Addition"):]
    else:
        return False
    for w in (" posées", " posée", " posés", " posé"):
        if rest.startswith(w):
            rest = rest[len(w):]
            break
    else:
        return False
    if rest.startswith(" de nombres"):
        rest = rest[len(" de nombres"):]
    for w in (" à deux chiffres", " à trois chiffres", " à quatre chiffres"):
        if rest.startswith(w):
            rest = rest[len(w):]
            break
    for w in (", avec retenues", ", avec retenue", ", sans retenues", ", sans retenue",
              " avec retenues", " avec retenue", " sans retenues", " sans retenue"):
        if rest.startswith(w):
            rest = rest[len(w):]
            break
    return rest == ""


def _rule26(t):
    for p in ("Décomposer des nombres", "Recomposer des nombres"):
        if t.startswith(p):
            rest = t[len(p):]
            if rest == "":
                return True
            if rest.startswith(" jusqu'à "):
                tail = rest[len(" jusqu'à "):]
                return tail != "" and re.fullmatch(r"[0-9\s]+", tail) is not None and re.search(r"[0-9]", tail) is not None
            return False
    return False


def _rule8b(t):
    if not t.startswith("Diviser par "):
        return False
    rest = t[len("Diviser par "):]
    return ("et " in rest and re.fullmatch(r"[0-9,\set]+", rest) is not None
            and rest[-1:].isdigit())


def _rule43(t):
    if t.startswith("Soustraction "):
        rest = t[len("Soustraction "):]
    elif t.startswith("Addition "):
        rest = t[len("Addition "):]
    else:
        return False
    if rest.startswith("avec un nombre "):
        rest = rest[len("avec un nombre "):]
    return rest in ("à un chiffre", "à trois chiffres", "à plusieurs chiffres")


def _rule75(t):
    p = "Multiplication posée d'un nombre à "
    if not t.startswith(p):
        return False
    rest = t[len(p):]
    d = _digits_after(rest)
    return d is not None and rest[len(d):].startswith(" chiffres")


def _rule20(t):
    m = re.fullmatch(r"Compter de ([0-9]+) en ([0-9]+)", t)
    return m is not None and m.group(1) == m.group(2)


def _sw(t, *ps):
    return any(t.startswith(p) for p in ps)


def _lc(low, *ns):
    return any(n in low for n in ns)


def rule_of(t):
    """The number of the first rule that accepts the title (8.1 and 8.2 for the two forms of 8), or None."""
    low = t.lower()
    rules = [
        (1, lambda: t.startswith("Table de ") and _digits_after(t[9:]) is not None),
        (2, lambda: "tables de multiplication de " in low),
        (3, lambda: t.startswith("Les tables de multiplication jusqu'à ")),
        (4, lambda: t == "Les tables de multiplication"),
        (5, lambda: t == "Les tables de division"),
        (6, lambda: t in ("Multiplication jusqu'à 5 × 5", "Multiplications jusqu'à 5 × 5")),
        (7, lambda: t == "Multiplier par un multiple de 10"),
        (8.1, lambda: t.startswith("Diviser par ") and _exact_int(t[12:])),
        (8.2, lambda: _rule8b(t)),
        (9, lambda: any(t.startswith(p) and _exact_int(t[len(p):]) for p in
                        ("Divisions avec un diviseur jusqu'à ", "Divisions à trou avec un diviseur jusqu'à "))),
        (10, lambda: _sw(t, "Comprendre la division", "Approche de la division", "Associer multiplication et division")),
        (11, lambda: t.startswith("Ajouter ") and _exact_int(t[8:])),
        (12, lambda: t.startswith("Soustraire ") and _exact_int(t[11:])),
        (13, lambda: "compléments à 10" in low),
        (14, lambda: t in ("Le double", "Moitié et double")),
        (15, lambda: t == "La moitié"),
        (16, lambda: "double plus un" in low),
        (17, lambda: "double moins un" in low),
        (18, lambda: t == "Demi, tiers et quart"),
        (19, lambda: _lc(low, "fractions simples", "comprendre les fractions")),
        (20, lambda: _rule20(t)),
        (21, lambda: t == "Suites de nombres croissants"),
        (22, lambda: t == "Suites de nombres décroissants"),
        (23, lambda: _sw(t, "Compléter des suites de nombres", "Suites de nombres")),
        (24, lambda: "ordre croissant et décroissant" in low),
        (25, lambda: t in ("Unités et dizaines", "Unités, dizaines et centaines",
                           "Unités, dizaines, centaines et milliers")),
        (26, lambda: _rule26(t)),
        (27, lambda: t.startswith("Compter des dizaines et des unités")),
        (28, lambda: t == "Tableau des nombres de 1 à 100"),
        (29, lambda: t.startswith("Droites graduées")),
        (30, lambda: t.startswith("Comparer des nombres")),
        (31, lambda: _sw(t, "Ordonner des nombres", "Comparer et ranger des nombres", "Comparer et ordonner des nombres")),
        (32, lambda: "pairs et impairs" in low),
        (33, lambda: _sw(t, "Compter des collections", "Apprendre à compter")
         or (t.startswith("Compter jusqu'à ") and _digits_after(t[len("Compter jusqu'à "):]) is not None)),
        (34, lambda: t == "Estimer à la dizaine la plus proche"),
        (35, lambda: t in ("Estimer le résultat d'une addition", "Estimer des sommes")),
        (36, lambda: t in ("Estimer le résultat d'une soustraction", "Estimer des différences")),
        (37, lambda: t == "Estimer des produits"),
        (38, lambda: _lc(low, "multiple de 10", "multiples de 10")),
        (39, lambda: t in ("10 de plus ou de moins", "100 de plus ou de moins")),
        (40, lambda: _column_addition(t) or t == "Les additions posées"),
        (41, lambda: _sw(t, "Soustraction posée", "Soustractions posées", "Soustraction posées",
                         "Soustractions posée", "Les soustractions posées")),
        (42, lambda: t == "Additions posées à trou"),
        (43, lambda: _rule43(t)),
        (44, lambda: _sw(t, "L'addition réitérée", "Addition réitérée")),
        (45, lambda: t in ("Comprendre la multiplication", "Approche de la multiplication")),
        (46, lambda: t == "Comprendre l'addition et la soustraction"),
        (47, lambda: t == "Comprendre l'addition"),
        (48, lambda: t == "Comprendre la soustraction"),
        (49, lambda: t.startswith("Trouver les additions correspondant à une somme")),
        (50, lambda: "à trou" in low and _lc(low, "addition", "soustraction")),
        (51, lambda: _sw(t, "Addition et soustraction", "Additions et soustractions",
                         "Addition et soustractions", "Additions et soustraction")),
        (52, lambda: _sw(t, "Additions ", "Addition ", "Additionner jusqu'à", "Addition jusqu'à")),
        (53, lambda: t.startswith("Soustra") and ("jusqu'à" in t or ": nombres" in t)),
        (54, lambda: t in ("Convertir des longueurs", "Convertir des longueur",
                           "Convertir des unités de longueurs", "Convertir des unités de longueur")),
        (55, lambda: t in ("Convertir des masses", "Convertir des masse",
                           "Convertir des unités de masses", "Convertir des unités de masse")),
        (56, lambda: t in ("Convertir des volumes", "Convertir des volume", "Convertir des unités de volumes",
                           "Convertir des unités de volume", "Contenances")),
        (57, lambda: _lc(low, "unités de temps", "durées et dates") or low == "temps"),
        (58, lambda: "classification des triangles" in low),
        (59, lambda: "angle" in low),
        (60, lambda: low == "les droites" or "parallèles" in low),
        (61, lambda: t == "Le cercle"),
        (62, lambda: "symétrie" in low),
        (63, lambda: _lc(low, "solide", "empreinte")),
        (64, lambda: _lc(low, "figures planes", "côtés et sommets")),
        (65, lambda: _lc(low, "propriété de l'addition", "propriétés de l'addition", "commutativité")),
        (66, lambda: _lc(low, "propriété de la multiplication", "propriétés de la multiplication")),
        (67, lambda: t.startswith("Trouver les soustractions correspondant à une différence")),
        (68, lambda: t.startswith("Trouver les additions et soustractions correspondant à un résultat")),
        (69, lambda: _sw(t, "Soustraire un nombre à un chiffre d'un nombre à deux chiffres",
                         "Soustraire des nombres à deux chiffres")),
        (70, lambda: t.startswith("Additionner et soustraire")),
        (71, lambda: t.startswith("Multiplications à trou")),
        (72, lambda: _lc(low, "groupes égaux", "partager en groupes")),
        (73, lambda: "nombres premiers et composés" in low),
        (74, lambda: "valeur d'un chiffre" in low),
        (75, lambda: _rule75(t)),
        (76, lambda: _sw(t, "Additions, soustractions, multiplications et divisions",
                         "Additionner, soustraire, multiplier et diviser")),
        (77, lambda: t.startswith("Sens de la division")),
        (78, lambda: t.startswith("Périmètre")),
        (79, lambda: t == "Comparer des longueurs"),
        (80, lambda: t == "Comparer des masses"),
        (81, lambda: _lc(low, "thermomètre", "température")),
        (82, lambda: _lc(low, "quadrillage", "coordonnées", "repère du plan", "localiser un objet", "situer un objet")),
        (83, lambda: "suite de dessins" in low),
        (84, lambda: t == "Mesurer des longueurs à l'aide d'objets"),
        (85, lambda: t == "Mesurer avec une règle"),
        (86, lambda: t == "Comparer des volumes"),
    ]
    for number, test in rules:
        if test():
            return number
    return None


ALL_RULES = [n for n in range(1, 87) if n != 8] + [8.1, 8.2]
