"""Ordinary C and C++ from a seed, in the dialect that our compilers and their peers all accept."""
import random

C_PROLOGUE = """\
#define MIN(a, b) ((a) < (b) ? (a) : (b))
#define MAX(a, b) ((a) > (b) ? (a) : (b))
#define CLAMP(x, low, high) MIN(MAX(x, low), high)
#define BIT(n) (1u << (n))
#define TABLE_SIZE 64
typedef struct Node {
  struct Node* next;
  int key, count;
  unsigned flags;
  short tag;
  char name[14];
  double weight;
} Node;
extern int table[TABLE_SIZE];
extern int report(const char* format, ...);
"""
C_PARAMETERS = "(Node* node, int a, int b)"


class CWriter:
    """Writes functions of loops, calls, switches, structures and macros."""

    VARIABLES = ["a", "b", "sum", "low", "high"]

    def __init__(self, seed, callees=()):
        self.random = random.Random(seed)
        self.callees = list(callees)

    def variable(self):
        return self.random.choice(self.VARIABLES)

    def operand(self):
        choice = self.random.randrange(10)
        if choice < 5:
            return self.variable()
        if choice < 7:
            return str(self.random.randrange(1, 200))
        if choice < 9:
            return "node->" + self.random.choice(["key", "count", "tag"])
        return f"table[{self.variable()} & (TABLE_SIZE - 1)]"

    def expression(self):
        choice = self.random.randrange(12)
        operator = self.random.choice("++--*&|^")
        if choice == 0:
            return f"{self.random.choice(['MIN', 'MAX'])}({self.variable()}, {self.operand()})"
        if choice == 1:
            return f"({self.variable()} >> {self.random.randrange(1, 9)}) + {self.operand()}"
        if choice < 5:
            return f"({self.variable()} {operator} {self.operand()}) + {self.operand()}"
        return f"{self.variable()} {operator} {self.operand()}"

    def condition(self):
        test = f"{self.variable()} {self.random.choice(['<', '>', '==', '!='])} {self.operand()}"
        if self.random.randrange(4) == 0:
            test += f" && !(node->flags & BIT({self.random.randrange(16)}))"
        return test

    def simple_statement(self):
        choice = self.random.randrange(16)
        if choice < 2 and self.callees:
            callee = self.random.choice(self.callees)
            return f"sum += {callee}(node, {self.variable()}, {self.operand()});"
        if choice == 2:
            return f'report("value {self.random.randrange(1000)}: %d\\n", {self.variable()});'
        if choice == 3:
            return f"node->weight += {self.variable()} * 0.{self.random.randrange(1, 10)};"
        if choice == 4:
            return f"{self.variable()} = CLAMP({self.variable()}, 0, {self.random.randrange(999)});"
        if choice < 8:
            return f"node->{self.random.choice(['key', 'count'])} = {self.expression()};"
        return f"{self.variable()} {self.random.choice(['=', '+=', '-=', '^='])} {self.expression()};"

    def block(self, depth):
        lines = []
        for _ in range(self.random.randrange(1, 4)):
            lines += self.statement(depth + 1)
        return ["  " + line for line in lines]

    def statement(self, depth=0):
        choice = self.random.randrange(20) if depth < 2 else 20
        index = "ij"[depth % 2]
        if choice < 3:
            return [f"if ({self.condition()}) {{", *self.block(depth), "}"]
        if choice == 3:
            return [f"if ({self.condition()}) {{", *self.block(depth), "} else {",
                    *self.block(depth), "}"]
        if choice < 6:
            return [f"for ({index} = 0; {index} < {self.random.choice(['b', 'TABLE_SIZE'])}; "
                    f"{index}++) {{", f"  sum += table[{index}] * {self.variable()};",
                    *self.block(depth), "}"]
        if choice == 6 and depth == 0:
            return ["for (p = node; p; p = p->next) {", "  sum += p->count;", *self.block(depth), "}"]
        if choice == 7 and depth == 0:
            lines = [f"switch ({self.variable()} & 15) {{"]
            for value in sorted(self.random.sample(range(16), self.random.randrange(3, 8))):
                lines += [f"case {value}:", "  " + self.simple_statement(), "  break;"]
            return [*lines, "}"]
        return [self.simple_statement()]

    def function(self, name, statements):
        """The lines of a function with at least so many statements."""
        body = ["int sum = 0, low = a, high = b, i, j;", "Node* p;"]
        while statements > 0:
            lines = self.statement()
            statements -= sum(line.strip() != "}" for line in lines)
            body += lines
        body.append("return sum + low + high;")
        return [f"/* Updates a node and returns the checksum of {name}. */",
                f"int {name}{C_PARAMETERS}", "{", *("  " + line for line in body), "}", ""]


def text(lines):
    return "\n".join(lines) + "\n"


def c_program(seed, line_count):
    writer = CWriter(seed)
    lines = C_PROLOGUE.splitlines()
    while len(lines) < line_count:
        name = f"update_{len(writer.callees)}"
        lines += writer.function(name, writer.random.randrange(5, 40))
        writer.callees.append(name)
    return text(lines)


def c_function(seed, statements):
    """One function of so many statements."""
    writer = CWriter(seed, ["helper"])
    return C_PROLOGUE + text([f"int helper{C_PARAMETERS};", *writer.function("large", statements)])


def c_modules(seed, module_count, functions_each):
    """The sources of one program, whose functions call across modules and are all needed."""
    names = [f"update_{n}" for n in range(module_count * functions_each)]
    chooser = random.Random(seed)
    for first in range(0, len(names), functions_each):
        writer = CWriter(seed + first, chooser.sample(names, 10))
        own = names[first:first + functions_each]
        following = names[(first + functions_each) % len(names)]
        lines = [f"int {name}{C_PARAMETERS};" for name in [*writer.callees, *own, following]]
        for name, successor in zip(own, [*own[1:], following]):
            function = writer.function(name, 4)
            function.insert(-3, f"  if (a) sum += {successor}(node, a - 1, b);")
            lines += function
        if first == 0:
            lines += ["int table[TABLE_SIZE];", "int _fltused;",
                      "int report(const char* format, ...) { return *format; }",
                      "int main(void) { static Node node; return update_0(&node, 0, 0); }"]
        yield C_PROLOGUE + text(lines)


def header(seed, line_count):
    """Declarations as a system's interface has them: constants, records, classes, prototypes."""
    chooser = random.Random(seed)
    types = ["int", "unsigned long", "short", "const char*", "void*", "double"]
    lines = []
    while len(lines) < line_count:
        n = len(lines)
        lines += [f"/* The interface of service {n}. */"]
        lines += [f"#define SERVICE_{n}_FLAG_{i} (1 << {i})" for i in range(4)]
        lines += [f"enum State{n} {{", *(f"  kState{n}_{i}," for i in range(4)), f"  kLast{n}", "};"]
        lines += [f"typedef struct Record{n} {{",
                  *(f"  {chooser.choice(types)} field{i};" for i in range(6)), f"}} Record{n};"]
        lines += [f"class Service{n} {{", "public:", f"  virtual ~Service{n}();",
                  *(f"  virtual int Handle{i}(Record{n}* record, {chooser.choice(types)} value);"
                    for i in range(4)),
                  "  int Count() const { return count; }", "private:", "  int count;", "};"]
        lines += [f"extern {chooser.choice(types)} service_{n}_call_{i}(const Record{n}* record, "
                  f"{chooser.choice(types)} value);" for i in range(6)]
    return text(lines)


CPP_PROLOGUE = """\
template <class T> inline T Larger(T a, T b) { return a > b ? a : b; }
template <class T> class Vector {
public:
  Vector() : items(0), size(0), capacity(0) {}
  ~Vector() { delete[] items; }
  int Size() const { return size; }
  T& operator[](int index) { return items[index]; }
  void Add(const T& item);
private:
  T* items;
  int size, capacity;
};
template <class T> void Vector<T>::Add(const T& item) {
  if (size == capacity) {
    capacity = Larger(4, 2 * capacity);
    T* grown = new T[capacity];
    for (int i = 0; i < size; i++) grown[i] = items[i];
    delete[] items;
    items = grown;
  }
  items[size++] = item;
}
class Shape {
public:
  virtual ~Shape();
  virtual int Measure(Node* node, int a, int b) = 0;
};
"""

CPP_CLASS = """\
class {name} : public {base} {{
public:
  {name}(int first = 0);
  virtual ~{name}();
  virtual int Measure(Node* node, int a, int b);
  int Adjust(Node* node, int a, int b);
  int Total() const {{ return total; }}
  {name}& operator+=(int step) {{ total += step; return *this; }}
  int operator<(const {name}& other) const {{ return total < other.total; }}
private:
  int total;
  double scale;
}};
{name}::{name}(int first) : total(first), scale(1.5) {{}}
{name}::~{name}() {{ report("gone: %d", total); }}
int Collect{name}(Node* node, int count)
{{
  Vector<{element}*> shapes;
  {name} best(count);
  for (int i = 0; i < count; i++) {{
    {name}* shape = new {name}(i);
    *shape += shape->Adjust(node, i, count);
    if (best < *shape)
      best += Larger(shape->Total(), i);
    shapes.Add(shape);
  }}
  return shapes.Size() + shapes[0]->Measure(node, best.Total(), count);
}}
"""


def cpp_program(seed, line_count):
    writer = CWriter(seed)
    lines = (C_PROLOGUE + CPP_PROLOGUE).splitlines()
    classes = []
    while len(lines) < line_count:
        name = f"Shape{len(classes)}"
        base = writer.random.choice(classes) if classes and writer.random.randrange(2) else "Shape"
        element = writer.random.choice([name, base])
        lines += CPP_CLASS.format(name=name, base=base, element=element).splitlines()
        for method in "Measure", "Adjust":
            lines += writer.function(f"{name}::{method}", writer.random.randrange(3, 15))
        classes.append(name)
    return text(lines)
