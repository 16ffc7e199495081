/* The entry point: start up, play until quit, hand over to the menu. */
#include "main.h"

int main(int, char **) {
  init();
  main_loop();
  cleanup();
  return 0; /* the menu program could not be started */
}
