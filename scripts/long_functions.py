#!/usr/bin/env python3
"""The functions longer than a number of lines in C++ sources, longest first, and their count.

usage: python3 scripts/long_functions.py [LINES] [PATH ...]   (default: 60 lines, src)

A function's length runs from the first line of its signature to its closing brace. The scan
blanks comments, strings and preprocessor lines, then matches braces: a brace at namespace or
class level after a parenthesised head opens a function (member functions defined in a class
included); lambdas and local classes count with the function that holds them.
"""
import os, re, sys

def strip(text):
    # blank out comments, strings and char literals, keeping line breaks
    out = []; i = 0; n = len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i); j = n if j < 0 else j
            out.append(' ' * (j - i)); i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2); j = n if j < 0 else j + 2
            out.append(''.join(ch if ch == '\n' else ' ' for ch in text[i:j])); i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(')' + m.group(1) + '"', i)
            j = end + len(m.group(1)) + 2
            out.append(''.join(ch if ch == '\n' else ' ' for ch in text[i:j])); i = j
        elif c in '"\'':
            if c == "'" and i > 0 and (text[i-1].isalnum()):  # digit separator
                out.append(c); i += 1; continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(c + ' ' * (j - i - 1) + c); i = j + 1
        else:
            out.append(c); i += 1
    return ''.join(out)

def drop_template_heads(h):
    # "template <class K>" before a function is no class head
    while True:
        m = re.search(r'\btemplate\s*<', h)
        if not m: return h
        depth = 0; j = m.end() - 1
        while j < len(h):
            depth += {'<': 1, '>': -1}.get(h[j], 0)
            if depth == 0: break
            j += 1
        h = h[:m.start()] + h[j + 1:]

def functions(path):
    text = strip(open(path, encoding='utf-8', errors='replace').read())
    text = re.sub(r'^[ \t]*#.*$', lambda m: ' ' * len(m.group(0)), text, flags=re.M)
    stack = []  # kinds: 'ns', 'cls', 'fn', 'other'
    head_start = 0
    res = []
    line_of = lambda pos: text.count('\n', 0, pos) + 1
    for i, c in enumerate(text):
        if c == '{':
            kind = 'other'
            if all(k in ('ns', 'cls') for k in stack):
                head = text[head_start:i]
                h = drop_template_heads(' '.join(head.split()))
                if re.search(r'\bnamespace\b|extern\s+"', h): kind = 'ns'
                elif re.search(r'\b(class|struct|union|enum)\b', h) and '(' not in h.split(':')[0]: kind = 'cls'
                elif '(' in h and not re.match(r'^[^(]*[^=!<>]=[^=]', h) and not h.rstrip().endswith('='):
                    kind = 'fn'
                    start = head_start + (len(head) - len(head.lstrip()))
                    name = re.sub(r'\s*\(.*', '', h.split('(')[0] if '(' in h else h)
                    stack.append(kind)
                    res.append([name.split()[-1] if name.split() else '?', line_of(start), None, i])
                    head_start = i + 1
                    continue
            stack.append(kind)
            head_start = i + 1
        elif c == '}':
            k = stack.pop() if stack else None
            if k == 'fn':
                for r in reversed(res):
                    if r[2] is None: r[2] = line_of(i); break
            head_start = i + 1
        elif c == ';':
            head_start = i + 1
        elif c == ':' and not stack or (c == ':' and stack and stack[-1] == 'cls'):
            # access labels: public: etc.
            if re.search(r'\b(public|private|protected)\s*$', text[head_start:i]): head_start = i + 1
    return [(r[0], r[1], r[2]) for r in res if r[2] is not None]

def main():
    limit = int(sys.argv[1]) if len(sys.argv) > 1 else 60
    roots = sys.argv[2:] or ['src']
    found = []
    for root in roots:
        for d, _, files in os.walk(root):
            for f in sorted(files):
                if f.endswith(('.cpp', '.h', '.hpp', '.cc')):
                    p = os.path.join(d, f)
                    for name, a, b in functions(p):
                        if b - a + 1 > limit: found.append((b - a + 1, p, a, name))
    for n, p, a, name in sorted(found, reverse=True):
        print(f'{n:5d}  {p}:{a}  {name}')
    print(f'{len(found)} functions over {limit} lines')

if __name__ == "__main__":
    main()
