// Fuzz target of the INI reader: the bytes as text and as a file, then the
// written form read back.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "builder/frame/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    IniFile fromText;
    // Byte 0 picks the options and is also the first byte of the text: '[' (0x5B) allows lines
    // outside sections, turns trimming on and leaves duplicate appending off.
    fromText.AllowLinesOutsideSections = size > 0 && (data[0] & 1);
    fromText.TrimBlanks = size > 0 && (data[0] & 2);
    fromText.AppendDuplicateKeys = size > 0 && (data[0] & 4);
    std::string error;
    fromText.ReadFromText(text, &error);
    IniFile again;
    again.AllowLinesOutsideSections = true;
    again.ReadFromText(fromText.ToString(), &error);
    // Values of 8 bytes or more do not fit with their terminator, so they take the cutting path of
    // GetString.
    char buffer[8];
    for (unsigned i = 0; i < fromText.SectionCount(); ++i) {
        IniSection* s = fromText.GetSection(i);
        for (const std::string& key : s->GetKeys()) s->GetString(key, buffer, sizeof buffer, nullptr);
        s->GetKeysWithPrefix(std::wstring(L"a"));
    }

    // fmemopen may refuse a size of 0; a null stream skips the file pass.
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (file) {
        IniFile fromFile;
        fromFile.Read(file, &error);
        fclose(file);
        fromFile.GetSectionNamesW();
    }
    return 0;
}
