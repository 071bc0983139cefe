#include "coloring/discover_screen.h"
