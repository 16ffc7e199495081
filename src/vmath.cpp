#include "vmath.h"
