"""Writes a C program whose functions outgrow 16-bit counts: one of 70,000 statements, one of
70,000 named labels, a switch of 20,000 cases and a call of 300 arguments. The program prints its
results, and the script prints what they must be, worked out here in 32-bit arithmetic."""
import sys

STATEMENTS = 70000
LABELS = 70000
CASES = 20000
ARGUMENTS = 300
MASK = 0xFFFFFFFF
START = 12345  # what main passes to each


def statements(lines):
    lines.append("unsigned cells[64];")
    lines.append("unsigned statements(unsigned x) {")
    lines.append("  unsigned sum = 0; int i;")
    cells = [0] * 64
    x = START
    for i in range(STATEMENTS):
        kind = i % 4
        if kind == 0:
            lines.append(f"  x = x * 3u + {i}u;")
            x = (x * 3 + i) & MASK
        elif kind == 1:
            lines.append(f"  if (x & 1u) x ^= {i}u; else x += {i >> 1}u;")
            x = x ^ i if x & 1 else (x + (i >> 1)) & MASK
        elif kind == 2:
            lines.append(f"  cells[{i & 63}] += x;")
            cells[i & 63] = (cells[i & 63] + x) & MASK
        else:
            lines.append(f"  x -= cells[{(i * 7) & 63}];")
            x = (x - cells[(i * 7) & 63]) & MASK
    lines.append("  for (i = 0; i < 64; i++) sum += cells[i];")
    lines.append("  return x ^ sum;")
    lines.append("}")
    return (x ^ (sum(cells) & MASK)) & MASK


def labels(lines):
    lines.append("unsigned labels(unsigned r) {")
    for i in range(LABELS):
        target = min(i + 2 + (i * 7919) % 5, LABELS)
        lines.append(f" l{i}: r = r * 5u + {i}u; if ((r & 3u) == 0u) goto l{target};")
    lines.append(f" l{LABELS}: return r;")
    lines.append("}")
    r, i = START, 0
    while i < LABELS:
        r = (r * 5 + i) & MASK
        i = min(i + 2 + (i * 7919) % 5, LABELS) if r & 3 == 0 else i + 1
    return r


def switch(lines):
    lines.append("unsigned choose(unsigned n) {")
    lines.append(f"  switch (n % {CASES}u) {{")
    lines.extend(f"  case {i}: return {i * i & MASK}u ^ n;" for i in range(CASES))
    lines.append("  }")
    lines.append("  return 0u;")
    lines.append("}")
    lines.append("unsigned switches(unsigned seed) {")
    lines.append("  unsigned total = 0, n = seed; int i;")
    lines.append("  for (i = 0; i < 1000; i++) { total += choose(n); n = n * 1103515245u + 12345u; }")
    lines.append("  return total;")
    lines.append("}")
    total, n = 0, START
    for _ in range(1000):
        total = (total + ((n % CASES) ** 2 & MASK ^ n)) & MASK
        n = (n * 1103515245 + 12345) & MASK
    return total


def arguments(lines):
    parameters = ", ".join(f"unsigned p{i}" for i in range(ARGUMENTS))
    weighed = " + ".join(f"p{i} * {i + 1}u" for i in range(ARGUMENTS))
    passed = ", ".join(f"v + {i}u" for i in range(ARGUMENTS))
    lines.append(f"unsigned weigh({parameters}) {{ return {weighed}; }}")
    lines.append(f"unsigned arguments(unsigned v) {{ return weigh({passed}); }}")
    return sum((START + i) * (i + 1) for i in range(ARGUMENTS)) & MASK


lines = ["#include <stdio.h>"]
results = {"statements": statements(lines), "labels": labels(lines), "switches": switch(lines),
           "arguments": arguments(lines)}
lines.append("int main(void) {")
lines.extend(f'  printf("{name} %u\\n", {name}({START}u));' for name in results)
lines.append("  return 0;")
lines.append("}")
with open(sys.argv[1], "w") as out:
    out.write("\n".join(lines) + "\n")
for name, value in results.items():
    print(name, value)
