#!/usr/bin/env python3
"""Converts a gmsh mesh (ASCII format 2.2 or 4.1) into the 2dm file murvConverter reads.

usage: python3 scripts/gmsh_to_2dm.py MESH.msh MESH.2dm

Writes the 3-node triangles and 4-node quadrilaterals of the mesh as E3T and E4Q cards, in the
order of the file, and the nodes they use as ND cards, by increasing tag. Identifiers are the gmsh tags, so that a
boundary-code file (bc.txt) can name the end nodes of a boundary edge by their gmsh node tags;
a node's z coordinate is its bed level. Points and lines (the boundary curves) are left out;
any other element (second-order, volume) is refused, since the 2dm file could not hold it
faithfully. Binary .msh files and other format versions are refused. Ends with exit code 0
after writing the file, 1 with a message naming the line after any fault.

Warnings (on the error stream; the 2dm is written all the same):
- an element that repeats the nodes of an earlier one is written once, the first of them (format
  2.2 writes an element once for each physical group it belongs to, under a new tag);
- surfaces whose cells overlap (a surface drawn inside another that is neither a hole of it nor
  embedded in it, one curve loop meshed as two surfaces) are named in pairs, with an element of
  one lying on an element of the other; murvConverter refuses such a mesh;
- a surface of the file's $Entities (format 4.1) that holds no triangle or quadrilateral is named
  with its cause: when a .geo defines physical groups, gmsh saves only their elements, so a
  surface in no physical group is left out (add it to one, or save with Mesh.SaveAll = 1).
  Format 2.2 lists no surfaces: there a surface left out cannot be seen.
"""
import os
import sys

# gmsh element types: those converted, and those left out on purpose (points, lines)
CELLS = {2: ("E3T", 3), 3: ("E4Q", 4)}
SKIPPED = {15: 1, 1: 2, 8: 3, 26: 4, 27: 5, 28: 6}


class MeshError(Exception):
    pass


class Lines:
    """The lines of the file with their numbers, for messages."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        try:
            text = data.decode("ascii")
        except UnicodeDecodeError:
            raise MeshError("%s is not an ASCII gmsh file (a binary .msh? export it with ASCII format 2.2 or 4.1)"
                            % path)
        self.path = path
        self.lines = text.splitlines()
        self.at = 0

    def next(self, what):
        while self.at < len(self.lines):
            self.at += 1
            line = self.lines[self.at - 1].strip()
            if line:
                return line
        raise MeshError("%s ends before %s" % (self.path, what))

    def fail(self, message):
        raise MeshError("%s, line %d: %s" % (self.path, self.at, message))

    def numbers(self, what, count=None, kind=int):
        line = self.next(what)
        try:
            values = [kind(v) for v in line.split()]
        except ValueError:
            self.fail("%s expected, read '%s'" % (what, line))
        if count is not None and len(values) < count:
            self.fail("%s: %d values expected, read '%s'" % (what, count, line))
        return values


def node_line(src, what):
    """A node's tag and coordinates (format 2.2), or its coordinates (4.1)."""
    values = src.numbers(what, kind=float)
    for v in values:
        if v != v or v in (float("inf"), float("-inf")):
            src.fail("%s: a value that is not a finite number" % what)
    return values


def element(src, etype, nodes, tag, surface):
    if etype in CELLS:
        card, count = CELLS[etype]
        if len(nodes) != count:
            src.fail("element %d of type %d: %d nodes expected, read %d" % (tag, etype, count, len(nodes)))
        return (card, tag, nodes, src.at, surface)
    if etype in SKIPPED:
        if len(nodes) != SKIPPED[etype]:
            src.fail("element %d of type %d: %d nodes expected, read %d" % (tag, etype, SKIPPED[etype], len(nodes)))
        return None
    src.fail("element %d is of gmsh type %d, which a 2dm mesh cannot hold: only 3-node triangles and 4-node "
             "quadrilaterals are converted (second-order elements: mesh with order 1; volume elements: mesh the "
             "surface only)" % (tag, etype))


def read_v2(src):
    nodes, cells = {}, []
    while src.at < len(src.lines):
        try:
            head = src.next("a section")
        except MeshError:
            break
        if head == "$Nodes":
            (count,) = src.numbers("the node count", 1)[:1]
            for _ in range(count):
                v = node_line(src, "a node line")
                if len(v) < 4:
                    src.fail("a node line holds a tag and 3 coordinates")
                tag = int(v[0])
                if tag != v[0] or tag <= 0 or tag in nodes:
                    src.fail("node tag %g is not a new positive whole number" % v[0])
                nodes[tag] = (v[1], v[2], v[3])
            if src.next("$EndNodes") != "$EndNodes":
                src.fail("$EndNodes expected")
        elif head == "$Elements":
            (count,) = src.numbers("the element count", 1)[:1]
            for _ in range(count):
                v = src.numbers("an element line", 3)
                tag, etype, ntags = v[0], v[1], v[2]
                if len(v) < 3 + ntags:
                    src.fail("element %d: its tags are missing" % tag)
                # the second tag is the elementary entity: the surface
                e = element(src, etype, v[3 + ntags:], tag, v[4] if ntags >= 2 else None)
                if e:
                    cells.append(e)
            if src.next("$EndElements") != "$EndElements":
                src.fail("$EndElements expected")
        elif head.startswith("$") and not head.startswith("$End"):
            end = "$End" + head[1:]
            while src.next(end) != end:
                pass
    return nodes, cells


def read_entities(src, surfaces, grouped):
    """The surfaces of $Entities (format 4.1), each with its physical tags; `grouped` gets the
    dimensions that have a physical group (gmsh then saves only the groups' elements)."""
    counts = src.numbers("the entity counts", 4)[:4]
    for dim, count in enumerate(counts):
        for _ in range(count):
            # a point holds its coordinates, the others their bounding box, before the physical tags
            v = src.numbers("an entity line", 5 if dim == 0 else 8, kind=float)
            at = 4 if dim == 0 else 7
            physical = int(v[at])
            if physical < 0 or len(v) < at + 1 + physical:
                src.fail("an entity line: its physical tags are missing")
            if physical > 0:
                grouped.add(dim)
            if dim == 2:
                surfaces[int(v[0])] = [int(t) for t in v[at + 1:at + 1 + physical]]
    if src.next("$EndEntities") != "$EndEntities":
        src.fail("$EndEntities expected")


def read_v4(src, surfaces, meshed, grouped):
    nodes, cells = {}, []
    while src.at < len(src.lines):
        try:
            head = src.next("a section")
        except MeshError:
            break
        if head == "$Entities":
            read_entities(src, surfaces, grouped)
        elif head == "$PartitionedEntities":
            # cells then belong to the partitions' entities, not to the surfaces listed
            surfaces.clear()
            surfaces[None] = []
            while src.next("$EndPartitionedEntities") != "$EndPartitionedEntities":
                pass
        elif head == "$Nodes":
            blocks, _, _, _ = src.numbers("the node block counts", 4)[:4]
            for _ in range(blocks):
                _, _, parametric, count = src.numbers("a node block header", 4)[:4]
                tags = []
                for _ in range(count):
                    t = src.numbers("a node tag", 1)[0]
                    if t <= 0 or t in nodes:
                        src.fail("node tag %d is not a new positive number" % t)
                    tags.append(t)
                    nodes[t] = None
                for t in tags:
                    v = node_line(src, "node coordinates")
                    if len(v) < 3 or (parametric and len(v) < 4):
                        src.fail("node %d: 3 coordinates expected" % t)
                    nodes[t] = (v[0], v[1], v[2])
            if src.next("$EndNodes") != "$EndNodes":
                src.fail("$EndNodes expected")
        elif head == "$Elements":
            blocks, _, _, _ = src.numbers("the element block counts", 4)[:4]
            for _ in range(blocks):
                dim, entity, etype, count = src.numbers("an element block header", 4)[:4]
                if dim == 2 and etype in CELLS and count > 0:
                    meshed.add(entity)
                for _ in range(count):
                    v = src.numbers("an element line", 2)
                    e = element(src, etype, v[1:], v[0], entity)
                    if e:
                        cells.append(e)
            if src.next("$EndElements") != "$EndElements":
                src.fail("$EndElements expected")
        elif head.startswith("$") and not head.startswith("$End"):
            end = "$End" + head[1:]
            while src.next(end) != end:
                pass
    return nodes, cells


def ring_key(ids):
    """The same ring whatever node it starts at and whichever way it turns."""
    n = len(ids)
    turns = [tuple(ids[k:] + ids[:k]) for k in range(n)]
    back = list(reversed(ids))
    turns += [tuple(back[k:] + back[:k]) for k in range(n)]
    return min(turns)


def once_each(msh, cells):
    """The cells with each ring of nodes once (the first element that has it), and the warnings."""
    first, kept, repeats = {}, [], []
    for cell in cells:
        key = ring_key(cell[2])
        if key in first:
            repeats.append((cell, first[key]))
        else:
            first[key] = cell
            kept.append(cell)
    if not repeats:
        return cells, []
    listed = ", ".join("element %d (line %d) repeats element %d (line %d)" % (c[1], c[3], f[1], f[3])
                       for c, f in repeats[:5])
    return kept, ["%d element(s) of %s repeat the nodes of an earlier element and are written once, as the first of "
                  "them (a gmsh 2.2 file writes an element once for each physical group it belongs to, under a new "
                  "tag): %s%s" % (len(repeats), msh, listed, ", ..." if len(repeats) > 5 else "")]


def unmeshed_surfaces(msh, surfaces, meshed, grouped):
    """A warning for the surfaces of $Entities that hold no cell, by cause."""
    empty = sorted(t for t in surfaces if t not in meshed)
    if not empty:
        return []
    outside = [t for t in empty if grouped and not surfaces[t]]
    other = [t for t in empty if t not in outside]
    names = lambda tags: " ".join(str(t) for t in tags)
    warnings = []
    if outside:
        warnings.append("surface(s) %s of %s hold no triangle or quadrilateral: they belong to no physical group, and "
                        "when a .geo defines physical groups gmsh saves only their elements; the 2dm has no cell "
                        "there, and the water meets a wall. Add them to a Physical Surface, or save with "
                        "Mesh.SaveAll = 1" % (names(outside), msh))
    if other:
        warnings.append("surface(s) %s of %s hold no triangle or quadrilateral (not meshed?): the 2dm has no cell "
                        "there, and the water meets a wall" % (names(other), msh))
    return warnings


def inside(point, ring):
    """The point lies inside the ring of (x, y), farther from its sides than a millionth of its size."""
    x, y = point
    xs = [p[0] for p in ring]
    ys = [p[1] for p in ring]
    tol = 1e-6 * max(max(xs) - min(xs), max(ys) - min(ys))
    crossings = 0
    for k in range(len(ring)):
        (ax, ay), (bx, by) = ring[k - 1], ring[k]
        dx, dy = bx - ax, by - ay
        length = (dx * dx + dy * dy) ** 0.5
        t = ((x - ax) * dx + (y - ay) * dy) / (length * length) if length > 0 else 0.0
        t = min(1.0, max(0.0, t))
        if ((x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2) ** 0.5 <= tol:
            return False
        if (ay > y) != (by > y) and x < ax + (y - ay) * dx / dy:
            crossings += 1
    return crossings % 2 == 1


def overlapping_surfaces(msh, cells, nodes):
    """A warning for each pair of surfaces whose cells overlap (a surface drawn inside another
    that is neither a hole of it nor embedded in it, one curve loop meshed as two surfaces): the
    cells along a surface's outline are looked for inside the cells of the others."""
    by_surface = {}
    for cell in cells:
        by_surface.setdefault(cell[4], []).append(cell)
    if len(by_surface) < 2 or None in by_surface:
        return []
    probes, size = [], 0.0
    for surface, group in by_surface.items():
        sides = {}
        for cell in group:
            ids = cell[2]
            for k in range(len(ids)):
                side = (min(ids[k - 1], ids[k]), max(ids[k - 1], ids[k]))
                sides[side] = sides.get(side, 0) + 1
        for cell in group:
            ids = cell[2]
            if any(sides[(min(ids[k - 1], ids[k]), max(ids[k - 1], ids[k]))] == 1 for k in range(len(ids))):
                xs = [nodes[n][0] for n in ids]
                ys = [nodes[n][1] for n in ids]
                cx, cy = sum(xs) / len(xs), sum(ys) / len(ys)
                # the centre, and the points halfway from it to the nodes (a centre alone may lie
                # on a side of the other surface's cell)
                probes.append((surface, cell[1], cx, cy))
                probes += [(surface, cell[1], (cx + x) / 2, (cy + y) / 2) for x, y in zip(xs, ys)]
                size += max(max(xs) - min(xs), max(ys) - min(ys))
    # bins of about the size of the probed cells
    size = size / len(probes) or 1.0
    x0 = min(p[2] for p in probes)
    y0 = min(p[3] for p in probes)
    bins = {}
    for probe in probes:
        bins.setdefault((int((probe[2] - x0) // size), int((probe[3] - y0) // size)), []).append(probe)
    found = {}
    for _, tag, ids, _, surface in cells:
        ring = [nodes[n][:2] for n in ids]
        xs = [p[0] for p in ring]
        ys = [p[1] for p in ring]
        for i in range(int((min(xs) - x0) // size), int((max(xs) - x0) // size) + 1):
            for j in range(int((min(ys) - y0) // size), int((max(ys) - y0) // size) + 1):
                for other, probe_tag, px, py in bins.get((i, j), ()):
                    if (other != surface and min(xs) < px < max(xs) and min(ys) < py < max(ys)
                            and inside((px, py), ring)):
                        pair = (min(surface, other), max(surface, other))
                        found.setdefault(pair, []).append((probe_tag, other, tag, surface))
    warnings = []
    for (a, b), hits in sorted(found.items()):
        probe_tag, other, tag, surface = hits[0]
        warnings.append("surfaces %d and %d of %s overlap: element %d of surface %d covers part of element %d of "
                        "surface %d (%d element(s) along their outlines cover the other surface); the ground there is "
                        "meshed twice, and murvConverter refuses cells "
                        "that cover part of one another. Make the inner surface a hole of the outer one or embed its "
                        "curves in it, and mesh each curve loop as one surface"
                        % (a, b, msh, probe_tag, other, tag, surface, len(set(h[0] for h in hits))))
    return warnings


def convert(msh, out):
    src = Lines(msh)
    if src.next("$MeshFormat") != "$MeshFormat":
        src.fail("a gmsh file begins with $MeshFormat")
    fmt = src.next("the format line").split()
    if len(fmt) < 3:
        src.fail("the format line holds the version, the file type and the data size")
    if fmt[1] != "0":
        src.fail("a binary gmsh file: export the mesh with ASCII format 2.2 or 4.1")
    if fmt[0] not in ("2.2", "4.1"):
        src.fail("gmsh format %s: only the ASCII formats 2.2 and 4.1 are read" % fmt[0])
    if src.next("$EndMeshFormat") != "$EndMeshFormat":
        src.fail("$EndMeshFormat expected")
    surfaces, meshed, grouped = {}, set(), set()
    if fmt[0] == "2.2":
        nodes, cells = read_v2(src)
    else:
        nodes, cells = read_v4(src, surfaces, meshed, grouped)
    if not cells:
        # the surfaces' own warnings give the cause (physical groups on curves alone, unmeshed)
        causes = unmeshed_surfaces(msh, surfaces, meshed, grouped) if None not in surfaces else []
        raise MeshError("%s holds no triangle or quadrilateral: nothing to convert%s"
                        % (msh, "".join("\n  " + c for c in causes)))
    used = set()
    seen = set()
    for card, tag, ids, _, _ in cells:
        if tag <= 0 or tag in seen:
            raise MeshError("%s: element tag %d is not a new positive number" % (msh, tag))
        seen.add(tag)
        for n in ids:
            if n not in nodes:
                raise MeshError("%s: element %d names node %d, which the file does not define" % (msh, tag, n))
            used.add(n)
    cells, warnings = once_each(msh, cells)
    if None not in surfaces:
        warnings += unmeshed_surfaces(msh, surfaces, meshed, grouped)
    warnings += overlapping_surfaces(msh, cells, nodes)
    lines = ["MESH2D\n"]
    lines += ["%s %d %s 1\n" % (card, tag, " ".join(str(n) for n in ids)) for card, tag, ids, _, _ in cells]
    lines += ["ND %d %r %r %r\n" % ((n,) + nodes[n]) for n in sorted(used)]
    # written whole under a temporary name, so that a failed write leaves no cut 2dm file
    tmp = out + ".tmp"
    try:
        with open(tmp, "w") as f:
            f.write("".join(lines))
        os.replace(tmp, out)
    except OSError as e:
        if os.path.exists(tmp):
            os.remove(tmp)
        raise MeshError("cannot write %s: %s" % (out, e.strerror))
    return len(cells), len(used), warnings


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: python3 scripts/gmsh_to_2dm.py MESH.msh MESH.2dm\n")
        return 1
    try:
        cells, nodes, warnings = convert(argv[1], argv[2])
    except (MeshError, OSError) as e:
        sys.stderr.write("gmsh_to_2dm: %s\n" % e)
        return 1
    for w in warnings:
        sys.stderr.write("gmsh_to_2dm: warning: %s\n" % w)
    print("%s: %d cells, %d nodes" % (argv[2], cells, nodes))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
