#include "screens/title.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/pictures.h"
#include "files/save.h"
#include "files/world_copy.h"
#include "game/loop.h"
#include "game/overworld.h"
#include "gen_content.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/frame.h"
#include "machine/seams.h"
#include "machine/trace.h"
#include "machine/vram.h"
#include "screens/creation.h"

namespace {

constexpr int NO_ROWS = -1; // draw no text rows over a picture

// One run of the flow: the context and the picture frame this flow owns.
struct title_run {
    kr_ctx *ctx;
    kr_frame *picture; // null when it could not be allocated: pictures are then skipped
    // MEND: enhanced fidelity only. While the opening introduction plays, any key ends it (the
    // DOS program skipped one card for a key other than Esc) and is kept as the menu's choice,
    // so C or P typed early is not lost.
    bool keep_keys;
    int kept; // the key kept for the menu, or -1
};

void clear_grid(kr_ctx *ctx) {
    kr_vram_clear(&ctx->vram, 0x07);
}

void write_entries(kr_ctx *ctx, const kr_placed_text *entries, int count) {
    for (int i = 0; i < count; ++i)
        if (entries[i].text[0])
            seam_str_out_at(ctx, entries[i].col, entries[i].row, entries[i].text);
}

// What a key during a hold does: 1 aborts the sequence (Esc, or any key kept for the menu),
// 0 ends only this card's wait.
int key_in_hold(title_run &t, uint8_t key) {
    if (key == KR_KEY_ESCAPE) return 1;
    if (!t.keep_keys) return 0;
    t.kept = key;
    return 1;
}

// The wait between cards: 1 when Esc cut it short (abort the sequence), else 0. Any other key
// ends the wait early. A headless run of a written script polls once and never waits.
int hold(title_run &t, unsigned ms) {
    kr_ctx *ctx = t.ctx;
    uint8_t key[2] = {0, 0};
    if (kr_polls_once(ctx->opt)) return seam_key_poll(ctx, key) ? key_in_hold(t, key[0]) : 0;
    for (unsigned waited = 0; waited < ms; waited += 50) {
        if (ctx->quit || ctx->input_ended) return 1;
        if (seam_key_poll(ctx, key)) return key_in_hold(t, key[0]);
        seam_wait_ms(ctx, 50);
    }
    return 0;
}

bool picture_available(const title_run &t, const char *name) {
    if (!t.picture) return false;
    return (t.ctx->opt.ega && kr_pic_can_show_ega(t.ctx, name)) || kr_pic_can_show(t.ctx, name);
}

// Decodes the picture into the flow's frame: the EGA version first with --ega, then the CGA one.
bool load_picture(const title_run &t, const char *name) {
    if (!t.picture) return false;
    kr_ctx *ctx = t.ctx;
    if (ctx->opt.ega && kr_pic_can_show_ega(ctx, name) &&
        kr_pic_blit_ega(ctx, name, t.picture) == 0)
        return true;
    return kr_pic_can_show(ctx, name) && kr_pic_blit(ctx, name, t.picture) == 0;
}

// Shows a picture with text rows first..last of the grid over it, then holds. A picture that
// is not available is skipped without a hold.
int show_picture(title_run &t, const char *name, unsigned ms, int first, int last) {
    kr_ctx *ctx = t.ctx;
    if (!load_picture(t, name)) return 0;
    if (first >= 0) kr_font_draw_vram_rows(t.picture, &ctx->vram, first, last);
    kr_frame *previous = ctx->frame;
    ctx->frame = t.picture;
    int r = seam_present_frame(ctx);
    ctx->frame = previous;
    return r != 0 ? 1 : hold(t, ms);
}

// DOS 0142: the presentation card, the sales card and the closing picture.
int introduction(title_run &t) {
    kr_ctx *ctx = t.ctx;
    kr_trace_line(ctx, "intro", "0142");
    clear_grid(ctx);
    write_entries(ctx, KR_T_PRESENTATION_CARD, KR_T_PRESENTATION_CARD_COUNT);
    seam_present(ctx);
    if (hold(t, 1500)) return 1;
    clear_grid(ctx);
    write_entries(ctx, KR_T_SALES_CARD, KR_T_SALES_CARD_COUNT);
    seam_present(ctx);
    if (hold(t, 1500)) return 1;
    // The grid still holds the sales card, which would cover the picture's middle: no rows.
    return show_picture(t, KR_PIC_TITLE, 5000, NO_ROWS, NO_ROWS);
}

int story_screen(title_run &t) {
    kr_ctx *ctx = t.ctx;
    clear_grid(ctx);
    ctx->ds[KR_DS_STORY_FLAG] = 1;
    seam_present(ctx);
    if (hold(t, 800)) return 1;
    bool pictures = picture_available(t, KR_PIC_STORY);
    int stanzas = pictures ? KR_T_STORY_LINES_COUNT / 2 : 1;
    for (int s = 0; s < stanzas; ++s) {
        seam_clear_row(ctx, 23);
        seam_clear_row(ctx, 24);
        write_entries(ctx, KR_T_STORY_LINES + 2 * s, 2);
        if (pictures) {
            // The stanza's two rows stand under the picture.
            if (show_picture(t, s == 0 ? KR_PIC_STORY_FIRST : KR_PIC_STORY, 2000, 23, 24)) return 1;
        } else {
            seam_present(ctx);
            if (hold(t, 2000) || ctx->quit || ctx->input_ended) return 1;
        }
    }
    return 0;
}

// The key typed at the menu (or kept from the introduction), echoed after "CHOICE:", or -1
// when none will come.
int wait_for_choice(kr_ctx *ctx, int kept = -1) {
    uint8_t key[2] = {static_cast<uint8_t>(kept), 0};
    while (kept < 0 && !seam_key_poll(ctx, key)) {
        if (ctx->quit || ctx->input_ended || kr_polls_once(ctx->opt)) return -1;
        seam_wait_ms(ctx, 20);
    }
    seam_char_print(ctx, key[0]);
    seam_present(ctx);
    return key[0];
}

// The title menu's line that says the game is played from the player's own files.
constexpr int OWN_FILES_ROW = 22;

void show_menu(kr_ctx *ctx) {
    ctx->ds[KR_DS_RIGHT_MARGIN] = 0x28;
    clear_grid(ctx);
    // MEND: enhanced fidelity only. The demonstration world is kr's own, not the player's game
    // files: that line is left out when it is played.
    bool own_files = !(ctx->demo_world && ctx->opt.enhanced == 1);
    for (int i = 0; i < KR_T_TITLE_MENU_COUNT; ++i) {
        const kr_placed_text &e = KR_T_TITLE_MENU[i];
        if (!own_files && e.row == OWN_FILES_ROW) continue;
        write_entries(ctx, &e, 1);
    }
    seam_present(ctx);
}

void demonstration(title_run &t) {
    kr_ctx *ctx = t.ctx;
    uint8_t key[2] = {0, 0};
    for (;;) {
        if (seam_key_poll(ctx, key) && key[0] == KR_KEY_ESCAPE) return;
        if (story_screen(t) || ctx->quit || ctx->input_ended) return;
        if (seam_key_poll(ctx, key) && key[0] == KR_KEY_ESCAPE) return;
        if (introduction(t) || ctx->quit || ctx->input_ended) return;
    }
}

// No usable character: the insert-player-disk screen until Esc.
void insert_player_disk(kr_ctx *ctx) {
    seam_clear_screen(ctx);
    seam_str_out_at(ctx, 10, 12, KR_S_INSERT_PLAYER_DISK);
    seam_present(ctx);
    uint8_t key[2] = {0, 0};
    for (;;) {
        bool ready = seam_key_poll(ctx, key);
        if (ready && key[0] == KR_KEY_ESCAPE) return;
        if (ctx->quit) return;
        if (!ready && kr_polls_once(ctx->opt)) return;
        // MEND: an interactive run whose input has ended leaves too, instead of polling forever.
        if (ctx->input_ended) return;
        seam_wait_ms(ctx, 20);
    }
}

// MEND: the play entry starts the overworld with every renderer. A recording of the DOS program
// starts at the title, so a headless or terminal run must be able to play from there; the
// overworld draws its text rows in any renderer and its frame where one can be shown.
// True when the world was played.
bool play(kr_ctx *ctx) {
    if (kr_save_load(ctx) != KR_SAVE_LOADED) {
        insert_player_disk(ctx);
        return false;
    }
    auto *ow = static_cast<kr_overworld *>(std::calloc(1, sizeof(kr_overworld)));
    bool played = ow && kr_overworld_init_state(ctx, ow) == 0;
    if (played) {
        kr_overworld_loop(ctx, ow);
    } else {
        if (ow)
            kr_overworld_report(ctx, ow);
        else
            std::fprintf(stderr, "overworld: no memory for the overworld record\n");
        kr_title_world_unavailable(ctx, ow ? ow->reason : "no memory for the overworld");
    }
    std::free(ow);
    return played;
}

// The original's disk swap after a new character: the prompt, one key, then a restart.
void disk_swap(kr_ctx *ctx) {
    seam_clear_screen(ctx);
    seam_str_out(ctx, KR_S_DISK_SWAP);
    seam_str_out(ctx, KR_S_INSERT_PROGRAM_MASTER);
    seam_present(ctx);
    uint8_t key[2] = {0, 0};
    while (!seam_key_poll(ctx, key) && !ctx->quit && !ctx->input_ended)
        seam_wait_ms(ctx, 16);
    ctx->restart_title = 1;
}

// A path on the rows from first on, 38 columns a row, at most rows rows.
void path_rows(kr_ctx *ctx, const char *path, int first, int rows) {
    for (int row = first; *path && row < first + rows; ++row) {
        char line[40];
        std::snprintf(line, sizeof line, "%.38s", path);
        seam_str_out_at(ctx, 1, row, line);
        path += std::strlen(line);
    }
}

// MEND: enhanced fidelity only. A new character took over the world copy as the last game left
// it (its horse gone, the creatures gathered round the start), and only deleting a folder no
// screen named gave a fresh one. Over a copy the game has written to, the new character is
// asked whether to keep that world or start it afresh, the old copy set aside beside it.
void offer_fresh_world(kr_ctx *ctx) {
    if (ctx->opt.enhanced != 1 || !ctx->world_source ||
        !kr_world_copy_changed(ctx->world_source, ctx->opt.data_dir))
        return;
    seam_clear_screen(ctx);
    seam_str_out_at(ctx, 1, 6, KR_S_WORLD_LIVES_IN);
    path_rows(ctx, ctx->opt.data_dir, 7, 4);
    seam_str_out_at(ctx, 1, 12, KR_S_WORLD_KEEP);
    seam_str_out_at(ctx, 1, 13, KR_S_WORLD_AFRESH);
    seam_str_out_at(ctx, 1, 14, KR_S_WORLD_AFRESH_2);
    seam_str_out_at(ctx, 1, 16, KR_S_WORLD_CHOICE);
    seam_present(ctx);
    uint8_t key[2] = {0, 0};
    do {
        if (seam_key_wait(ctx, key) < 1) return; // no answer: the world stays as it is
    } while (key[0] != 'K' && key[0] != 'F' && key[0] != KR_KEY_ESCAPE);
    seam_char_print(ctx, key[0]);
    if (key[0] != 'F') return;
    char aside[1100];
    kr_copy_report r;
    if (kr_world_copy_afresh(ctx->world_source, ctx->opt.data_dir, aside, sizeof aside, &r) != 0) {
        std::fprintf(stderr, "kr: the world copy %s was not renewed: %s\n", ctx->opt.data_dir,
                     r.error);
        seam_str_out_at(ctx, 1, 18, KR_S_WORLD_NOT_RENEWED);
    } else {
        std::fprintf(stderr, "kr: a fresh copy of %s is in %s; the old one is set aside in %s\n",
                     ctx->world_source, ctx->opt.data_dir, aside);
        seam_str_out_at(ctx, 1, 18, KR_S_WORLD_SET_ASIDE);
        path_rows(ctx, aside, 19, 4);
    }
    seam_present(ctx);
    seam_key_wait(ctx, key);
}

// Character creation from the menu; true when the flow is over.
bool create(kr_ctx *ctx) {
    int r = kr_creation_flow(ctx);
    if (r < 0) {
        // MEND: the line fits its row, and the path it concerns goes to standard error.
        char line[64], path[1024];
        // MEND: a store that failed (a full disk) is not called an unusable save path; the
        // store has said why on standard error.
        const char *what = r == -2 ? KR_S_CREATE_NOT_SAVED : KR_S_CREATE_UNUSABLE;
        std::snprintf(line, sizeof line, KR_S_CREATE_FAILED, what);
        kr_save_path(ctx, path, sizeof path);
        std::fprintf(stderr, "kr: %s: %s\n", what, path);
        seam_clear_row(ctx, 21);
        seam_str_out_at(ctx, 1, 21, line);
        seam_present(ctx);
        seam_wait_ms(ctx, 600);
        return false;
    }
    if (ctx->quit) return true;
    if (r != 1) return false;
    if (ctx->opt.enhanced == 1) {
        offer_fresh_world(ctx);
        ctx->enter_world = 1;
    } else {
        disk_swap(ctx);
    }
    return true;
}

// The words of a reason, as many as fit in width columns from the start; returns their length.
size_t fitting_words(const char *text, size_t width) {
    size_t n = std::strlen(text);
    if (n <= width) return n;
    size_t cut = width;
    while (cut > 0 && text[cut] != ' ')
        --cut;
    return cut ? cut : width;
}

} // namespace

void kr_title_world_unavailable(kr_ctx *ctx, const char *reason) {
    seam_clear_screen(ctx);
    seam_str_out_at(ctx, 1, 12, KR_S_WORLD_NOT_AVAILABLE);
    // The reason on the rows under it, broken between words to fit columns 1 to 38.
    const char *p = reason ? reason : "";
    for (int row = 13; *p && row <= 17; ++row) {
        while (*p == ' ')
            ++p;
        size_t n = fitting_words(p, 38);
        char line[40];
        std::snprintf(line, sizeof line, "%.*s", static_cast<int>(n), p);
        seam_str_out_at(ctx, 1, row, line);
        p += n;
    }
    seam_present(ctx);
    wait_for_choice(ctx);
}

int kr_title_flow(kr_ctx *ctx) {
    title_run t{ctx, static_cast<kr_frame *>(std::calloc(1, sizeof(kr_frame))),
                ctx->opt.enhanced == 1, -1};
    ctx->content_source = KR_S_CONTENT_SOURCE;
    ctx->ds[KR_DS_STORY_FLAG] = 0;
    introduction(t);
    t.keep_keys = false;
    for (bool done = false; !done;) {
        show_menu(ctx);
        int choice = wait_for_choice(ctx, t.kept);
        t.kept = -1;
        switch (choice) {
        case -1:
            done = true;
            break;
        case KR_KEY_CTRL_Q:
            kr_ctx_clear_stop(ctx);
            done = true;
            break;
        case 'D':
            demonstration(t);
            break;
        case 'C':
            done = create(ctx);
            break;
        case 'P':
            // MEND: a run whose input ended (or whose window was closed) in the world ends
            // there, and the final screen shows where the play stopped, not the menu again.
            done = play(ctx) && (ctx->quit || ctx->input_ended);
            break;
        default:
            break;
        }
    }
    std::free(t.picture);
    return 0;
}
