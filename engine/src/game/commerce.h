// Commerce and theft in towns and castles: the Transact and Steal directions.
#pragma once

struct kr_ctx;
struct kr_overworld;

// 0 nothing happened, 1 bought, 2 a sale declined or failed, 3 someone spoke or took tribute.
int kr_commerce_transact(kr_ctx *ctx, kr_overworld *ow, int dx, int dy);
// 0 nothing, 1 food, 2 armour, 3 weapons.
int kr_commerce_steal(kr_ctx *ctx, kr_overworld *ow, int dx, int dy);

// PLACEHOLDER until commerce is built: a carriage return, "[engine] not built yet", a carriage
// return and "CMD: "; returns 1. S and T answer with it instead of waiting for a direction.
int kr_commerce_not_built(kr_ctx *ctx);
