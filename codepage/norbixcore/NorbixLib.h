/* The conversion library libNorbixCore: code-page conversion between
 * Windows-1251, CP866 and KOI8-R, transliteration, and progress reports.
 * Plain C ABI so that any program can load it. */
#ifndef NORBIX_LIB_H
#define NORBIX_LIB_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(NORBIXCORE_BUILDING)
#    define NBX_API __declspec(dllexport)
#  else
#    define NBX_API __declspec(dllimport)
#  endif
#else
#  define NBX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A length-counted byte string returned by the library. The caller owns it
 * and releases it with NbxFree. `data` is NULL only when memory ran out; an
 * empty result has a non-NULL `data` and `size` 0. */
typedef struct NbxText {
    char *data;
    size_t size;
} NbxText;

/* Progress messages, sent synchronously to the sink given to SetHandle. */
enum {
    NBX_MSG_PROGRESS = 1124,         /* WM_USER+100: wParam -1 started, -2 finished, else bytes done */
    NBX_MSG_PROGRESS_PERCENT = 1126  /* WM_USER+102: wParam 0..100 */
};
enum { NBX_STARTED = -1, NBX_FINISHED = -2 };

/* The message sink: `context` is what SetHandle was given. On NBX_FINISHED,
 * lParam is nonzero when the call was stopped by SetTerminated. */
typedef void (*NbxSendMessage)(void *context, unsigned message, intptr_t wParam, intptr_t lParam);

NBX_API NbxText WinTo866(const char *text, size_t size);
NBX_API NbxText WinToKoi8(const char *text, size_t size);
NBX_API NbxText Koi8ToWin(const char *text, size_t size);
NBX_API NbxText DosToWin(const char *text, size_t size, int drawTables);
NBX_API NbxText english(const char *text, size_t size);
NBX_API NbxText Russian(const char *text, size_t size);

NBX_API void SetHandle(void *context, NbxSendMessage send);
NBX_API void SetShowProgress(int show);
NBX_API void SetTerminated(int terminated);

/* Releases a string that one of the text functions returned. */
NBX_API void NbxFree(NbxText text);

#ifdef __cplusplus
}
#endif

#endif
