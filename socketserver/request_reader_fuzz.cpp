// Fuzz target of the request-line reader: the input arrives in pieces whose
// sizes the first bytes choose; every line handed out must be whole and in bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "socketserver/RequestReader.h"

namespace {

class MemoryReader : public RequestReader {
  public:
    MemoryReader(const uint8_t* data, size_t size) : RequestReader(-1, 0), in{data, size} {}

  protected:
    int WaitForData() override { return 0; }
    ssize_t Receive(char* buffer, size_t size) override {
        if (in.n == 0) return 0;
        // Each piece takes a size from its first byte (1 to 256, or all that fits).
        uint8_t first = in.Byte();
        size_t want = first == 255 ? size : static_cast<size_t>(first) + 1;
        std::string piece = in.Take(want < size ? want : size);
        std::memcpy(buffer, piece.data(), piece.size());
        return static_cast<ssize_t>(piece.size());
    }

  private:
    FuzzInput in;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryReader reader(data, size);
    for (;;) {
        char* line = nullptr;
        size_t length = 0;
        RequestReader::Result r = reader.Next(line, length);
        if (r == RequestReader::kTooLong) continue;
        if (r != RequestReader::kLine) break;
        if (length > RequestReader::kMaxLine || line[length] != 0 || std::memchr(line, '\n', length)) std::abort();
        reader.HasWholeLine();
    }
    return 0;
}
