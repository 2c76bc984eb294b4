// PLACEHOLDER: the first-person picture is not built yet; the frame stays as the overworld
// cleared it, with the text rows under it. The issue that builds the dungeon view replaces this
// file.
#include "game/dungeon.h"

void kr_dungeon_render(kr_ctx *, kr_overworld *, int) {}
