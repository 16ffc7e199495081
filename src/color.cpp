/*
 * Packs colours through one shared, replaceable function pointer.
 */
#include "color.h"

static color_map_t color_mapping = nullptr;

void color_map_set(color_map_t map) {
  color_mapping = map;
}

uint16_t color_map(color_rgb_t colour) {
  // With null, {255, 0, 0} gives 0xf800.
  return color_mapping ? color_mapping(colour) : color_565(colour);
}
