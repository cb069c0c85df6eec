/* Start-up. The loader has already run the static constructors. */
#include <stdlib.h>

int main(int argc, char **argv, char **environment);

/* Its symbol is "__start". */
void _start(int argc, char **argv, char **environment) { exit(main(argc, argv, environment)); }
