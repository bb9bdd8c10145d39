#!/usr/bin/env python3
"""Proportional set size (PSS) of a process and all its descendants.

  pss.py ROOT_PID            summed PSS and summed private memory (USS) in kB of the whole tree;
                             PSS gives each process its share of pages it maps with others,
                             private memory is what ending the tree would give back
  pss.py ROOT_PID --by-map   per process, where that memory goes (PSS and private MB columns):
                             each shared object or file by name, anonymous memory split into
                             heap, stacks and other anonymous mappings, largest first, with the
                             processes' and the tree's totals

Reads /proc/<pid>/smaps, so run it as the processes' owner.
"""
import os
import sys
from collections import defaultdict

# Mappings smaller than this (kB) are folded into one "(smaller mappings)" line per process.
SHOWN_KB = 256


def process_tree(root):
    children = defaultdict(list)
    for d in os.listdir('/proc'):
        if not d.isdigit():
            continue
        try:
            with open(f'/proc/{d}/stat') as f:
                ppid = int(f.read().rsplit(')', 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue  # ended while we looked
        children[ppid].append(int(d))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo += children.get(pid, [])
    return tree


def command_name(pid):
    try:
        with open(f'/proc/{pid}/comm') as f:
            return f.read().strip()
    except OSError:
        return '?'


def mapping_label(fields):
    # A header line: address perms offset dev inode [path]
    path = fields[5] if len(fields) > 5 else ''
    if path == '':
        return '(anonymous)'
    if path.startswith('['):
        return '(stack)' if path.startswith('[stack') else f'({path.strip("[]")})'
    if path.startswith('/memfd:') or path.startswith('/dev/shm') or path.startswith('/SYSV'):
        return f'(shared memory {path.split()[0]})'
    return path


def by_mapping(pid):
    """{label: [PSS kB, private kB]} for one process; empty when it is gone or unreadable."""
    totals = defaultdict(lambda: [0, 0])
    label = None
    try:
        with open(f'/proc/{pid}/smaps') as f:
            for line in f:
                fields = line.split()
                if not fields:
                    continue
                if not fields[0].endswith(':'):
                    label = mapping_label(fields)
                elif label is None:
                    continue
                elif fields[0] == 'Pss:':
                    totals[label][0] += int(fields[1])
                elif fields[0] in ('Private_Clean:', 'Private_Dirty:'):
                    totals[label][1] += int(fields[1])
    except OSError:
        return {}
    return totals


def tree_totals(root):
    pss = private = 0
    for pid in process_tree(root):
        try:
            with open(f'/proc/{pid}/smaps_rollup') as f:
                for line in f:
                    name, kb = line.split()[:2]
                    if name == 'Pss:':
                        pss += int(kb)
                    elif name in ('Private_Clean:', 'Private_Dirty:'):
                        private += int(kb)
        except (OSError, ValueError):
            pass
    return pss, private


def print_breakdown(root):
    grand = [0, 0]
    for pid in process_tree(root):
        maps = by_mapping(pid)
        if not maps:
            continue
        total = [sum(v[i] for v in maps.values()) for i in (0, 1)]
        grand = [g + t for g, t in zip(grand, total)]
        print(f'{command_name(pid)} (pid {pid}): PSS {total[0] / 1024:.1f} MB, '
              f'private {total[1] / 1024:.1f} MB')
        small = [0, 0]
        for label, (pss, private) in sorted(maps.items(), key=lambda item: -item[1][0]):
            if pss < SHOWN_KB:
                small = [small[0] + pss, small[1] + private]
            else:
                print(f'  {pss / 1024:8.1f} {private / 1024:8.1f}  {label}')
        print(f'  {small[0] / 1024:8.1f} {small[1] / 1024:8.1f}  (smaller mappings)')
    print(f'tree: PSS {grand[0] / 1024:.1f} MB, private {grand[1] / 1024:.1f} MB')


def main(argv):
    if len(argv) not in (2, 3) or not argv[1].isdigit() or argv[2:] not in ([], ['--by-map']):
        sys.exit(__doc__)
    if argv[2:]:
        print_breakdown(int(argv[1]))
    else:
        print(*tree_totals(int(argv[1])))


if __name__ == '__main__':
    main(sys.argv)
