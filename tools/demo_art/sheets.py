"""The engine-named sheets: every piece of demo/layout/sheets.json drawn at
exactly the device rectangle the engine cuts from it."""

import math

import cairo

from canvas import colour_of, draw_label, new_picture


def expand_pieces(sheet, name, fill_label):
    """The sheet's pieces with every repeat written out and labels filled."""
    pieces = []
    for piece in sheet["pieces"]:
        repeat = piece.get("repeat", {"count": 1, "step": [0, 0], "first": 0})
        x, y, w, h = piece["rect"]
        for i in range(repeat["count"]):
            label = fill_label(piece["label"], name, repeat["first"] + i)
            rect = [x + i * repeat["step"][0], y + i * repeat["step"][1], w, h]
            pieces.append({"rect": rect, "label": label, "shows": piece["shows"], "letters": piece.get("letters"),
                           "frame": repeat["first"] + i})
    return pieces


class LabelFiller:
    """Fills a piece's label: {name} the sheet's name, {n} the repeat count,
    {thumbnail} the picture the game shows in thumbnail cell {n}, {title}
    the title of track {n}."""

    def __init__(self, thumbnails, music_titles):
        self.thumbnails = thumbnails
        self.music_titles = music_titles

    def __call__(self, label, name, n):
        if "{thumbnail}" in label:
            label = label.replace("{thumbnail}", self.thumbnails.label(name, n))
        if "{title}" in label:
            label = label.replace("{title}", self.music_titles[n])
        return label.replace("{name}", name).replace("{n}", str(n))


# How each kind of piece looks: fill colour lightness, fill opacity, outline.
PIECE_STYLES = {
    "highlight": (1.0, 0.95, True),
    "selected": (0.9, 0.95, True),
    "playing": (0.8, 0.95, True),
    "button": (0.7, 0.9, True),
    "tab": (0.6, 0.9, True),
    "panel": (0.4, 0.75, True),
    "frame": (0.3, 0.6, False),
    "cell-frame": (0.8, 0.0, True),
    "plate": (0.5, 0.85, True),
    "portrait": (0.7, 1.0, False),
    "background": (0.35, 1.0, False),
    "current": (1.0, 1.0, True),
    "title": (0.5, 0.0, False),
    "logo": (0.8, 1.0, True),
    "caption": (0.5, 0.0, False),
    "label": (0.45, 0.8, True),
    "row": (0.3, 0.7, True),
    "box": (0.15, 1.0, True),
    "track": (0.2, 0.9, True),
    "bar": (0.3, 0.8, True),
    "cell": (0.25, 0.7, True),
}
DEFAULT_STYLE = (0.6, 0.9, True)
# The one colour of everything lit or chosen, bright against the dark rows
# and cells it lies on; the gold of the title's ending-picture frames too.
LIT = (1.0, 0.78, 0.2)
# Pieces that stand for a picture: the picture named by their label.
PICTURE_PIECES = ("thumbnail", "picture", "ending")
# The frames of the page-end icon turn a star a full fifth of a turn.
ICON_FRAMES = 7


def draw_cut_out(context, left, top, width, height, colour):
    """A stylised figure: head and body, transparent around them."""
    context.set_source_rgba(*colour, 1.0)
    radius = min(width, height) * 0.2
    context.arc(left + width / 2, top + radius * 1.2, radius, 0, 2 * math.pi)
    context.fill()
    context.move_to(left + width * 0.15, top + height)
    context.line_to(left + width / 2, top + radius * 2.2)
    context.line_to(left + width * 0.85, top + height)
    context.close_path()
    context.fill()


def draw_selection(context, left, top, width, height, scale):
    """A chosen row or cell: a warm wash over what it lies on, inside a
    thick border, so what lies under it still reads."""
    line = max(2, scale.x(6))
    context.set_source_rgba(*LIT, 0.3)
    context.paint()
    context.set_line_width(line)
    context.set_source_rgba(*LIT, 1.0)
    context.rectangle(left + line / 2, top + line / 2, width - line, height - line)
    context.stroke()


def draw_star(context, x, y, radius, turn):
    """A five-pointed star turned by turn (a fraction of a whole turn)."""
    for k in range(10):
        angle = math.pi * k / 5 - math.pi / 2 + 2 * math.pi * turn
        r = radius if k % 2 == 0 else radius * 0.45
        context.line_to(x + r * math.cos(angle), y + r * math.sin(angle))
    context.close_path()


def draw_wait_icon(context, left, top, width, height, frame):
    """One frame of the page-end icon: a star that turns and glows brighter
    towards the middle of its loop."""
    phase = math.sin(math.pi * frame / ICON_FRAMES)
    x, y = left + width / 2, top + height / 2
    radius = min(width, height) * (0.36 + 0.08 * phase)
    glow = cairo.RadialGradient(x, y, 0, x, y, radius * 1.3)
    glow.add_color_stop_rgba(0, 1, 0.95, 0.6, 0.5 + 0.4 * phase)
    glow.add_color_stop_rgba(1, 1, 0.9, 0.5, 0)
    context.set_source(glow)
    context.paint()
    draw_star(context, x, y, radius, frame / (5.0 * ICON_FRAMES))
    context.set_source_rgba(*LIT, 1.0)
    context.fill_preserve()
    context.set_line_width(max(1.0, radius / 8))
    context.set_source_rgba(0.45, 0.25, 0.0, 1.0)
    context.stroke()


def draw_knob(context, left, top, width, height):
    """A slider's knob: a rounded light handle with grip lines across it."""
    inset = max(1.0, min(width, height) / 10)
    x, y, w, h = left + inset, top + inset, width - 2 * inset, height - 2 * inset
    radius = min(w, h) / 3
    context.new_sub_path()
    context.arc(x + w - radius, y + radius, radius, -math.pi / 2, 0)
    context.arc(x + w - radius, y + h - radius, radius, 0, math.pi / 2)
    context.arc(x + radius, y + h - radius, radius, math.pi / 2, math.pi)
    context.arc(x + radius, y + radius, radius, math.pi, 3 * math.pi / 2)
    context.close_path()
    shine = cairo.LinearGradient(x, 0, x + w, 0)
    shine.add_color_stop_rgb(0, 1.0, 0.95, 0.8)
    shine.add_color_stop_rgb(1, *LIT)
    context.set_source(shine)
    context.fill_preserve()
    context.set_line_width(inset)
    context.set_source_rgb(0.3, 0.2, 0.05)
    context.stroke()
    context.set_line_width(max(1.0, inset / 2))
    for k in (-1, 0, 1):
        grip = top + height / 2 + k * h / 6
        context.move_to(x + w * 0.25, grip)
        context.line_to(x + w * 0.75, grip)
    context.stroke()


def oval_path(context, left, top, width, height):
    context.save()
    context.translate(left + width / 2, top + height / 2)
    context.scale(width / 2, height / 2)
    context.new_path()
    context.arc(0, 0, 1, 0, 2 * math.pi)
    context.restore()


def draw_ending(context, picture, left, top, width, height, scale, painter):
    """An ending's picture in an oval with a gold rim, its middle kept."""
    rim = max(2, scale.x(6))
    inner = (left + rim / 2, top + rim / 2, width - rim, height - rim)
    context.save()
    oval_path(context, *inner)
    context.clip()
    painter.paint_scaled(context, picture, left, top, width, height, centred=True)
    context.restore()
    oval_path(context, *inner)
    context.set_line_width(rim)
    context.set_source_rgba(*LIT, 1.0)
    context.stroke()


def draw_piece(context, piece, scale, name, painter):
    left, top, width, height = scale.rect(piece["rect"])
    if width <= 0 or height <= 0:
        return
    shows = piece["shows"]
    lightness, opacity, outline = PIECE_STYLES.get(shows, DEFAULT_STYLE)
    colour = colour_of(name + shows + piece["label"], lightness)
    context.save()
    # Nothing spills into the neighbouring pieces the engine cuts.
    context.rectangle(left, top, width, height)
    context.clip()
    if shows in PICTURE_PIECES:
        if shows == "ending":
            draw_ending(context, piece["label"], left, top, width, height, scale, painter)
        elif piece["label"]:
            painter.paint_scaled(context, piece["label"], left, top, width, height)
        context.restore()
        return
    if shows == "selection":
        draw_selection(context, left, top, width, height, scale)
    elif shows == "icon":
        draw_wait_icon(context, left, top, width, height, piece["frame"])
    elif shows == "knob":
        draw_knob(context, left, top, width, height)
    else:
        if shows == "portrait":
            draw_cut_out(context, left, top, width, height, colour)
        elif shows == "background":
            gradient = cairo.LinearGradient(left, top, left, top + height)
            gradient.add_color_stop_rgb(0, *colour)
            gradient.add_color_stop_rgb(1, *(c * 0.4 for c in colour))
            context.set_source(gradient)
            context.paint()
        elif shows == "chosen":
            context.set_source_rgba(*LIT, 1.0)
            context.paint()
        elif opacity > 0:
            context.set_source_rgba(*colour, opacity)
            context.paint()
        if outline:
            line = max(1, min(2, min(width, height) // 16))
            context.set_line_width(line)
            context.set_source_rgba(1, 1, 1, 1)
            context.rectangle(left + line / 2, top + line / 2, width - line, height - line)
            context.stroke()
        letters = scale.y(piece["letters"]) if piece.get("letters") else None
        draw_label(context, piece["label"], left, top, width, height, letters)
    context.restore()


def draw_sheet(sheet, name, scale, fill_label, painter):
    surface, context = new_picture(scale.x(sheet["design"][0]), scale.y(sheet["design"][1]), sheet["kind"])
    for piece in expand_pieces(sheet, name, fill_label):
        draw_piece(context, piece, scale, name, painter)
    surface.flush()
    return surface
