"""Sources with any number of one kind of thing, which show a cost that grows faster than they do."""
from dataclasses import dataclass
from typing import Callable

import ordinary


def repeat(count, pattern):
    return "".join(pattern.format(n=n, previous=max(n - 1, 0)) + "\n" for n in range(count))


def functions(count):
    return repeat(count, "int f{n}(int a) {{ return a ? f{previous}(a - 1) + {n} : 0; }}")


def static_functions(count):
    return (repeat(count, "static int f{n}(int a) {{ return a ? f{previous}(a - 1) + {n} : 0; }}")
            + f"int main(void) {{ return f{count - 1}(1); }}\n")


def inline_functions(count):
    return repeat(count, "inline int f{n}(int a) {{ return a + {n}; }}\n"
                         "int (*p{n})(int) = f{n};")


def global_variables(count):
    return repeat(count, "int g{n} = {n}; int t{n}; static int s{n}; int* p{n} = &s{n};")


def literals(count):
    return "void use(const char*, double);\n" + repeat(
        count, 'void f{n}(void) {{ use("text {n}", {n}.5); }}')


def macros(count):
    return (repeat(count, "#define M{n}(x) ((x) + {n})")
            + repeat(count, "#if M{n}(1) < 0\n#error\n#endif"))


def classes(count):
    return repeat(count, "struct B{n} {{ virtual int f(); int a; }};\n"
                         "struct C{n} : B{n} {{ C{n}(); int f(); }};\n"
                         "C{n}::C{n}() {{ a = {n}; }}\nint C{n}::f() {{ return a; }}")


def instances(count):
    return ("template <class T> struct Box { T* item; T* Get(); };\n"
            "template <class T> T* Box<T>::Get() { return item; }\n"
            "template <class T> T* Open(Box<T>& box) { return box.Get(); }\n"
            + repeat(count, "struct S{n}; S{n}* f{n}(Box<S{n}>& box) {{ return Open(box); }}"))


def enumerators(count):
    return "enum Large {\n" + repeat(count, "k{n},") + "kLast };\n"


def initializer(count):
    return ("extern int target; struct Row { int key; const char* name; int* place; } rows[] = {\n"
            + repeat(count, '{{{n}, "row {n}", &target}},') + "};\n")


def cases(count):
    return ("int f(int a) { switch (a) {\n" + repeat(count, "case 3 * {n}: return a ^ {n};")
            + "} return 0; }\n")


def statements(count):
    return ordinary.c_function(1, count)


def members(count):
    return ("struct S {\n" + repeat(count, "int m{n};") + "};\n"
            "int Sum(struct S* s) {\nint t = 0;\n" + repeat(count, "t += s->m{n};") + "return t;\n}\n")


def labels(count):
    return "int f(int x) {\n" + repeat(count, "L{n}: if (x == {n}) goto L{previous};") + "return x;\n}\n"


@dataclass
class Dimension:
    name: str
    write: Callable[[int], str]
    count: int  # the smaller of the two sizes
    suffix: str = ".c"


DIMENSIONS = [
    Dimension("functions", functions, 1500),
    Dimension("static functions", static_functions, 1500),
    Dimension("inline functions", inline_functions, 1000, ".cpp"),
    Dimension("globals", global_variables, 2000),
    Dimension("literals", literals, 1000),
    Dimension("macros", macros, 5000),
    Dimension("classes", classes, 500, ".cpp"),
    Dimension("template instances", instances, 500, ".cpp"),
    Dimension("enumerators", enumerators, 5000),
    Dimension("rows of an initializer", initializer, 2000),
    Dimension("cases of a switch", cases, 500),
    Dimension("statements of a function", statements, 1000),
    Dimension("members of a structure", members, 500),
    Dimension("labels of a function", labels, 500),
]
