/*
 * Carries text between the exports' C buffers and C++ strings, and turns settings into open modes.
 * An export takes its request out with RequestText and writes its result into the same buffer with
 * AnswerInBuffer, so the request must be copied out before an answer is written.
 */
#include "utilities/sarvo/SarvoText.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "common/config/CorvaneConfig.h"
#include "common/files/MTFile.h"
#include "common/strings/NumberText.h"

void CopyToBuffer(char* buffer, int size, const std::string& text) {
    if (size >= 1) QZ_strcpy(buffer, text.c_str(), (size_t)size);
}

int AnswerInBuffer(char* buffer, int size, int code, const std::string& text) {
    CopyToBuffer(buffer, size, text);
    return code;
}

std::string DoubleToString(double value, int precision) {
    char text[512];
    // The cap keeps the text whole: the largest double has 309 digits before the point, so with
    // sign, point and 100 decimals it needs 411 of the 512 characters.
    if (precision >= 0)
        snprintf(text, sizeof text, "%.*f", precision > 100 ? 100 : precision, value);
    else
        snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string RequestText(const char* buffer, int size) {
    if (!buffer || size < 0) return std::string();
    return std::string(buffer, strnlen(buffer, (size_t)size));
}

bool ReadSarvoOpenType(const char* name, bool allowDefault, int& mode) {
    CorvaneConfig config;
    std::string value;
    if (!config.OpenKey("Sarvo") || !config.ReadValue(name, value)) return false;
    if (strcasecmp(value.c_str(), "Yes") == 0)
        mode = OpenPafType_Mapped;
    else if (strcasecmp(value.c_str(), "No") == 0)
        mode = OpenPafType_Disk;
    else if (allowDefault && strcasecmp(value.c_str(), "Default") == 0)
        mode = 0;
    else
        return false;
    return true;
}
