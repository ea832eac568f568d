/*
 * A stand-in outside program for the external-command tests. Each run
 * appends one record to the file named by ARGV_STANDIN_LOG: the argument
 * count and every argument (argv[1] on) as "<length>:<bytes>", so arguments
 * with blanks, quotes or line ends are recorded exactly. With
 * "--wait-file <path>" as its first two arguments it then waits (at most 60
 * seconds) until that file exists before it ends.
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* log = getenv("ARGV_STANDIN_LOG");
    if (log) {
        size_t size = 32;
        for (int i = 1; i < argc; ++i)
            size += strlen(argv[i]) + 24;
        char* record = malloc(size);
        if (!record)
            return 2;
        size_t at = (size_t)snprintf(record, size, "%d", argc - 1);
        for (int i = 1; i < argc; ++i) {
            at += (size_t)snprintf(record + at, size - at, " %zu:", strlen(argv[i]));
            memcpy(record + at, argv[i], strlen(argv[i]));
            at += strlen(argv[i]);
        }
        record[at++] = '\n';
        const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)!write(fd, record, at);
            close(fd);
        }
        free(record);
    }
    if (argc >= 3 && strcmp(argv[1], "--wait-file") == 0) {
        const struct timespec step = {0, 10 * 1000 * 1000};
        for (int i = 0; i < 6000 && access(argv[2], F_OK) != 0; ++i)
            nanosleep(&step, NULL);
    }
    return 0;
}
