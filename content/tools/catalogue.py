"""The lessons that the engine's built-in catalogue serves, by scope and exact title.

The pack must hold each of them at its scope, listed in coded-registry.json.
"""

# (scope, title, tense phrase, tense key, verb keys)
CONJUGATION = [
    ("ce1/francais", "Le présent des verbes en -er", "au présent", "PRESENT", ["chanter", "jouer", "regarder"]),
    ("ce1/francais", "Le présent d'aller et faire", "au présent", "PRESENT", ["aller", "faire"]),
    ("ce1/francais", "Le futur des verbes en -er", "au futur", "FUTUR", ["chanter", "jouer"]),
    ("ce1/francais", "L'imparfait des verbes en -er", "à l'imparfait", "IMPARFAIT", ["chanter", "jouer"]),
    ("ce2/francais", "Le présent des verbes du premier groupe", "au présent", "PRESENT", ["chanter", "jouer", "regarder"]),
    ("ce2/francais", "Le présent des verbes du deuxième groupe", "au présent", "PRESENT", ["finir", "grandir", "choisir"]),
    ("ce2/francais", "Le présent d'être et avoir", "au présent", "PRESENT", ["etre", "avoir"]),
    ("ce2/francais", "Le présent d'aller, faire, dire, venir", "au présent", "PRESENT", ["aller", "faire", "dire", "venir"]),
    ("ce2/francais", "L'imparfait des verbes du premier groupe", "à l'imparfait", "IMPARFAIT", ["chanter", "jouer"]),
    ("ce2/francais", "L'imparfait des verbes du deuxième groupe", "à l'imparfait", "IMPARFAIT", ["finir", "grandir"]),
    ("ce2/francais", "L'imparfait d'être et avoir", "à l'imparfait", "IMPARFAIT", ["etre", "avoir"]),
    ("ce2/francais", "L'imparfait d'aller, faire, dire, venir", "à l'imparfait", "IMPARFAIT", ["aller", "faire", "dire", "venir"]),
    ("ce2/francais", "Le futur des verbes du premier groupe", "au futur", "FUTUR", ["chanter", "jouer"]),
    ("ce2/francais", "Le futur des verbes du deuxième groupe", "au futur", "FUTUR", ["finir", "grandir"]),
    ("ce2/francais", "Le futur d'être et avoir", "au futur", "FUTUR", ["etre", "avoir"]),
    ("ce2/francais", "Le futur d'aller, faire, dire, venir", "au futur", "FUTUR", ["aller", "faire", "dire", "venir"]),
    ("ce2/francais", "Le passé composé des verbes du premier groupe", "au passé composé", "PASSE_COMPOSE", ["chanter", "jouer"]),
    ("ce2/francais", "Le passé composé avec être et avoir", "au passé composé", "PASSE_COMPOSE", ["etre", "avoir", "aller"]),
    ("cm1/francais", "Le présent au CM1", "au présent", "PRESENT", ["chanter", "finir", "etre", "avoir", "aller", "faire"]),
    ("cm1/francais", "L'imparfait au CM1", "à l'imparfait", "IMPARFAIT", ["chanter", "finir", "etre", "avoir", "aller", "faire"]),
    ("cm1/francais", "Le futur simple au CM1", "au futur", "FUTUR", ["chanter", "finir", "etre", "avoir", "aller", "venir"]),
    ("cm1/francais", "Le passé composé au CM1", "au passé composé", "PASSE_COMPOSE", ["chanter", "jouer", "etre", "avoir", "aller"]),
    ("cm2/francais", "Le présent au CM2", "au présent", "PRESENT", ["chanter", "finir", "etre", "avoir", "aller", "venir"]),
    ("cm2/francais", "L'imparfait au CM2", "à l'imparfait", "IMPARFAIT", ["chanter", "finir", "etre", "avoir", "dire", "venir"]),
    ("cm2/francais", "Le futur simple au CM2", "au futur", "FUTUR", ["chanter", "finir", "etre", "avoir", "aller", "faire"]),
    ("cm2/francais", "Le passé composé au CM2", "au passé composé", "PASSE_COMPOSE", ["chanter", "etre", "avoir", "aller"]),
    ("5e/francais", "Les temps composés", "au passé composé", "PASSE_COMPOSE", ["chanter", "prendre", "partir", "voir"]),
    ("5e/francais", "Le passé antérieur et le futur antérieur", "au plus-que-parfait", "PLUS_QUE_PARFAIT", ["chanter", "finir", "partir", "etre"]),
    ("5e/francais", "Le conditionnel", "au conditionnel", "CONDITIONNEL", ["chanter", "etre", "avoir", "aller", "venir"]),
    ("5e/francais", "Le subjonctif présent", "au subjonctif présent", "SUBJONCTIF", ["chanter", "finir", "etre", "avoir", "aller", "faire"]),
    ("6e/francais", "Le présent de l'indicatif", "au présent", "PRESENT", ["chanter", "finir", "dire", "venir"]),
    ("6e/francais", "L'imparfait", "à l'imparfait", "IMPARFAIT", ["chanter", "finir", "faire", "venir"]),
    ("6e/francais", "Le passé simple", "au passé simple", "PASSE_SIMPLE", ["chanter", "finir", "prendre", "etre", "venir"]),
    ("6e/francais", "Le futur simple", "au futur simple", "FUTUR", ["chanter", "finir", "aller", "venir"]),
    ("6e/francais", "Le passé composé", "au passé composé", "PASSE_COMPOSE", ["chanter", "prendre", "partir", "voir"]),
    ("6e/francais", "Le plus-que-parfait", "au plus-que-parfait", "PLUS_QUE_PARFAIT", ["chanter", "finir", "partir", "etre"]),
]

GENERATOR = {
    "6e/maths": [
        "Lire et écrire les grands nombres", "Les nombres décimaux", "Comparer des décimaux", "Ranger des décimaux",
        "Encadrer un décimal", "Arrondir un décimal", "La demi-droite graduée", "Additionner des décimaux",
        "Soustraire des décimaux", "Multiplier des décimaux", "Multiplier par 10, 100, 1000", "Diviser par 10, 100, 1000",
        "La division euclidienne", "La division décimale", "Les priorités opératoires", "Les ordres de grandeur",
        "Lire et écrire une fraction", "Fraction et partage", "Les fractions égales", "Simplifier une fraction",
        "Comparer des fractions", "Prendre une fraction d'une quantité", "Additionner des fractions",
        "Multiples et diviseurs", "Les critères de divisibilité", "Nombres pairs et impairs",
        "Le coefficient de proportionnalité", "Le passage à l'unité", "Calculer un pourcentage", "Les échelles",
        "Les vitesses", "Calculer une moyenne", "Convertir des longueurs", "Convertir des masses",
        "Convertir des contenances", "Le périmètre d'un polygone", "Le périmètre du cercle", "L'aire du rectangle",
        "L'aire du triangle", "Convertir des aires", "Le volume du pavé droit", "Convertir des volumes",
        "Convertir des durées", "Calculer une durée", "Reconnaître un angle",
    ],
    "5e/maths": [
        "Découvrir les nombres relatifs", "Comparer des relatifs", "Additionner des relatifs", "Soustraire des relatifs",
        "Enchaîner des additions et soustractions", "Le repère et les coordonnées", "Comparer des fractions",
        "Additionner des fractions", "Soustraire des fractions", "Multiplier des fractions", "Fraction d'une quantité",
        "Calculer la valeur d'une expression", "Réduire une expression", "Développer avec la distributivité",
        "Tester une égalité", "Les nombres premiers", "Les puissances de 10", "Le produit en croix",
        "Appliquer un pourcentage", "Calculer un pourcentage", "Augmenter ou diminuer d'un pourcentage", "Les échelles",
        "Vitesse, distance, durée", "Effectifs et fréquences", "Calculer une moyenne", "L'étendue",
        "Le diagramme circulaire", "L'aire du parallélogramme", "L'aire du triangle", "L'aire du disque",
        "Le périmètre du cercle", "Le volume du prisme droit", "Le volume du cylindre", "Convertir des volumes",
        "La somme des angles d'un triangle", "L'inégalité triangulaire", "Les angles opposés par le sommet",
    ],
    "6e/anglais": ["Les verbes irréguliers au prétérit", "Le présent simple"],
    "6e/sciences": ["Calculer une vitesse"],
    "2de/maths": ["Les identités remarquables", "La fonction affine"],
    "2de/physique": ["La concentration"],
    "1re/scientifique": ["Le rayonnement solaire", "Le rendement des installations"],
    "tle/scientifique": ["L'empreinte carbone", "Les ordres de grandeur de l'énergie"],
}

# (scope, title, generator, share)
DRILL = [
    ("cm1/maths", "Lire et écrire une fraction", "gen_fraction_disc", 0.6),
    ("cm1/maths", "Placer une fraction sur une droite graduée", "gen_fraction_on_line", 0.6),
    ("cm1/maths", "L'aire du rectangle", "gen_area", 0.6),
    ("cm1/maths", "Qu'est-ce qu'une aire", "gen_area", 0.4),
    ("cm1/maths", "Le périmètre", "gen_perimeter", 0.6),
    ("cm1/maths", "Les quadrilatères", "gen_quadrilateral", 0.6),
    ("cm1/maths", "Les triangles particuliers", "gen_triangle_kind", 0.6),
    ("cm1/maths", "La symétrie axiale", "gen_symmetry_axes", 0.4),
    ("cm1/maths", "La multiplication posée à deux chiffres", "gen_column_multiplication", 0.6),
    ("cm2/maths", "L'aire du rectangle et du carré", "gen_area", 0.6),
    ("cm2/maths", "L'aire du triangle", "gen_triangle_area", 0.6),
    ("cm2/maths", "Le volume du pavé droit", "gen_solid", 0.35),
    ("cm2/maths", "Les solides et leurs patrons", "gen_solid", 0.6),
    ("cm2/maths", "La symétrie au CM2", "gen_symmetry_axes", 0.4),
    ("cm2/maths", "Les angles et le rapporteur", "gen_angle_kind", 0.6),
    ("cm2/maths", "Périmètre du cercle", "gen_circle_perimeter", 0.5),
]

DRILL_BANK = {
    "cm1/maths": ("cm1MathsExercises.json", "MATHS_CM1_BANKS"),
    "cm2/maths": ("cm2Exercises.json", "MATHS_CM2_BANKS"),
}

RIVERS_BANK = ("cm1MondeExercises.json", "GEOGRAPHIE_CM1_BANKS", "Les fleuves et les climats de France")

# (scope, title, continent or None for the capitals lessons)
SPECIAL = [
    ("cm1/maths", "Lire l'heure et calculer une durée"),
    ("6e/geographie", "Les capitales d'Europe"),
    ("6e/geographie", "Les capitales du monde"),
    ("5e/geographie", "Les capitales d'Afrique"),
    ("5e/geographie", "Les capitales d'Asie"),
    ("5e/geographie", "Les capitales des Amériques"),
    ("cm2/geographie", "Les grands fleuves de France au CM2"),
    ("cm1/geographie", "Les fleuves et les climats de France"),
]

CAPITAL_CONTINENT = {
    "Les capitales d'Europe": "Europe",
    "Les capitales du monde": None,
    "Les capitales d'Afrique": "Afrique",
    "Les capitales d'Asie": "Asie",
    "Les capitales des Amériques": "Amériques",
}


def all_entries():
    """Every catalogue (scope, title) pair with the kind of source that serves it."""
    out = []
    for scope, title, *_ in CONJUGATION:
        out.append((scope, title, "conjugaison"))
    for scope, titles in GENERATOR.items():
        for title in titles:
            out.append((scope, title, "générateur"))
    for scope, title, *_ in DRILL:
        out.append((scope, title, "entraînement"))
    for scope, title in SPECIAL:
        out.append((scope, title, "spécial"))
    return out
