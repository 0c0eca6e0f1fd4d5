// The C entry points that libQuelvarin.so exports: the library's stand-in for a component
// server's class factory. A caller that loads the library with dlopen lists the classes and
// creates page objects by programmatic identifier; a handle holds one counted reference.
// Handles belong to the thread that created them; the listing functions are thread-safe.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QuelvarinPage QuelvarinPage;

// Registers the page classes and platform components with the component registry; returns 0.
__attribute__((visibility("default"))) int32_t Quelvarin_RegisterServer(void);
// Number of page classes.
__attribute__((visibility("default"))) int32_t Quelvarin_ClassCount(void);
// Programmatic identifier ("Quelvarin.Class10") and page path of class `index` (0-based);
// NULL out of range. The texts live as long as the library.
__attribute__((visibility("default"))) const char* Quelvarin_ClassProgId(int32_t index);
__attribute__((visibility("default"))) const char* Quelvarin_ClassPagePath(int32_t index);
// Creates a page object (OnCreate runs on the calling thread); NULL for an unknown identifier.
__attribute__((visibility("default"))) QuelvarinPage* Quelvarin_CreateObject(const char* prog_id);
// Calls block `n`: 0 when it returned, the abort code (0xFF30E68C) when it raised it, 438 when
// the class does not list it.
__attribute__((visibility("default"))) int32_t Quelvarin_RunBlock(QuelvarinPage* page, int32_t n);
// Releases the caller's reference (the object lives on as the thread's current page object).
__attribute__((visibility("default"))) void Quelvarin_Release(QuelvarinPage* page);
// 1 when no caller holds a page object (the library may be unloaded), else 0.
__attribute__((visibility("default"))) int32_t Quelvarin_CanUnloadNow(void);

#ifdef __cplusplus
}
#endif
