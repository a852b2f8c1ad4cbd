// Where the harnesses put the files their readers need: $TMPDIR, else /tmp.
#pragma once

#include <cstdlib>
#include <string>

inline std::string FuzzTempRoot() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}
