/*
 * Finds one key by scanning a text file of name=value lines, taking the first candidate path that
 * can be opened.
 */
#include "console/ConfigStandIn.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tormic_standin {

bool ReadTopLevelConfigValue(const char* name, std::string& value) {
  std::string candidates[4] = {".corvane", "", "", "/usr/etc/.corvane"};
  if (const char* file = getenv("CORVANE_CONFIG_FILE")) candidates[1] = file;
  if (const char* home = getenv("HOME")) candidates[2] = std::string(home) + "/.corvane";
  FILE* f = nullptr;
  // Only the first file that opens is searched; a key missing there isn't looked up in the later
  // ones.
  for (const std::string& path : candidates)
    if (!path.empty() && (f = fopen(path.c_str(), "r")) != nullptr) break;
  if (!f) return false;
  size_t nameLength = strlen(name);
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t length;
  bool found = false;
  while (!found && (length = getline(&line, &capacity, f)) >= 0) {
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
    // The '=' must follow the name directly, and blanks after it stay in the value. `value` is
    // unchanged when nothing matches.
    if (static_cast<size_t>(length) > nameLength && strncasecmp(line, name, nameLength) == 0 &&
        line[nameLength] == '=') {
      value = line + nameLength + 1;
      found = true;
    }
  }
  free(line);
  fclose(f);
  return found;
}

}  // namespace tormic_standin
