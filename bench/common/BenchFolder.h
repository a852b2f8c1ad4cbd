// A work folder of a benchmark's own: a fresh name for each run, so that runs side by side
// (two benches, or one started twice) never share a file.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <string>

/// Makes /tmp/tavorin-<name>-XXXXXX; empty (with the reason on standard error) when it cannot.
inline std::string MakeBenchFolder(const char* name) {
  std::string pattern = std::string("/tmp/tavorin-") + name + "-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return std::string();
  }
  return pattern;
}
