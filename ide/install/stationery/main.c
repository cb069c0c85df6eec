/*
 * Prints one line of greeting and returns 0 for success.
 */
#include <stdio.h>

int main(void)
{
	printf("Hello, world!\n");
	return 0;
}
