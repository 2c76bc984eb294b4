// The game's full-screen pictures: 4-colour PIC files in the content directory and, for --ega,
// 16-colour versions ending "-E" or ".EGA". Loaded and decoded by the platform side
// (platform/pictures.cpp); showing the frame is the caller's business.
#pragma once

struct kr_ctx;
struct kr_frame;

inline constexpr int KR_PIC_CGA_BYTES = 16000; // two 8000-byte banks: even rows, then odd rows
inline constexpr int KR_PIC_EGA_BYTES = 64000; // 200 rows of 320 one-byte pixels

// The title's pictures: under the story's first stanza, under the others, after the sales card;
// the folder check looks for them in this order.
inline constexpr const char *KR_PIC_STORY_FIRST = "picspa";
inline constexpr const char *KR_PIC_STORY = "picvor";
inline constexpr const char *KR_PIC_TITLE = "picdra";
inline constexpr const char *KR_PIC_TITLE_PICTURES[] = {KR_PIC_STORY_FIRST, KR_PIC_STORY,
                                                        KR_PIC_TITLE};

// The file names a CGA picture is read from, in the order tried: the name as given, then in
// upper case. Each out name holds at most 31 characters.
inline constexpr int KR_PIC_CGA_SPELLINGS = 2;
void kr_pic_cga_spellings(const char *name, char out[KR_PIC_CGA_SPELLINGS][32]);

// 1 when the renderer can present frames, else 0.
int kr_pic_backend_has_frames(const kr_ctx *ctx);
// 1 when the renderer can present frames and the CGA picture exists in full, else 0.
int kr_pic_can_show(const kr_ctx *ctx, const char *name);
// 0 with the frame holding the picture (values 0..3); 1 with the frame untouched.
int kr_pic_blit(kr_ctx *ctx, const char *name, kr_frame *frame);
// 1 when some EGA candidate exists in full (the renderer is not consulted), else 0.
int kr_pic_can_show_ega(const kr_ctx *ctx, const char *name);
// 0 with the frame holding the picture (values 0..15); 1 with the frame untouched.
int kr_pic_blit_ega(kr_ctx *ctx, const char *name, kr_frame *frame);
