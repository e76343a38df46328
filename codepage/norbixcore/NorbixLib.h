/* The conversion library libNorbixCore: code-page conversion between
 * Windows-1251, CP866 and KOI8-R, transliteration, and progress reports.
 * Plain C ABI so that any program can load it.
 *
 * Code pages. Characters that both code pages have map to each other; the
 * bytes without a counterpart are paired one to one in ascending order, so
 * WinTo866 and DosToWin(.., 0) are inverse permutations of the 256 bytes, and
 * so are WinToKoi8 and Koi8ToWin: switching a text's view never loses a byte.
 * DosToWin(.., 1) draws the CP866 box-drawing block B0..DF with ASCII
 * look-alikes ('-' '=' '|' '+' '#') instead, which cannot be undone.
 *
 * Transliteration (english: Russian letters to ASCII Latin, Russian: back) is
 * letters only and exactly reversible for text without Latin letters of its
 * own; every other byte passes unchanged. The table is in transliteration.h.
 *
 * Progress. Reporting is off until SetShowProgress(1). While it is on and a
 * sink is set, every text function sends, through the sink and on the calling
 * thread: NBX_MSG_PROGRESS with wParam NBX_STARTED; then NBX_MSG_PROGRESS with
 * wParam = input bytes done so far, once every max(64 KiB, 1 % of the input)
 * bytes (about a hundred messages for a big text, the last one equal to the
 * input size); then NBX_MSG_PROGRESS with wParam NBX_FINISHED and lParam 1
 * when the call was stopped, 0 otherwise. Empty input, and a call that runs
 * out of memory, still send started and finished. A call takes the sink and
 * the reporting switch as they are when it starts, so its messages stay
 * balanced whatever the sink changes.
 * NBX_MSG_PROGRESS_PERCENT is declared but never sent.
 *
 * Stop. SetTerminated(1) asks the running calls to stop; they look at each
 * progress point (also while reporting is off). A stopped call sends finished
 * with lParam 1 and returns an unchanged copy of its input: a stopped
 * conversion changes nothing. A request made before a call starts does not
 * reach it, so the caller never needs to clear one; SetTerminated(0) clears a
 * pending request.
 *
 * The sink may call any library function, SetTerminated(1) included (that is
 * how a cancel button works while the handler lets events through) and even
 * another text function: a request made before the nested call started does
 * not stop it, and it leaves a pending stop for the outer call in place. The
 * sink must not throw; if a C++ sink does, the call returns {NULL, 0} rather
 * than let the exception into C code. */
#ifndef NORBIX_LIB_H
#define NORBIX_LIB_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(NORBIXCORE_BUILDING)
#define NBX_API __declspec(dllexport)
#else
#define NBX_API __declspec(dllimport)
#endif
#else
#define NBX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A length-counted byte string returned by the library. The caller owns it
 * and releases it with NbxFree. `data` is NULL only when memory ran out; an
 * empty result has a non-NULL `data` and `size` 0. For convenience `data` is
 * followed by a zero byte, which `size` does not count; the text itself may
 * contain zero bytes. */
typedef struct NbxText {
    char* data;
    size_t size;
} NbxText;

/* Progress messages, sent synchronously to the sink given to SetHandle. */
enum {
    NBX_MSG_PROGRESS = 1124, /* WM_USER+100: wParam -1 started, -2 finished, else bytes done */
    NBX_MSG_PROGRESS_PERCENT = 1126 /* WM_USER+102: wParam 0..100; never sent */
};
enum { NBX_STARTED = -1, NBX_FINISHED = -2 };

/* The message sink: `context` is what SetHandle was given. On NBX_FINISHED,
 * lParam is nonzero when the call was stopped by SetTerminated. */
typedef void (*NbxSendMessage)(void* context, unsigned message, intptr_t wParam, intptr_t lParam);

/* The text functions. `text` may be NULL when `size` is 0. */
NBX_API NbxText WinTo866(const char* text, size_t size);
NBX_API NbxText WinToKoi8(const char* text, size_t size);
NBX_API NbxText Koi8ToWin(const char* text, size_t size);
NBX_API NbxText DosToWin(const char* text, size_t size, int drawTables);
NBX_API NbxText english(const char* text, size_t size);
NBX_API NbxText Russian(const char* text, size_t size);

/* Block-by-block forms, for callers that stream a text too big to hold:
 * no progress, no stop, no allocation. The code-page forms write `size`
 * bytes to `out`, which may be `text` itself. The transliteration forms
 * write to `out` (room for 3 * size bytes for english, size for Russian),
 * return the bytes written and set *consumed to the input bytes taken:
 * unless `last` is nonzero, the one or two bytes at the end whose result
 * depends on what follows are left, to come again at the start of the next
 * block. Block by block, the results are those of the whole-text functions. */
NBX_API void WinTo866Block(const char* text, size_t size, char* out);
NBX_API void WinToKoi8Block(const char* text, size_t size, char* out);
NBX_API void Koi8ToWinBlock(const char* text, size_t size, char* out);
NBX_API void DosToWinBlock(const char* text, size_t size, int drawTables, char* out);
NBX_API size_t englishBlock(const char* text, size_t size, int last, char* out, size_t* consumed);
NBX_API size_t RussianBlock(const char* text, size_t size, int last, char* out, size_t* consumed);

/* `send` NULL: no sink, nothing is sent. */
NBX_API void SetHandle(void* context, NbxSendMessage send);
NBX_API void SetShowProgress(int show);
NBX_API void SetTerminated(int terminated);

/* Releases a string that one of the text functions returned. */
NBX_API void NbxFree(NbxText text);

#ifdef __cplusplus
}
#endif

#endif
