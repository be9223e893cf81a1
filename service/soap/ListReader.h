#pragma once

// Reads one address record after another from the address library into a
// buffer of 1024 characters; a record that does not fit (601) is fetched whole
// through the id's "LastResultLength" and "LastResult".

#include <string>
#include <vector>

#include "service/http/ArfAccess.h"
#include "service/soap/SoapFrame.h"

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

// After the first call gave code: keeps records until the end of the list, a
// failure (its code) or a record beyond maximum (more is set then).
template <class Next>
int ReadListUpTo(ListReader& reader, int code, char delimiter, size_t maximum, std::vector<std::string>& items,
                 bool& more, Next next) {
    while (code == 0 && !IsEndRecord(reader.record, delimiter)) {
        if (items.size() >= maximum) {
            more = true;
            break;
        }
        items.emplace_back(reader.record);
        code = reader.Read(next);
    }
    return code;
}
