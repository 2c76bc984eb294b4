// The line every piece of the game that this build does not carry yet answers with. Each such
// piece sits behind one small function marked PLACEHOLDER in the file of its future subject;
// when the last of them is built, this file goes too.
#pragma once

struct kr_ctx;

// "[engine] not built yet" on a line of its own (after a carriage return unless the cursor is
// already at the left margin), a carriage return, and with prompt "CMD: ".
void kr_not_built(kr_ctx *ctx, bool prompt);
