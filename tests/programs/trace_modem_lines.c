/* Preloaded into a program under test, this tells every change it asks of a port's modem lines:
   one line per TIOCMBIS, TIOCMBIC or TIOCMSET ioctl ("BIS 4", "BIC 2", "SET 6", with the bits in
   decimal) on the descriptor in MODEM_TRACE_FD, whether or not the device has such lines (a
   pseudo-terminal has none). Only write(2) once loaded, so a signal handler's calls are told too. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

static int traceFd = -1;
static int (*realIoctl)(int, unsigned long, void*);

__attribute__((constructor)) static void start(void) {
    const char* fd = getenv("MODEM_TRACE_FD");
    traceFd = fd ? atoi(fd) : -1;
    void* symbol = dlsym(RTLD_NEXT, "ioctl");
    memcpy(&realIoctl, &symbol, sizeof realIoctl);
}

static void tell(const char* op, int bits) {
    char line[32];
    size_t at = 0;
    while (*op)
        line[at++] = *op++;
    line[at++] = ' ';
    char digits[12];
    size_t count = 0;
    unsigned value = (unsigned)bits;
    do {
        digits[count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        line[at++] = digits[--count];
    line[at++] = '\n';
    if (write(traceFd, line, at) < 0)
        return;
}

int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    if (traceFd >= 0 && argument) {
        if (request == TIOCMBIS)
            tell("BIS", *(const int*)argument);
        else if (request == TIOCMBIC)
            tell("BIC", *(const int*)argument);
        else if (request == TIOCMSET)
            tell("SET", *(const int*)argument);
    }
    return realIoctl(fd, request, argument);
}
