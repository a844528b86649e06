// A carried program that includes one header, LUMIVERT_PROBE_HEADER. Built
// only by the include rule's test: with a header of core or os it builds,
// with one of the user interface or the program's layers it must not.
#include LUMIVERT_PROBE_HEADER

int main() { return 0; }
