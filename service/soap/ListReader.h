#pragma once

// Reads one address record after another from the address library into a
// buffer of 1024 characters; a record that does not fit (601) is fetched whole
// through the id's "LastResultLength" and "LastResult".

#include <vector>

#include "service/http/ArfAccess.h"

class ListReader {
  public:
    explicit ListReader(int id) : id(id) {}

    // call(buffer, size) is the library call; its code, with record set on 0.
    template <class Call>
    int Read(Call call) {
        buffer[0] = '\0';
        record = buffer;
        int code = call(buffer, 1023);
        if (code == kPafResultTooLong) {
            char* whole = nullptr;
            code = GetLastResult(code, id, large, whole);
            if (code == 0 && whole) record = whole;
        }
        return code;
    }

    const char* record = buffer;

  private:
    int id;
    char buffer[1024] = "";
    std::vector<char> large;
};
