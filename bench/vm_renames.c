/* The plain program the save is measured against in the test VM, and the
 * filler of its trees.
 *
 *   vm-renames fill ROOT ARTISTS ALBUMS TRACKS
 *     makes ROOT/artist N/album N/NN track.mp3 (empty files), each folder's
 *     entries made last to first, so that its order is not the sorted one;
 *   vm-renames reverse ROOT
 *     writes every folder below ROOT in the reverse of its listed order by
 *     the moves a quick save makes, nothing else: a work folder in ROOT,
 *     each folder made again in it and each file renamed into it (the new
 *     order, pre-order), the emptied folders removed (deepest first), the
 *     folders made again and the files renamed back (the new order), the
 *     work folders removed, and one sync of ROOT's file system at the end
 *     (syncfs: the VM's other file systems, the host's among them, are not
 *     the drive's). Prints "renames SECONDS ENTRIES" for the moves and the
 *     sync alone.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

struct Node {
  char *path; /* relative to ROOT, "" for ROOT itself */
  int isFolder;
};

static struct Node *nodes;
static size_t count, capacity;

static void die(const char *what, const char *path) {
  fprintf(stderr, "vm-renames: %s %s: ", what, path);
  perror(NULL);
  exit(1);
}

static char *join(const char *a, const char *b) {
  char *out;
  if (asprintf(&out, "%s%s%s", a, a[0] && b[0] ? "/" : "", b) < 0) exit(1);
  return out;
}

static void add(char *path, int isFolder) {
  if (count == capacity) {
    capacity = capacity ? 2 * capacity : 1024;
    nodes = realloc(nodes, capacity * sizeof *nodes);
    if (!nodes) exit(1);
  }
  nodes[count].path = path;
  nodes[count].isFolder = isFolder;
  ++count;
}

/* The subtree below relative folder rel of root in pre-order, each folder's
 * children in the reverse of their listed order. */
static void collect(const char *root, const char *rel) {
  char *full = join(root, rel);
  DIR *dir = opendir(full);
  if (!dir) die("opendir", full);
  char **names = NULL;
  int *folders = NULL;
  size_t n = 0, cap = 0;
  for (struct dirent *e; (e = readdir(dir)) != NULL;) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    if (n == cap) {
      cap = cap ? 2 * cap : 64;
      names = realloc(names, cap * sizeof *names);
      folders = realloc(folders, cap * sizeof *folders);
      if (!names || !folders) exit(1);
    }
    names[n] = strdup(e->d_name);
    folders[n] = e->d_type == DT_DIR;
    ++n;
  }
  closedir(dir);
  free(full);
  for (size_t i = n; i-- > 0;) {
    char *child = join(rel, names[i]);
    add(child, folders[i]);
    if (folders[i]) collect(root, child);
    free(names[i]);
  }
  free(names);
  free(folders);
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static void fill(const char *root, int artists, int albums, int tracks) {
  char path[4096];
  if (mkdir(root, 0777) != 0) die("mkdir", root);
  for (int a = artists; a >= 1; --a) {
    snprintf(path, sizeof path, "%s/artist %04d", root, a);
    if (mkdir(path, 0777) != 0) die("mkdir", path);
    for (int b = albums; b >= 1; --b) {
      snprintf(path, sizeof path, "%s/artist %04d/album %02d", root, a, b);
      if (mkdir(path, 0777) != 0) die("mkdir", path);
      for (int t = tracks; t >= 1; --t) {
        snprintf(path, sizeof path, "%s/artist %04d/album %02d/%02d track.mp3", root, a, b, t);
        const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0) die("create", path);
        close(fd);
      }
    }
  }
}

static void reverse(const char *root) {
  collect(root, "");
  char *work = join(root, "Qelvo_tmp");
  char **source = malloc(count * sizeof *source), **moved = malloc(count * sizeof *moved);
  if (!source || !moved) exit(1);
  for (size_t i = 0; i < count; ++i) {
    source[i] = join(root, nodes[i].path);
    moved[i] = join(work, nodes[i].path);
  }
  const double start = now();
  if (mkdir(work, 0777) != 0) die("mkdir", work);
  for (size_t i = 0; i < count; ++i)
    if (nodes[i].isFolder ? mkdir(moved[i], 0777) : rename(source[i], moved[i])) die("out", source[i]);
  for (size_t i = count; i-- > 0;)
    if (nodes[i].isFolder && rmdir(source[i]) != 0) die("rmdir", source[i]);
  for (size_t i = 0; i < count; ++i)
    if (nodes[i].isFolder ? mkdir(source[i], 0777) : rename(moved[i], source[i])) die("back", source[i]);
  for (size_t i = count; i-- > 0;)
    if (nodes[i].isFolder && rmdir(moved[i]) != 0) die("rmdir", moved[i]);
  if (rmdir(work) != 0) die("rmdir", work);
  const int fd = open(root, O_RDONLY | O_DIRECTORY);
  if (fd < 0 || syncfs(fd) != 0) die("syncfs", root);
  close(fd);
  printf("renames %.6f %zu\n", now() - start, count);
}

int main(int argc, char **argv) {
  if (argc == 6 && strcmp(argv[1], "fill") == 0) {
    fill(argv[2], atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "reverse") == 0) {
    reverse(argv[2]);
    return 0;
  }
  fprintf(stderr, "usage: vm-renames fill ROOT ARTISTS ALBUMS TRACKS | reverse ROOT\n");
  return 2;
}
