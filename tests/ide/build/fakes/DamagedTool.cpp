// A tool that speaks IDE mode badly: it sends a text message too short for its fields, then waits
// for a reply that never comes. The IDE must fail its job, and end it.
#include <cstdio>
#include <cstring>

#include "platform/kernel/Port.h"

int main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "-vorrel") != 0) return 2;
  port_id toIde = -1, fromIde = -1;
  if (std::sscanf(argv[2], "%d,%d", &toIde, &fromIde) != 2) return 2;
  const char damaged[10] = {};
  write_port(toIde, 3, damaged, sizeof damaged);
  int32_t code;
  char reply[16];
  read_port(fromIde, &code, reply, sizeof reply);
  return 0;
}
