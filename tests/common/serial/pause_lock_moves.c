/* Preloaded into a lock taker, this holds it at the moments of a takeover where other programs may
   come in between: before and after a rename or exchange that involves a lock file (LCK..*), and
   after a link that publishes one. PORT_LOCK_PAUSE lists the moments ("before-move", "after-move",
   "after-publish"); at each, one byte ('b', 'a' or 'p') goes to the descriptor in
   PORT_LOCK_PAUSE_NOTIFY and the call waits for a byte, or the end, on PORT_LOCK_PAUSE_RESUME.
   The test sees the taker stand still at a known step, and can start others or kill it there. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* dlsym's answer as a function: POSIX guarantees the conversion, ISO C does not spell it. */
#define next(name) ((__typeof__(real))nextSymbol(name))
static void (*nextSymbol(const char* name))(void) {
    void* symbol = dlsym(RTLD_NEXT, name);
    void (*function)(void);
    memcpy(&function, &symbol, sizeof function);
    return function;
}

static int involvesLock(const char* path) {
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    return strncmp(base, "LCK..", 5) == 0;
}

static void pauseAt(const char* moment, char code) {
    const char* list = getenv("PORT_LOCK_PAUSE");
    const char* notify = getenv("PORT_LOCK_PAUSE_NOTIFY");
    const char* resume = getenv("PORT_LOCK_PAUSE_RESUME");
    if (!list || !notify || !resume || !strstr(list, moment))
        return;
    char byte = code;
    if (write(atoi(notify), &byte, 1) != 1)
        return;
    if (read(atoi(resume), &byte, 1) < 0)
        return;
}

int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (!real)
        real = next("rename");
    const int lock = involvesLock(from) || involvesLock(to);
    if (lock)
        pauseAt("before-move", 'b');
    const int result = real(from, to);
    if (lock)
        pauseAt("after-move", 'a');
    return result;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    static int (*real)(int, const char*, int, const char*, unsigned int);
    if (!real)
        real = next("renameat2");
    const int lock = involvesLock(from) || involvesLock(to);
    if (lock)
        pauseAt("before-move", 'b');
    const int result = real(fromDir, from, toDir, to, flags);
    if (lock)
        pauseAt("after-move", 'a');
    return result;
}

int link(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (!real)
        real = next("link");
    const int result = real(from, to);
    if (result == 0 && involvesLock(to))
        pauseAt("after-publish", 'p');
    return result;
}
