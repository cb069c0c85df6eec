/* The descriptors, the status of files and the folders that the platform's C library offers besides
   C89, and the layouts of their records as each processor reads them. It runs in a folder of its
   own. */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include "check.h"

/* Exercises descriptors, streams, file status, folders and the working folder in turn, checking
   both the successes and the error codes. The groups share files, so their order counts:
   Descriptors creates "data" and leaves it empty, Status fills it again, and Folders uses it as
   something that is not a folder before removing it. Every group cleans up what the later ones
   must not find. A start in a folder that already holds one of these names would fail. */
#define SAME(a, b) (strcmp(a, b) == 0)
/* Clears errno first, so that a code left by an earlier call cannot pass for this one. It suits
   calls that report failure as -1. */
#define FAILS_WITH(call, error) ((errno = 0, (call) == -1) && errno == (error))

static char buffer[64];

/* Gives 1 only if the open, the full write and the close succeed; a short write counts as failure.
   An existing file is emptied first. */
static int Create(const char *path, const char *text) {
  int descriptor = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int size = (int)strlen(text);
  return descriptor >= 0 && write(descriptor, text, size) == size && close(descriptor) == 0;
}

/* Returns -1 when stat fails, which no real size equals. */
static off_t SizeOf(const char *path) {
  struct stat status;
  return stat(path, &status) == 0 ? status.st_size : -1;
}

static void Descriptors(void) {
  /* O_EXCL makes the open fail if the file exists, so "data" must be absent at the start. The same
     open is repeated below to get EEXIST. */
  int descriptor = open("data", O_WRONLY | O_CREAT | O_EXCL, 0600);
  CHECK(descriptor > STDERR_FILENO && write(descriptor, "hello, world", 12) == 12);
  CHECK(close(descriptor) == 0 && FAILS_WITH(close(descriptor), EBADF));
  CHECK(FAILS_WITH(open("data", O_WRONLY | O_CREAT | O_EXCL, 0600), EEXIST));
  CHECK(FAILS_WITH(open("missing", O_RDONLY), ENOENT));
  CHECK(FAILS_WITH(open("data", O_RDWR + 1), EINVAL) && FAILS_WITH(open("data", 0x10000), EINVAL));

  descriptor = open("data", O_RDONLY);
  CHECK(read(descriptor, buffer, 5) == 5 && memcmp(buffer, "hello", 5) == 0);
  /* After reading 5 of the 12 bytes the offset is 5, and 5 back from the end is 7, where "world"
     starts. The next read asks for 64 bytes and gets 5, and the one after it returns 0 for the end
     of the file. */
  CHECK(lseek(descriptor, 0, SEEK_CUR) == 5 && lseek(descriptor, -5, SEEK_END) == 7);
  CHECK(read(descriptor, buffer, sizeof buffer) == 5 && memcmp(buffer, "world", 5) == 0);
  CHECK(read(descriptor, buffer, sizeof buffer) == 0 && FAILS_WITH(write(descriptor, "x", 1), EBADF));
  /* A failed seek must leave the offset alone, so it is still 12. */
  CHECK(FAILS_WITH(lseek(descriptor, -20, SEEK_END), EINVAL) && lseek(descriptor, 0, SEEK_CUR) == 12);
  CHECK(FAILS_WITH(lseek(descriptor, 0, 3), EINVAL) && !isatty(descriptor) && errno == ENOTTY);
  CHECK(close(descriptor) == 0);

  /* O_APPEND puts the byte after the existing 12, giving 13. Without it the write would replace
     the first byte and the size would stay 12. */
  descriptor = open("data", O_WRONLY | O_APPEND);
  CHECK(write(descriptor, "!", 1) == 1 && close(descriptor) == 0 && SizeOf("data") == 13);
  CHECK(close(open("data", O_WRONLY | O_TRUNC)) == 0 && SizeOf("data") == 0);

  /* None but the program's own descriptors, and those of its streams, are open to it. */
  CHECK(FAILS_WITH(read(40, buffer, 1), EBADF) && FAILS_WITH(write(-1, "x", 1), EBADF));
  CHECK(FAILS_WITH(lseek(40, 0, SEEK_SET), EBADF) && !isatty(40) && errno == EBADF);
  CHECK(fileno(stdin) == STDIN_FILENO && fileno(stdout) == STDOUT_FILENO);
  CHECK(fileno(stderr) == STDERR_FILENO && write(STDOUT_FILENO, "", 0) == 0);
}

static void Streams(void) {
  FILE *stream = fopen("stream", "w+");
  int descriptor = fileno(stream);
  struct stat status;
  /* The flush has to come before fstat, because the 18 characters may still sit in the stream's
     buffer. */
  CHECK(fputs("through the stream", stream) >= 0 && fflush(stream) == 0);
  CHECK(fstat(descriptor, &status) == 0 && status.st_size == 18);
  CHECK(lseek(descriptor, 8, SEEK_SET) == 8 && read(descriptor, buffer, 3) == 3);
  CHECK(memcmp(buffer, "the", 3) == 0 && fclose(stream) == 0);
  /* fclose also closes the descriptor below the stream, so further use of it gives EBADF. */
  CHECK(FAILS_WITH(read(descriptor, buffer, 1), EBADF) && FAILS_WITH(fstat(descriptor, &status), EBADF));
  CHECK(unlink("stream") == 0 && FAILS_WITH(unlink("stream"), ENOENT));
}

static void Status(void) {
  struct stat status, again;
  time_t now = time(NULL);
  CHECK(sizeof status == 13 * 4 && Create("data", "four"));
  /* Owner, group and others get different bits in 0604, so a mix-up shows. chmod sets the mode
     exactly, whereas the mode given to open is reduced by the process's mask. */
  CHECK(chmod("data", 0604) == 0 && stat("data", &status) == 0);
  CHECK(S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode) && (status.st_mode & 07777) == 0604);
  CHECK(status.st_size == 4 && status.st_nlink == 1 && status.st_blksize > 0);
  /* The minute on either side allows for a file system clock that differs a little from time(). */
  CHECK(status.st_mtime >= now - 60 && status.st_mtime <= now + 60 && status.st_ctime >= now - 60);
  CHECK(chmod("data", S_IRUSR | S_IWUSR) == 0 && stat("data", &again) == 0);
  CHECK((again.st_mode & 07777) == 0600 && again.st_ino == status.st_ino && again.st_dev == status.st_dev);

  CHECK(FAILS_WITH(stat("missing", &status), ENOENT) && FAILS_WITH(stat("data/x", &status), ENOTDIR));
  CHECK(FAILS_WITH(chmod("missing", 0600), ENOENT));
  CHECK(access("data", F_OK) == 0 && access("data", R_OK | W_OK) == 0);
  CHECK(FAILS_WITH(access("missing", F_OK), ENOENT) && FAILS_WITH(access("data", 8), EINVAL));
}

static void Folders(void) {
  struct stat status;
  struct dirent *entry;
  DIR *folder;
  int seen = 0;
  CHECK(mkdir("folder", 0755) == 0 && FAILS_WITH(mkdir("folder", 0755), EEXIST));
  /* A new folder has two links: its name in the parent and its own "." entry. */
  CHECK(stat("folder", &status) == 0 && S_ISDIR(status.st_mode) && status.st_nlink == 2);
  CHECK(Create("folder/one", "1") && Create("folder/a name of some length", "2"));
  CHECK(stat("folder/one", &status) == 0);

  /* readdir returns NULL both at the end and on an error, so errno must be 0 beforehand to tell
     them apart. */
  errno = 0;
  folder = opendir("folder");
  CHECK(folder != NULL);
  while (folder && (entry = readdir(folder)) != NULL) {
    /* Entries may come in any order, so each name adds its own amount: 1 + 10 = 11 means both were
       seen once. A wrong inode number adds 100 instead. */
    if (SAME(entry->d_name, "one")) seen += entry->d_ino == status.st_ino ? 1 : 100;
    else if (SAME(entry->d_name, "a name of some length")) seen += 10;
    else CHECK(SAME(entry->d_name, ".") || SAME(entry->d_name, ".."));
  }
  CHECK(seen == 11 && errno == 0 && closedir(folder) == 0);

  CHECK(FAILS_WITH(rmdir("folder"), ENOTEMPTY) && FAILS_WITH(rmdir("data"), ENOTDIR));
  CHECK(unlink("folder/one") == 0 && unlink("folder/a name of some length") == 0);
  CHECK(rmdir("folder") == 0 && FAILS_WITH(rmdir("folder"), ENOENT));
  /* opendir fails with NULL rather than -1, so FAILS_WITH does not fit and errno is cleared by
     hand. */
  errno = 0;
  CHECK(opendir("folder") == NULL && errno == ENOENT);
  CHECK(opendir("data") == NULL && errno == ENOTDIR && unlink("data") == 0);
}

static void WorkingFolder(void) {
  char start[512], inside[512], *copy;
  size_t length;
  CHECK(getcwd(start, sizeof start) == start && start[0] == '/');
  length = strlen(start);
  CHECK(mkdir("inner", 0700) == 0 && chdir("inner") == 0 && getcwd(inside, sizeof inside) == inside);
  /* The inner path must be the starting path plus "/inner". This needs a start below the root,
     since "/" already ends in the slash. */
  CHECK(strncmp(inside, start, length) == 0 && SAME(inside + length, "/inner"));
  CHECK(chdir("..") == 0 && rmdir("inner") == 0 && FAILS_WITH(chdir("inner"), ENOENT));
  errno = 0;
  /* A buffer of length bytes has no room for the terminator, hence ERANGE. */
  CHECK(getcwd(inside, length) == NULL && errno == ERANGE);
  /* Given NULL and 0, this library allocates the path itself, and the caller has to free it. */
  copy = getcwd(NULL, 0);
  CHECK(copy != NULL && SAME(copy, start));
  free(copy);
}

int main(void) {
  Descriptors();
  Streams();
  Status();
  Folders();
  WorkingFolder();
  return FAILURES;
}
