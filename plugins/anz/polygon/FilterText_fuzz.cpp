// Filter conditions and radius texts from callers: read, then evaluated over
// a few records; the text is also read as a polygon-search text.

#include "plugins/anz/polygon/BooleanExpression.h"
#include "plugins/anz/polygon/PolygonRequest.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string condition = text.substr(0, text.find('\0'));
    static const std::vector<std::string> names = {"G.Latitude", "G.Longitude", "G.MB_CODE", "G.LIST", "H.LIST"};
    BooleanExpression expression;
    char error[64];
    if (expression.ReadExpression(condition.c_str(), names, error, sizeof(error)) == 0) {
        expression.CalculateExpression("-33.8|151.2|MB1|a;b|", '|');
        expression.CalculateExpression(std::vector<std::string>{"1", "", "x%y"});
        BooleanExpression copy = expression;
        copy.CalculateExpression("", '\t');
    }
    std::string request;
    const size_t half = condition.size() / 2;
    ReadRadiusRequest(condition.c_str(), condition.c_str() + half, false, request);
    ReadRadiusRequest(condition.c_str(), nullptr, true, request);
    return 0;
}
