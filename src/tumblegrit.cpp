/* The entry point: read the command line, start up, play until quit, hand
   over to the menu. */
#include <cstdio>

#include "main.h"

int main(int argc, char **argv) {
  const int status = main_options_parse(argc, argv, &main_options, stdout, stderr);
  if (status >= 0)
    return status; /* help, version, or a bad option: no window opens */
  init();
  main_loop();
  cleanup();
  return 0; /* the menu program could not be started */
}
