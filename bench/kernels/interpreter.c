/* A stack machine that sums 1 to 2000: a switch in a loop, and members of a structure. */
enum { kPush, kLoad, kStore, kAdd, kJumpIfNonzero, kStop };

struct Machine {
  int stack[8], depth, cells[2];
};

static const int program[] = {
    kPush, 2000, kStore, 0,
    kLoad, 1, kLoad, 0, kAdd, kStore, 1,
    kLoad, 0, kPush, -1, kAdd, kStore, 0,
    kLoad, 0, kJumpIfNonzero, 4, kStop};

static int Run(struct Machine* m)
{
  int next = 0;
  for (;;) {
    switch (program[next++]) {
    case kPush: m->stack[m->depth++] = program[next++]; break;
    case kLoad: m->stack[m->depth++] = m->cells[program[next++]]; break;
    case kStore: m->cells[program[next++]] = m->stack[--m->depth]; break;
    case kAdd: m->depth--; m->stack[m->depth - 1] += m->stack[m->depth]; break;
    /* The jump pops its condition either way. A nonzero value takes the operand as the new index,
       while zero steps over the operand to the next instruction. */
    case kJumpIfNonzero: next = m->stack[--m->depth] ? program[next] : next + 1; break;
    case kStop: return m->cells[1];
    }
  }
}

int main(void)
{
  /* Static storage zeroes the machine, so the stack starts empty and the sum in cells[1] starts at
     0, which the program never sets itself. */
  static struct Machine machine;
  return Run(&machine) != 2001000;
}
