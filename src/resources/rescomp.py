#!/usr/bin/env python3
"""Resource compiler: turns the program's resource files (*.res.txt) into C++
tables that are compiled into the program.

Usage: rescomp.py OUT.cpp FILE.res.txt...

File format
-----------
Line oriented, UTF-8 text; every text is stored as Windows-1252 bytes. A line
whose first character (after blanks) is "#" is a comment; blank lines are
ignored. Texts are written in
double quotes with the C escapes \\n \\t \\" \\\\ and \\xHH. Numbers are decimal.
Words of the form key=value give options; a colour is #RRGGBB or "none"
(transparent).

  string ID "text"                      one entry of the string table

  menubar ID                            a menu bar
    menu "title" [id=N]                 a drop-down menu (N: its number, by
      item CMD "text" [disabled] [checked]   which it is enabled as a whole)
      sep                               a separator line
      menu "title" [id=N] ... end       a sub-menu, nested to any depth
    end
    accel CMD "Shift+Ctrl+X"            an accelerator beside those that the
  end                                   item texts give after "\\t"

  Accelerators: every item whose text holds "\\t" followed by a key such as
  "Ctrl+N", "Shift+Ctrl+F" or "Shift+Return" gets that accelerator. Keys:
  a letter, a digit, Return, Tab, Backspace, Escape, Delete, F1-F12, or one
  of + - = ; modifiers Shift, Ctrl, Alt.

  dialog ID "title" [modeless] [w=N] [h=N]          a dialog (modal unless
    controls...                                      modeless)
  end
  window ID "title" [type=doc|plain|noborder|dbl] [w=N] [h=N]
         [menubar=N] [size] [close] [hscroll] [vscroll] [iconize] [maximized]
         [invisible]
    controls...
  end

  A control line:  [|] [side] KIND ID ["label"] [w=N] [h=N] [at=L,T,W,H]
                   [res=N] [flags...]
  KIND is button, check, radio, edit, text, list, listbutton, listedit, icon,
  hscroll, vscroll or textedit; flags are default, hidden, disabled, checked,
  multi, sorted, password, readonly, border. Controls are laid out in rows,
  top to bottom: a line starting with "|" continues the row of the line
  before; "side" puts the control into the column at the right of the rows
  (the usual place of OK, Cancel and Help); "at=" places it exactly and
  outside the flow. Sizes default by kind and label.
    group "label" [id=N]  ...  endgroup   a group box around its rows

  image ID w=N h=N [name="n"]           a picture, one row of pixels per
    pal C #RRGGBB                       quoted line, one character a pixel,
    "rows..."                           each character given by a "pal" line
  end
  icon ID ...        same, an icon (32 x 32 by custom)
  cursor ID ... hot=X,Y                 same, with the pointer's hot spot
  glyph ID "TEXT" w=N h=N [fg=#..] [bg=#..] [box] [scale=N]
                     a generated picture: TEXT in the built-in 3 x 5 pixel
                     font, centred; "|" in TEXT breaks the line
  banner ID "TEXT" w=N h=N [name="n"] [sub="small text"] [fg=] [bg=] [bg2=]
                     a generated picture with a shaded background and large
                     text (splash and About pictures)

  velm "name" file=PATH                 a built-in page or image served by
  velm "name" gif=ID                    name: a file's bytes (relative to the
                                        resource file), or a GIF made from
                                        image ID
Any error stops the compiler with "FILE:LINE: message".
"""

import os
import re
import sys


class ResError(Exception):
    pass


# ---------------------------------------------------------------- lexing

TOKEN = re.compile(r'\s*(?:("(?:[^"\\]|\\.)*")|([^\s"]+))')


def unquote(tok, where):
    """The bytes of a quoted text: Windows-1252, with \\xHH giving a raw byte."""
    body = tok[1:-1]
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c == '\\':
            i += 1
            if i >= len(body):
                raise ResError(f"{where}: bad escape at end of text")
            e = body[i]
            if e in 'nt"\\':
                out += {'n': b'\n', 't': b'\t', '"': b'"', '\\': b'\\'}[e]
            elif e == 'x':
                h = body[i + 1:i + 3]
                if not re.fullmatch(r'[0-9A-Fa-f]{2}', h):
                    raise ResError(f"{where}: bad \\x escape")
                out.append(int(h, 16))
                i += 2
            else:
                raise ResError(f"{where}: unknown escape \\{e}")
        else:
            try:
                out += c.encode('cp1252')
            except UnicodeEncodeError:
                raise ResError(f"{where}: \"{c}\" cannot be written in Windows-1252")
        i += 1
    return bytes(out)


def tokenize(line, where):
    toks = []
    pos = 0
    if line.lstrip().startswith('#'):
        return toks
    while pos < len(line):
        m = TOKEN.match(line, pos)
        if not m or m.end() == pos:
            break
        if m.group(1) is not None:
            toks.append(('str', unquote(m.group(1), where)))
        else:
            w = m.group(2)
            if w.startswith('"'):
                raise ResError(f"{where}: unterminated text")
            toks.append(('word', w))
        pos = m.end()
    rest = line[pos:].strip()
    if rest.startswith('"'):
        raise ResError(f"{where}: unterminated text")
    return toks


class Line:
    def __init__(self, path, num, toks):
        self.path = path
        self.num = num
        self.toks = toks

    @property
    def where(self):
        return f"{self.path}:{self.num}"

    def err(self, msg):
        return ResError(f"{self.where}: {msg}")


def read_lines(path):
    lines = []
    with open(path, encoding='utf-8') as f:
        for num, raw in enumerate(f, 1):
            raw = raw.rstrip('\n')
            toks = tokenize(raw, f"{path}:{num}")
            if toks:
                lines.append(Line(path, num, toks))
    return lines


def parse_int(line, text, what, lo=-32768, hi=32767):
    if not re.fullmatch(r'-?\d+', text):
        raise line.err(f"{what} must be a number, not \"{text}\"")
    v = int(text)
    if v < lo or v > hi:
        raise line.err(f"{what} {v} out of range {lo}..{hi}")
    return v


def parse_colour(line, text):
    if text == 'none':
        return None
    if not re.fullmatch(r'#[0-9A-Fa-f]{6}', text):
        raise line.err(f"bad colour \"{text}\" (want #RRGGBB or none)")
    return int(text[1:], 16)


def split_opts(line, toks):
    """Returns (positional tokens, options dict, flag set)."""
    pos, opts, flags = [], {}, []
    toks = list(toks)
    merged = []
    i = 0
    while i < len(toks):
        kind, val = toks[i]
        # key="quoted text" arrives as two tokens
        if kind == 'word' and val.endswith('=') and i + 1 < len(toks) and toks[i + 1][0] == 'str':
            merged.append(('word', val + toks[i + 1][1].decode('cp1252')))
            i += 2
            continue
        merged.append((kind, val))
        i += 1
    for kind, val in merged:
        if kind == 'word' and '=' in val:
            k, _, v = val.partition('=')
            if k in opts:
                raise line.err(f"option {k} given twice")
            opts[k] = v
        elif kind == 'word' and pos and not re.fullmatch(r'-?\d+', val):
            flags.append(val)
        else:
            pos.append((kind, val))
    return pos, opts, flags


# ---------------------------------------------------------------- model

class Res:
    def __init__(self):
        self.strings = {}        # id -> bytes
        self.menubars = {}       # id -> (menus, accels)
        self.wins = {}           # id -> (windef, [ctldefs])
        self.images = {}         # id -> dict
        self.named_images = {}   # name -> id
        self.velm = {}           # name -> bytes or ('gif', id, line)
        self.origin = {}         # (kind, id) -> where


def check_new(res, kind, key, line):
    if (kind, key) in res.origin:
        raise line.err(f"{kind} {key} already defined at {res.origin[(kind, key)]}")
    res.origin[(kind, key)] = line.where


# ---------------------------------------------------------------- accelerators

KEYNAMES = {'RETURN': 13, 'ENTER': 13, 'TAB': 9, 'BACKSPACE': 8, 'ESCAPE': 27, 'ESC': 27,
            'DELETE': 127, 'DEL': 127}


def parse_accel(line, spec):
    parts = spec.replace(' ', '').split('+')
    # "Ctrl++" means Ctrl and the plus key
    if spec.endswith('++'):
        parts = parts[:-2] + ['+']
    mods = 0
    for p in parts[:-1]:
        u = p.upper()
        if u == 'SHIFT':
            mods |= 1
        elif u in ('CTRL', 'CONTROL'):
            mods |= 2
        elif u == 'ALT':
            mods |= 4
        else:
            raise line.err(f"unknown modifier \"{p}\" in accelerator \"{spec}\"")
    k = parts[-1]
    u = k.upper()
    if len(k) == 1 and (k.isalnum() or k in '+-=;,./'):
        key = ord(u)
    elif u in KEYNAMES:
        key = KEYNAMES[u]
    elif re.fullmatch(r'F([1-9]|1[0-2])', u):
        key = 1000 + int(u[1:])
    else:
        raise line.err(f"unknown key \"{k}\" in accelerator \"{spec}\"")
    return key, mods


def accel_from_text(text):
    """The accelerator hint after a tab, or None."""
    s = text.decode('cp1252')
    if '\t' not in s:
        return None
    return s.split('\t', 1)[1].strip()


# ---------------------------------------------------------------- menus

def parse_menubar(res, lines, i, head):
    pos, opts, flags = split_opts(head, head.toks[1:])
    if len(pos) != 1 or flags or opts:
        raise head.err("menubar wants exactly one number")
    mid = parse_int(head, pos[0][1], "menu bar id", 1)
    check_new(res, 'menubar', mid, head)
    menus, accels, i = parse_menu_items(lines, i, head, top=True)
    if not menus:
        raise head.err(f"menu bar {mid} has no menus")
    tags = {}

    def walk(items):
        for it in items:
            if it['sep']:
                continue
            if it['children'] is not None:
                walk(it['children'])
                continue
            spec = accel_from_text(it['text'])
            if spec:
                key, mods = parse_accel(it['line'], spec)
                accels.append((key, mods, it['tag'], it['line']))
    walk(menus)
    seen = {}
    for key, mods, tag, ln in accels:
        if (key, mods) in seen and seen[(key, mods)] != tag:
            raise ln.err(f"accelerator used twice in menu bar {mid} (commands {seen[(key, mods)]} and {tag})")
        seen[(key, mods)] = tag
    res.menubars[mid] = (menus, accels)
    return i


def parse_menu_items(lines, i, head, top):
    items, accels = [], []
    while i < len(lines):
        ln = lines[i]
        kw = ln.toks[0][1] if ln.toks[0][0] == 'word' else None
        i += 1
        if kw == 'end':
            if len(ln.toks) != 1:
                raise ln.err("nothing may follow end")
            return items, accels, i
        if kw == 'menu':
            pos, opts, flags = split_opts(ln, ln.toks[1:])
            if len(pos) != 1 or pos[0][0] != 'str':
                raise ln.err("menu wants a title in quotes")
            for k in opts:
                if k != 'id':
                    raise ln.err(f"unknown option {k}")
            tag = parse_int(ln, opts['id'], "menu id", 1) if 'id' in opts else 0
            enabled = 'disabled' not in flags
            for f in flags:
                if f != 'disabled':
                    raise ln.err(f"unknown flag {f}")
            children, sub_acc, i = parse_menu_items(lines, i, ln, top=False)
            accels.extend(sub_acc)
            items.append(dict(tag=tag, text=pos[0][1], sep=False, enabled=enabled, checked=False,
                              children=children, line=ln))
        elif top:
            if kw == 'accel':
                pos, opts, flags = split_opts(ln, ln.toks[1:])
                if len(pos) != 2 or pos[1][0] != 'str' or flags or opts:
                    raise ln.err('accel wants a command number and a key in quotes')
                tag = parse_int(ln, pos[0][1], "command", 1)
                key, mods = parse_accel(ln, pos[1][1].decode('cp1252'))
                accels.append((key, mods, tag, ln))
            else:
                raise ln.err(f"a menu bar holds menus and accel lines, not \"{ln.toks[0][1]}\"")
        elif kw == 'sep':
            if len(ln.toks) != 1:
                raise ln.err("nothing may follow sep")
            items.append(dict(tag=0, text=b'', sep=True, enabled=True, checked=False, children=None, line=ln))
        elif kw == 'item':
            pos, opts, flags = split_opts(ln, ln.toks[1:])
            if len(pos) != 2 or pos[1][0] != 'str' or opts:
                raise ln.err('item wants a command number and a text in quotes')
            tag = parse_int(ln, pos[0][1], "command", 1)
            for f in flags:
                if f not in ('disabled', 'checked'):
                    raise ln.err(f"unknown flag {f}")
            items.append(dict(tag=tag, text=pos[1][1], sep=False, enabled='disabled' not in flags,
                              checked='checked' in flags, children=None, line=ln))
        else:
            raise ln.err(f"a menu holds item, sep and menu lines, not \"{ln.toks[0][1]}\"")
    raise head.err("menu without end")


# ---------------------------------------------------------------- windows and dialogs

KIND_CODES = {'button': 12, 'radio': 13, 'check': 14, 'hscroll': 15, 'vscroll': 16, 'edit': 17,
              'text': 18, 'list': 19, 'listbutton': 20, 'listedit': 21, 'group': 22,
              'textedit': 23, 'icon': 24}
WIN_TYPES = {'doc': 1, 'plain': 2, 'dbl': 3, 'noborder': 7}
CTL_FLAGS = {'disabled': 0x1, 'hidden': 0x2, 'checked': 0x4, 'default': 0x8, 'multi': 0x10,
             'sorted': 0x20, 'password': 0x40, 'readonly': 0x80, 'border': 0x100}
WIN_FLAGS = {'size': 0x1, 'close': 0x2, 'hscroll': 0x4, 'vscroll': 0x8, 'invisible': 0x10,
             'iconize': 0x80, 'maximized': 0x200}

MARGIN = 10
ROW_GAP = 6
COL_GAP = 8


def text_width(label):
    s = label.decode('cp1252').replace('&', '').replace('~', '')
    return 7 * len(s)


def default_size(kind, label):
    tw = text_width(label)
    if kind == 'button':
        return max(80, tw + 16), 24
    if kind in ('check', 'radio'):
        return tw + 28, 20
    if kind == 'edit':
        return 200, 22
    if kind == 'text':
        return max(tw, 8), 16
    if kind == 'list':
        return 200, 96
    if kind in ('listbutton', 'listedit'):
        return 200, 22
    if kind == 'icon':
        return 32, 32
    if kind == 'hscroll':
        return 200, 16
    if kind == 'vscroll':
        return 16, 100
    if kind == 'textedit':
        return 300, 120
    raise AssertionError(kind)


def parse_control(ln, toks):
    cont = False
    side = False
    if toks and toks[0] == ('word', '|'):
        cont = True
        toks = toks[1:]
    if toks and toks[0] == ('word', 'side'):
        side = True
        toks = toks[1:]
    if not toks or toks[0][0] != 'word' or toks[0][1] not in KIND_CODES or toks[0][1] == 'group':
        raise ln.err(f"unknown control kind \"{toks[0][1] if toks else ''}\"")
    kind = toks[0][1]
    pos, opts, flags = split_opts(ln, toks[1:])
    if not pos or pos[0][0] != 'word':
        raise ln.err(f"{kind} wants a control number")
    cid = parse_int(ln, pos[0][1], "control number", -1)
    label = b''
    if len(pos) > 1:
        if pos[1][0] != 'str' or len(pos) > 2:
            raise ln.err("a control takes one label in quotes")
        label = pos[1][1]
    fl = 0
    for f in flags:
        if f not in CTL_FLAGS:
            raise ln.err(f"unknown flag {f}")
        fl |= CTL_FLAGS[f]
    w, h = default_size(kind, label)
    at = None
    icon = 0
    for k, v in opts.items():
        if k == 'w':
            w = parse_int(ln, v, "width", 1, 4000)
        elif k == 'h':
            h = parse_int(ln, v, "height", 1, 4000)
        elif k == 'at':
            parts = v.split(',')
            if len(parts) != 4:
                raise ln.err("at= wants left,top,width,height")
            at = [parse_int(ln, p, "position", -4000, 4000) for p in parts]
        elif k == 'res':
            icon = parse_int(ln, v, "icon resource", 1)
        else:
            raise ln.err(f"unknown option {k}")
    if kind == 'icon' and not icon:
        raise ln.err("icon wants res=N")
    return dict(kind=kind, id=cid, label=label, flags=fl, w=w, h=h, at=at, cont=cont, side=side,
                icon=icon, line=ln)


def shift_inner(items, dx, dy):
    for g in items:
        r = g['rect']
        g['rect'] = (r[0] + dx, r[1] + dy, r[2], r[3])
        if g.get('group'):
            shift_inner(g['inner'], dx, dy)


def layout(items, x0, y0):
    """Places a list of rows of controls; returns (placed controls, right, bottom)."""
    placed = []
    y = y0
    right = x0
    row = []

    def flush_row():
        nonlocal y, right, row
        if not row:
            return
        hmax = max(c['h'] for c in row)
        x = x0
        for c in row:
            # fields and their labels share a centre line; group boxes hang from the top
            top = y if c.get('group') else y + (hmax - c['h']) // 2
            c['rect'] = (x, top, c['w'], c['h'])
            x += c['w'] + COL_GAP
            if c.get('group'):
                # a group's contents move with it
                shift_inner(c['inner'], c['rect'][0] - c['gx'], c['rect'][1] - c['gy'])
        right = max(right, x - COL_GAP)
        y += hmax + ROW_GAP
        placed.extend(row)
        row = []

    for c in items:
        if c['at'] is not None:
            c['rect'] = tuple(c['at'])
            placed.append(c)
            continue
        if not c['cont']:
            flush_row()
        row.append(c)
    flush_row()
    return placed, right, y - ROW_GAP if y > y0 else y0


def parse_ctl_block(lines, i, head, in_group=False):
    """Reads controls up to end (or endgroup); returns (flow items, side items, i)."""
    flow, side = [], []
    while i < len(lines):
        ln = lines[i]
        kw = ln.toks[0][1] if ln.toks[0][0] == 'word' else None
        i += 1
        if kw == ('endgroup' if in_group else 'end'):
            if len(ln.toks) != 1:
                raise ln.err(f"nothing may follow {kw}")
            return flow, side, i
        if kw in ('end', 'endgroup'):
            raise ln.err(f"{kw} where {'endgroup' if in_group else 'end'} was expected")
        toks = ln.toks
        cont = False
        if toks[0] == ('word', '|') and len(toks) > 1 and toks[1] == ('word', 'group'):
            cont = True
            toks = toks[1:]
        if toks[0] == ('word', 'group'):
            pos, opts, flags = split_opts(ln, toks[1:])
            if len(pos) != 1 or pos[0][0] != 'str' or flags:
                raise ln.err('group wants a label in quotes')
            gid = -1
            for k, v in opts.items():
                if k == 'id':
                    gid = parse_int(ln, v, "control number", -1)
                else:
                    raise ln.err(f"unknown option {k}")
            gflow, gside, i = parse_ctl_block(lines, i, ln, in_group=True)
            if gside:
                raise ln.err("side controls may not sit in a group")
            inner, r, b = layout(gflow, 10, 18)
            g = dict(kind='group', id=gid, label=pos[0][1], flags=0, w=max(r + 10, text_width(pos[0][1]) + 20),
                     h=b + 10, at=None, cont=cont, side=False, icon=0, line=ln, group=True, inner=inner,
                     gx=0, gy=0)
            flow.append(g)
            continue
        c = parse_control(ln, toks)
        (side if c['side'] else flow).append(c)
    raise head.err(f"{head.toks[0][1]} without end")


def flatten(placed):
    out = []
    for c in placed:
        out.append(c)
        if c.get('group'):
            out.extend(flatten(c['inner']))
    return out


def parse_window(res, lines, i, head, is_dialog):
    pos, opts, flags = split_opts(head, head.toks[1:])
    kw = head.toks[0][1]
    if len(pos) != 2 or pos[1][0] != 'str':
        raise head.err(f"{kw} wants a number and a title in quotes")
    wid = parse_int(head, pos[0][1], f"{kw} id", 1)
    check_new(res, 'window', wid, head)
    title = pos[1][1]
    wflags = 0
    if is_dialog:
        wkind = 10
        for f in flags:
            if f == 'modeless':
                wkind = 11
            else:
                raise head.err(f"unknown flag {f}")
        wflags = 0x2
    else:
        wkind = 1
        for f in flags:
            if f not in WIN_FLAGS:
                raise head.err(f"unknown flag {f}")
            wflags |= WIN_FLAGS[f]
    W = H = None
    menubar = 0
    for k, v in opts.items():
        if k == 'w':
            W = parse_int(head, v, "width", 1, 4000)
        elif k == 'h':
            H = parse_int(head, v, "height", 1, 4000)
        elif k == 'menubar' and not is_dialog:
            menubar = parse_int(head, v, "menu bar", 1)
        elif k == 'type' and not is_dialog:
            if v not in WIN_TYPES:
                raise head.err(f"unknown window type {v}")
            wkind = WIN_TYPES[v]
        else:
            raise head.err(f"unknown option {k}")
    flow, side, i = parse_ctl_block(lines, i, head)
    placed, right, bottom = layout(flow, MARGIN, MARGIN)
    if side:
        sw = max(c['w'] for c in side)
        sx = (right + 12) if flow else MARGIN
        sy = MARGIN
        for c in side:
            c['w'] = sw
            c['rect'] = (sx, sy, c['w'], c['h'])
            sy += c['h'] + ROW_GAP
        right = sx + sw
        bottom = max(bottom, sy - ROW_GAP)
    ctls = flatten(placed) + side
    # Everything but hidden controls placed out of the flow counts for the size.
    for c in ctls:
        if c['at'] is not None and (c['flags'] & 0x2):
            continue
        r = c['rect']
        right = max(right, r[0] + r[2])
        bottom = max(bottom, r[1] + r[3])
    if W is None:
        W = right + MARGIN
    if H is None:
        H = bottom + MARGIN
    for c in ctls:
        l, t, cw, ch = c['rect']
        if not (c['flags'] & 0x2) and (l < 0 or t < 0 or l + cw > W or t + ch > H):
            raise c['line'].err(f"control {c['id']} lies outside the {W} x {H} client area of {kw} {wid}")
    ids = {}
    for c in ctls:
        if c['id'] > 0:
            if c['id'] in ids:
                raise c['line'].err(f"control {c['id']} used twice in {kw} {wid} (also at line {ids[c['id']].num})")
            ids[c['id']] = c['line']
    defaults = [c for c in ctls if c['flags'] & 0x8]
    if len(defaults) > 1:
        raise defaults[1]['line'].err(f"{kw} {wid} has more than one default button")
    windef = dict(kind=wkind, rect=(0, 0, W, H), text=title, id=wid, flags=wflags, menubar=menubar, icon=0)
    res.wins[wid] = (windef, ctls)
    return i


# ---------------------------------------------------------------- pictures

FONT3x5 = {
    'A': ['010', '101', '111', '101', '101'], 'B': ['110', '101', '110', '101', '110'],
    'C': ['011', '100', '100', '100', '011'], 'D': ['110', '101', '101', '101', '110'],
    'E': ['111', '100', '110', '100', '111'], 'F': ['111', '100', '110', '100', '100'],
    'G': ['011', '100', '101', '101', '011'], 'H': ['101', '101', '111', '101', '101'],
    'I': ['111', '010', '010', '010', '111'], 'J': ['001', '001', '001', '101', '010'],
    'K': ['101', '101', '110', '101', '101'], 'L': ['100', '100', '100', '100', '111'],
    'M': ['101', '111', '111', '101', '101'], 'N': ['110', '101', '101', '101', '101'],
    'O': ['010', '101', '101', '101', '010'], 'P': ['110', '101', '110', '100', '100'],
    'Q': ['010', '101', '101', '110', '011'], 'R': ['110', '101', '110', '101', '101'],
    'S': ['011', '100', '010', '001', '110'], 'T': ['111', '010', '010', '010', '010'],
    'U': ['101', '101', '101', '101', '111'], 'V': ['101', '101', '101', '101', '010'],
    'W': ['101', '101', '111', '111', '101'], 'X': ['101', '101', '010', '101', '101'],
    'Y': ['101', '101', '010', '010', '010'], 'Z': ['111', '001', '010', '100', '111'],
    '0': ['111', '101', '101', '101', '111'], '1': ['010', '110', '010', '010', '111'],
    '2': ['110', '001', '010', '100', '111'], '3': ['110', '001', '010', '001', '110'],
    '4': ['101', '101', '111', '001', '001'], '5': ['111', '100', '110', '001', '110'],
    '6': ['011', '100', '111', '101', '111'], '7': ['111', '001', '010', '010', '010'],
    '8': ['111', '101', '111', '101', '111'], '9': ['111', '101', '111', '001', '110'],
    ' ': ['000', '000', '000', '000', '000'], '.': ['000', '000', '000', '000', '010'],
    '-': ['000', '000', '111', '000', '000'], '+': ['000', '010', '111', '010', '000'],
    '/': ['001', '001', '010', '100', '100'], '?': ['110', '001', '010', '000', '010'],
    '!': ['010', '010', '010', '000', '010'], '<': ['001', '010', '100', '010', '001'],
    '>': ['100', '010', '001', '010', '100'], '=': ['000', '111', '000', '111', '000'],
    '#': ['101', '111', '101', '111', '101'], ':': ['000', '010', '000', '010', '000'],
    '*': ['101', '010', '111', '010', '101'], '^': ['010', '101', '000', '000', '000'],
    '_': ['000', '000', '000', '000', '111'], '@': ['111', '101', '111', '100', '011'],
    '[': ['110', '100', '100', '100', '110'], ']': ['011', '001', '001', '001', '011'],
    '|': ['010', '010', '010', '010', '010'], "'": ['010', '010', '000', '000', '000'],
}

TRANSPARENT = -1


def render_text(pix, W, H, text, colour, scale, line, cx=None, cy=None):
    lines_ = text.split('|')
    for ch in text:
        if ch.upper() not in FONT3x5 and ch != '|':
            raise line.err(f"the picture font has no \"{ch}\"")
    lw = [len(t) * 4 * scale - scale for t in lines_]
    th = len(lines_) * 6 * scale - scale
    top = (H - th) // 2 if cy is None else cy - th // 2
    for li, t in enumerate(lines_):
        left = (W - lw[li]) // 2 if cx is None else cx - lw[li] // 2
        y0 = top + li * 6 * scale
        for ci, ch in enumerate(t):
            g = FONT3x5[ch.upper()]
            for gy in range(5):
                for gx in range(3):
                    if g[gy][gx] == '1':
                        for sy in range(scale):
                            for sx in range(scale):
                                x = left + ci * 4 * scale + gx * scale + sx
                                y = y0 + gy * scale + sy
                                if 0 <= x < W and 0 <= y < H:
                                    pix[y * W + x] = colour


def parse_picture(res, lines, i, head):
    kw = head.toks[0][1]
    pos, opts, flags = split_opts(head, head.toks[1:])
    if not pos:
        raise head.err(f"{kw} wants a number")
    pid = parse_int(head, pos[0][1], f"{kw} id", 1)
    check_new(res, 'picture', pid, head)
    W = parse_int(head, opts.pop('w', '0'), "width", 0, 4000)
    H = parse_int(head, opts.pop('h', '0'), "height", 0, 4000)
    if W < 1 or H < 1:
        raise head.err(f"{kw} wants w= and h= of at least 1")
    name = None
    if 'name' in opts:
        name = opts.pop('name')
    hot = (0, 0)
    kindcode = {'image': 1, 'icon': 2, 'cursor': 3, 'glyph': 1, 'banner': 1}[kw]
    if kw in ('glyph', 'banner'):
        if len(pos) != 2 or pos[1][0] != 'str':
            raise head.err(f"{kw} wants a number and a text in quotes")
        text = pos[1][1].decode('cp1252')
        fg = parse_colour(head, opts.pop('fg', '#000000'))
        bg = parse_colour(head, opts.pop('bg', '#C0C0C0'))
        if kw == 'glyph':
            scale = parse_int(head, opts.pop('scale', '0'), "scale", 0, 16)
            border = parse_colour(head, opts.pop('border', '#808080'))
            for k in opts:
                raise head.err(f"unknown option {k}")
            for f in flags:
                if f != 'box':
                    raise head.err(f"unknown flag {f}")
            pix = [TRANSPARENT if bg is None else bg] * (W * H)
            if 'box' in flags:
                for x in range(W):
                    pix[x] = pix[(H - 1) * W + x] = border
                for y in range(H):
                    pix[y * W] = pix[y * W + W - 1] = border
            if not scale:
                longest = max(len(t) for t in text.split('|'))
                nlines = len(text.split('|'))
                scale = 1
                while (longest * 4 * (scale + 1) - (scale + 1) <= W - 2 and
                       nlines * 6 * (scale + 1) - (scale + 1) <= H - 2):
                    scale += 1
            render_text(pix, W, H, text, fg if fg is not None else TRANSPARENT, scale, head)
        else:
            bg2 = parse_colour(head, opts.pop('bg2', '#FFFFFF'))
            sub = opts.pop('sub', None)
            for k in opts:
                raise head.err(f"unknown option {k}")
            if flags:
                raise head.err(f"unknown flag {flags[0]}")
            if bg is None or bg2 is None:
                raise head.err("banner colours may not be none")
            pix = []
            for y in range(H):
                t = y / max(1, H - 1)
                c = 0
                for sh in (16, 8, 0):
                    a, b = (bg >> sh) & 255, (bg2 >> sh) & 255
                    c |= int(a + (b - a) * t) << sh
                pix.extend([c] * W)
            big = max(1, min((W - 20) // max(1, len(text) * 4), (H // 2) // 6))
            render_text(pix, W, H, text, fg, big, head, cy=H * 2 // 5)
            if sub:
                render_text(pix, W, H, sub.replace('_', ' '), fg, max(1, big // 3), head, cy=H * 4 // 5)
        res.images[pid] = dict(kind=kindcode, w=W, h=H, hot=hot, pix=pix, name=name, line=head)
        if name:
            if name in res.named_images:
                raise head.err(f"picture name \"{name}\" used twice")
            res.named_images[name] = pid
        return i
    if len(pos) != 1:
        raise head.err(f"{kw} wants only a number before its options")
    if 'hot' in opts:
        if kw != 'cursor':
            raise head.err("only a cursor has a hot spot")
        hp = opts.pop('hot').split(',')
        if len(hp) != 2:
            raise head.err("hot= wants X,Y")
        hot = (parse_int(head, hp[0], "hot spot", 0, W - 1), parse_int(head, hp[1], "hot spot", 0, H - 1))
    for k in opts:
        raise head.err(f"unknown option {k}")
    if flags:
        raise head.err(f"unknown flag {flags[0]}")
    pal = {}
    rows = []
    while i < len(lines):
        ln = lines[i]
        i += 1
        t0 = ln.toks[0]
        if t0 == ('word', 'end'):
            break
        if t0 == ('word', 'pal'):
            if len(ln.toks) != 3 or ln.toks[1][0] != 'word' or len(ln.toks[1][1]) != 1:
                raise ln.err("pal wants one character and a colour")
            pal[ln.toks[1][1]] = parse_colour(ln, ln.toks[2][1])
            continue
        if t0[0] == 'str' and len(ln.toks) == 1:
            row = t0[1].decode('cp1252')
            if len(row) != W:
                raise ln.err(f"row has {len(row)} pixels, the picture is {W} wide")
            for ch in row:
                if ch not in pal:
                    raise ln.err(f"no colour for \"{ch}\" (add a pal line)")
            rows.append(row)
            continue
        raise ln.err(f"a picture holds pal lines and rows in quotes, not \"{t0[1]}\"")
    else:
        raise head.err(f"{kw} without end")
    if len(rows) != H:
        raise head.err(f"{kw} {pid} has {len(rows)} rows, it is {H} high")
    pix = []
    for row in rows:
        for ch in row:
            c = pal[ch]
            pix.append(TRANSPARENT if c is None else c)
    res.images[pid] = dict(kind=kindcode, w=W, h=H, hot=hot, pix=pix, name=name, line=head)
    if name:
        if name in res.named_images:
            raise head.err(f"picture name \"{name}\" used twice")
        res.named_images[name] = pid
    return i


# ---------------------------------------------------------------- GIF writer (for built-in images)

def gif_encode(img):
    """A GIF89a of the picture (up to 255 colours plus transparency)."""
    W, H, pix = img['w'], img['h'], img['pix']
    colours = []
    index = {}
    trans = None
    data = []
    for p in pix:
        if p == TRANSPARENT:
            if trans is None:
                trans = len(colours)
                colours.append(0xFFFFFF)
            data.append(trans)
            continue
        if p not in index:
            index[p] = len(colours)
            colours.append(p)
        data.append(index[p])
    if len(colours) > 256:
        raise img['line'].err("a built-in GIF may have at most 256 colours")
    bits = 1
    while (1 << bits) < max(2, len(colours)):
        bits += 1
    size = 1 << bits
    out = bytearray(b'GIF89a')
    out += W.to_bytes(2, 'little') + H.to_bytes(2, 'little')
    out += bytes([0x80 | ((bits - 1) << 4) | (bits - 1), 0, 0])
    for k in range(size):
        c = colours[k] if k < len(colours) else 0
        out += bytes([(c >> 16) & 255, (c >> 8) & 255, c & 255])
    if trans is not None:
        out += bytes([0x21, 0xF9, 4, 1, 0, 0, trans, 0])
    out += bytes([0x2C, 0, 0, 0, 0]) + W.to_bytes(2, 'little') + H.to_bytes(2, 'little') + b'\x00'
    min_code = max(2, bits)
    out.append(min_code)
    # LZW with a dictionary reset whenever it fills
    clear = 1 << min_code
    eoi = clear + 1
    codes = bytearray()
    acc = 0
    nacc = 0

    def emit(code, width):
        nonlocal acc, nacc
        acc |= code << nacc
        nacc += width
        while nacc >= 8:
            codes.append(acc & 255)
            acc >>= 8
            nacc -= 8

    width = min_code + 1
    table = {}
    next_code = eoi + 1
    emit(clear, width)
    prefix = None
    for v in data:
        if prefix is None:
            prefix = v
            continue
        key = (prefix, v)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix, width)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table = {}
            next_code = eoi + 1
            width = min_code + 1
        prefix = v
    if prefix is not None:
        emit(prefix, width)
    emit(eoi, width)
    if nacc:
        codes.append(acc & 255)
    for k in range(0, len(codes), 255):
        chunk = codes[k:k + 255]
        out.append(len(chunk))
        out += chunk
    out += b'\x00;'
    return bytes(out)


# ---------------------------------------------------------------- top level

def parse_file(res, path):
    lines = read_lines(path)
    i = 0
    while i < len(lines):
        ln = lines[i]
        i += 1
        kw = ln.toks[0][1] if ln.toks[0][0] == 'word' else None
        if kw == 'string':
            if len(ln.toks) != 3 or ln.toks[2][0] != 'str':
                raise ln.err('string wants a number and a text in quotes')
            sid = parse_int(ln, ln.toks[1][1], "string id", 0, 65535)
            check_new(res, 'string', sid, ln)
            res.strings[sid] = ln.toks[2][1]
        elif kw == 'menubar':
            i = parse_menubar(res, lines, i, ln)
        elif kw in ('dialog', 'window'):
            i = parse_window(res, lines, i, ln, kw == 'dialog')
        elif kw in ('image', 'icon', 'cursor', 'glyph', 'banner'):
            i = parse_picture(res, lines, i, ln)
        elif kw == 'velm':
            pos, opts, flags = split_opts(ln, ln.toks[1:])
            if len(pos) != 1 or pos[0][0] != 'str' or flags or len(opts) != 1:
                raise ln.err('velm wants a name in quotes and file= or gif=')
            name = pos[0][1].decode('cp1252')
            if not name or '/' in name:
                raise ln.err(f"bad built-in name \"{name}\"")
            check_new(res, 'velm', name, ln)
            if 'file' in opts:
                fp = os.path.join(os.path.dirname(path), opts['file'])
                try:
                    with open(fp, 'rb') as f:
                        res.velm[name] = f.read()
                except OSError as e:
                    raise ln.err(f"cannot read {opts['file']}: {e.strerror}")
            elif 'gif' in opts:
                res.velm[name] = ('gif', parse_int(ln, opts['gif'], "image", 1), ln)
            else:
                raise ln.err('velm wants file= or gif=')
        else:
            raise ln.err(f"unknown statement \"{ln.toks[0][1]}\"")


def check_all(res):
    for name, v in list(res.velm.items()):
        if isinstance(v, tuple):
            _, pid, ln = v
            if pid not in res.images:
                raise ln.err(f"no image {pid} for {name}")
            res.velm[name] = gif_encode(res.images[pid])
    for wid, (wd, ctls) in res.wins.items():
        if wd['menubar'] and wd['menubar'] not in res.menubars:
            raise ResError(f"{res.origin[('window', wid)]}: window {wid} names menu bar {wd['menubar']}, which does not exist")
        for c in ctls:
            if c['kind'] == 'icon' and c['icon'] not in res.images:
                raise c['line'].err(f"no icon {c['icon']}")


def cstr(b):
    out = ['"']
    for ch in b:
        if ch == 0x22:
            out.append('\\"')
        elif ch == 0x5C:
            out.append('\\\\')
        elif 0x20 <= ch < 0x7F and ch != 0x3F:
            out.append(chr(ch))
        else:
            out.append('\\%03o' % ch)
    out.append('"')
    return ''.join(out)


def emit_cpp(res, out):
    w = out.write
    w('// Generated by src/resources/rescomp.py from the *.res.txt files. Do not edit.\n')
    w('#include "resources/res_data.h"\n\nnamespace resdata {\n\n')
    w('const StrEntry kStrings[] = {\n')
    for sid in sorted(res.strings):
        w(f'  {{{sid}, {cstr(res.strings[sid])}, {len(res.strings[sid])}}},\n')
    w('};\nconst size_t kStringCount = sizeof(kStrings) / sizeof(kStrings[0]);\n\n')

    nodes = []
    bars = []
    accs = []

    def add_items(items):
        first = len(nodes)
        for it in items:
            nodes.append(None)
        for k, it in enumerate(items):
            if it['children'] is not None:
                cf, cn = add_items(it['children'])
            else:
                cf, cn = 0, -1
            flags = (1 if it['sep'] else 0) | (2 if not it['enabled'] else 0) | (4 if it['checked'] else 0)
            nodes[first + k] = (it['tag'], it['text'], flags, cf, cn)
        return first, len(items)

    for mid in sorted(res.menubars):
        menus, accels = res.menubars[mid]
        f, n = add_items(menus)
        af = len(accs)
        for key, mods, tag, _ in accels:
            accs.append((key, mods, tag))
        bars.append((mid, f, n, af, len(accels)))
    w('const MenuNode kMenuNodes[] = {\n')
    for tag, text, flags, cf, cn in nodes:
        w(f'  {{{tag}, {cstr(text)}, {flags}, {cf}, {cn}}},\n')
    if not nodes:
        w('  {0, "", 0, 0, 0},\n')
    w('};\nconst AccelEntry kAccels[] = {\n')
    for key, mods, tag in accs:
        w(f'  {{{key}, {mods}, {tag}}},\n')
    if not accs:
        w('  {0, 0, 0},\n')
    w('};\nconst MenuBarEntry kMenuBars[] = {\n')
    for b in bars:
        w('  {%d, %d, %d, %d, %d},\n' % b)
    if not bars:
        w('  {0, 0, 0, 0, 0},\n')
    w(f'}};\nconst size_t kMenuBarCount = {len(bars)};\n\n')

    ctls = []
    wins = []
    for wid in sorted(res.wins):
        wd, cl = res.wins[wid]
        first = len(ctls)
        for c in cl:
            l, t, cw, ch = c['rect']
            ctls.append((KIND_CODES[c['kind']], t, l, t + ch, l + cw, c['label'], c['id'], c['flags'], c['icon']))
        l, t, ww, wh = wd['rect']
        wins.append((wd['kind'], t, l, t + wh, l + ww, wd['text'], wid, wd['flags'], wd['menubar'], first, len(cl)))
    w('const CtlEntry kCtls[] = {\n')
    for k, t, l, b, r, text, cid, fl, ic in ctls:
        w(f'  {{{k}, {t}, {l}, {b}, {r}, {cstr(text)}, {cid}, {fl}u, {ic}}},\n')
    if not ctls:
        w('  {0, 0, 0, 0, 0, "", 0, 0u, 0},\n')
    w('};\nconst WinEntry kWins[] = {\n')
    for k, t, l, b, r, text, wid, fl, mb, f, n in wins:
        w(f'  {{{k}, {t}, {l}, {b}, {r}, {cstr(text)}, {wid}, {fl}u, {mb}, {f}, {n}}},\n')
    if not wins:
        w('  {0, 0, 0, 0, 0, "", 0, 0u, 0, 0, 0},\n')
    w(f'}};\nconst size_t kWinCount = {len(wins)};\n\n')

    for pid in sorted(res.images):
        img = res.images[pid]
        # run-length pairs: count, pixel
        runs = []
        for p in img['pix']:
            v = 0xFF000000 if p == TRANSPARENT else p
            if runs and runs[-1][1] == v:
                runs[-1][0] += 1
            else:
                runs.append([1, v])
        img['nruns'] = len(runs)
        w(f'static const uint32_t kPix{pid}[] = {{')
        for k, (n, v) in enumerate(runs):
            if k % 6 == 0:
                w('\n  ')
            w('%d, 0x%08Xu, ' % (n, v))
        w('\n};\n')
    w('const PictureEntry kPictures[] = {\n')
    for pid in sorted(res.images):
        img = res.images[pid]
        nm = cstr(img['name'].encode('cp1252')) if img['name'] else 'nullptr'
        w(f'  {{{pid}, {img["kind"]}, {img["w"]}, {img["h"]}, {img["hot"][0]}, {img["hot"][1]}, kPix{pid}, {img["nruns"]}, {nm}}},\n')
    if not res.images:
        w('  {0, 0, 0, 0, 0, 0, nullptr, 0, nullptr},\n')
    w(f'}};\nconst size_t kPictureCount = {len(res.images)};\n\n')

    names = sorted(res.velm)
    for k, name in enumerate(names):
        data = res.velm[name]
        w(f'static const unsigned char kVelm{k}[] = {{')
        for j, byte in enumerate(data):
            if j % 16 == 0:
                w('\n  ')
            w(f'{byte},')
        if not data:
            w('0')
        w('\n};\n')
    w('const VelmEntry kVelm[] = {\n')
    for k, name in enumerate(names):
        w(f'  {{{cstr(name.encode("cp1252"))}, kVelm{k}, {len(res.velm[name])}}},\n')
    if not names:
        w('  {"", nullptr, 0},\n')
    w(f'}};\nconst size_t kVelmCount = {len(names)};\n\n}}  // namespace resdata\n')


def main(argv):
    if len(argv) < 3:
        sys.stderr.write("usage: rescomp.py OUT.cpp FILE.res.txt...\n")
        return 2
    res = Res()
    try:
        for p in sorted(argv[2:]):
            parse_file(res, p)
        check_all(res)
    except ResError as e:
        sys.stderr.write(f"rescomp: {e}\n")
        return 1
    except OSError as e:
        sys.stderr.write(f"rescomp: {e.filename}: {e.strerror}\n")
        return 1
    tmp = argv[1] + '.tmp'
    with open(tmp, 'w', encoding='ascii') as f:
        emit_cpp(res, f)
    os.replace(tmp, argv[1])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
