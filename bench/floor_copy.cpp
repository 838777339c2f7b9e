// The least a one-picture-per-process converter can cost: a program that only
// copies one file to a new file. bench/compare.sh times a whole run of it
// against a whole run of the headless program converting one picture.
//
//   huesmith-floor-copy FROM TO
//
// TO is created new (an existing file is not overwritten); ends with status 0
// when the copy is complete, 1 otherwise.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: huesmith-floor-copy FROM TO\n");
    return 1;
  }
  const int from = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (from < 0) return 1;
  std::vector<char> bytes;
  char buffer[65536];
  for (ssize_t n; (n = read(from, buffer, sizeof buffer)) != 0;) {
    if (n < 0) return 1;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  close(from);
  const int to = open(argv[2], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (to < 0) return 1;
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t n = write(to, bytes.data() + written, bytes.size() - written);
    if (n <= 0) return 1;
    written += static_cast<std::size_t>(n);
  }
  return close(to) == 0 ? 0 : 1;
}
