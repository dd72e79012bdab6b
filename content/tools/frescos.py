"""The class pictures ("fresques"): one drawn landscape per level, written as standalone SVG.

Each stage has its own sky and colours; each level adds its own motifs (letters and numbers for
the youngest, tools and maps later, stars and formulas at the lycée) so that the class cards of
the hall can be told apart at a glance.
"""

import os
import random

W, H = 1200, 420

STAGE_SKY = {
    "primaire": ("#FCE9C0", "#F7C978", "#4A9D5C", "#6FBF73"),
    "college": ("#CFE3F5", "#7FB0E0", "#3E7D5A", "#5E9E6E"),
    "lycee": ("#1D3A57", "#4A6D9B", "#24445F", "#35607F"),
}

MOTIFS = {
    "cp": ["A", "b", "1", "2", "3", "ou", "é"],
    "ce1": ["ch", "on", "10", "+", "×", "5"],
    "ce2": ["100", "÷", "½", "gn", "ill"],
    "cm1": ["¾", "cm²", "Loire", "1 000", "∠"],
    "cm2": ["π", "km", "CM2", "0,5", "Seine"],
    "6e": ["6e", "7,25", "⅔", "N", "E"],
    "5e": ["−3", "x", "%", "Rome", "H₂O"],
    "4e": ["a²", "√", "1789", "ADN", "Ω"],
    "3e": ["f(x)", "sin", "1945", "Brevet", "∞"],
    "2de": ["(a+b)²", "mol", "y = ax + b", "SES"],
    "1re": ["☀", "kWh", "Δ", "1re"],
    "tle": ["CO₂", "∫", "Bac", "Tle", "ℝ"],
}


def _hills(rnd, base_y, color, amp):
    pts = [f"M 0 {H}", f"L 0 {base_y}"]
    x = 0
    while x < W:
        nx = x + rnd.randint(140, 260)
        cy = base_y - rnd.randint(amp // 2, amp)
        pts.append(f"Q {x + (nx - x) // 2} {cy} {min(nx, W)} {base_y + rnd.randint(-10, 10)}")
        x = nx
    pts.append(f"L {W} {H} Z")
    return f'<path d="{" ".join(pts)}" fill="{color}"/>'


def fresco_svg(level):
    key = level["key"]
    stage = level["stage"]
    sky_top, sky_bottom, hill_far, hill_near = STAGE_SKY[stage]
    rnd = random.Random(key)
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {W} {H}" width="{W}" height="{H}" role="img" '
        f'aria-label="Paysage de la classe de {level["label"]}">',
        "<defs>",
        f'<linearGradient id="ciel" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{sky_top}"/>'
        f'<stop offset="1" stop-color="{sky_bottom}"/></linearGradient>',
        "</defs>",
        f'<rect width="{W}" height="{H}" fill="url(#ciel)"/>',
    ]
    if stage == "lycee":
        for _ in range(60):
            parts.append(f'<circle cx="{rnd.randint(0, W)}" cy="{rnd.randint(0, 220)}" r="{rnd.choice([1, 1.5, 2])}" '
                         f'fill="#FFFFFF" opacity="{rnd.choice([0.5, 0.7, 0.9])}"/>')
        parts.append('<circle cx="980" cy="90" r="46" fill="#F4E9C8"/><circle cx="1000" cy="78" r="40" fill="#1D3A57"/>')
    else:
        sx = rnd.randint(1060, 1110)
        parts.append(f'<circle cx="{sx}" cy="96" r="58" fill="#F5B342" opacity="0.95"/>')
        for i in range(12):
            parts.append(f'<rect x="{sx - 3}" y="{96 - 92}" width="6" height="22" rx="3" fill="#F5B342" '
                         f'transform="rotate({i * 30} {sx} 96)"/>')
        for _ in range(3):
            cx, cy = rnd.randint(80, 700), rnd.randint(50, 150)
            parts.append(f'<g fill="#FFFFFF" opacity="0.85"><ellipse cx="{cx}" cy="{cy}" rx="62" ry="22"/>'
                         f'<ellipse cx="{cx + 38}" cy="{cy - 14}" rx="40" ry="24"/>'
                         f'<ellipse cx="{cx - 34}" cy="{cy - 8}" rx="30" ry="18"/></g>')
    parts.append(_hills(rnd, 300, hill_far, 90))
    # The school house on the far hill.
    hx = rnd.randint(160, 420)
    parts.append(f'<g><rect x="{hx}" y="236" width="150" height="80" fill="#F4E9C8" stroke="#1D3A57" stroke-width="3"/>'
                 f'<path d="M {hx - 12} 240 L {hx + 75} 186 L {hx + 162} 240 Z" fill="#C46B6B" stroke="#1D3A57" stroke-width="3"/>'
                 f'<rect x="{hx + 62}" y="270" width="26" height="46" fill="#1D3A57"/>'
                 f'<rect x="{hx + 16}" y="256" width="28" height="22" fill="#7FB0E0" stroke="#1D3A57" stroke-width="2"/>'
                 f'<rect x="{hx + 106}" y="256" width="28" height="22" fill="#7FB0E0" stroke="#1D3A57" stroke-width="2"/>'
                 f'<circle cx="{hx + 75}" cy="218" r="11" fill="#FFFFFF" stroke="#1D3A57" stroke-width="2"/></g>')
    parts.append(_hills(rnd, 350, hill_near, 60))
    # Trees along the near hill.
    for _ in range(rnd.randint(4, 7)):
        tx = rnd.randint(20, W - 20)
        parts.append(f'<g><rect x="{tx - 4}" y="330" width="8" height="30" fill="#6B4A2B"/>'
                     f'<circle cx="{tx}" cy="322" r="{rnd.randint(16, 24)}" fill="#2F6B3F"/></g>')
    # Floating motifs of the level.
    colors = ["#1D3A57", "#C46B6B", "#6c5ce7", "#0E9F8E", "#C89B3C"] if stage != "lycee" else \
        ["#E8C87A", "#7FB0E0", "#FFFFFF", "#F5B342"]
    for i, m in enumerate(MOTIFS.get(key, [])):
        x = 440 + i * 85 + rnd.randint(-15, 15)
        y = 150 + rnd.randint(-60, 60)
        parts.append(f'<text x="{x}" y="{y}" font-family="sans-serif" font-size="{rnd.randint(30, 44)}" '
                     f'font-weight="700" fill="{rnd.choice(colors)}" opacity="0.8" '
                     f'transform="rotate({rnd.randint(-12, 12)} {x} {y})">{_esc(m)}</text>')
    parts.append("</svg>")
    return "".join(parts) + "\n"


def _esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def write_all(folder, levels):
    os.makedirs(folder, exist_ok=True)
    for level in levels:
        with open(os.path.join(folder, f"{level['key']}.svg"), "w", encoding="utf-8") as f:
            f.write(fresco_svg(level))
