// anzformat: the addresses of a reference set by DPID through libwendle, each
// formatted three ways: by the plug-in's own formatter (flags 0), by the
// custom-format grammar "_FormatAddress.grm" (2048) and by the formatting
// grammar "_TavroFormat.grm" (32768); then the built-in lines typed as one
// line and validated by the address grammar ("_ArfGeocode.grm", flags 2 and
// 4): the DPID it finds and its ErrorFlag. The grammars are found on the
// standardiser's grammar path (StanRt/GrammarPath).
//
//   anzformat <AU|NZ>.<reference folder> <dpid>...

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bindings/paflib/PafLibWrapper.h"
#include "common/HelpOption.h"

namespace {

// Field n (from 0) of a tab-delimited record.
std::string Field(const std::string& record, int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = record.find('\t', at);
        if (at == std::string::npos)
            return std::string();
        ++at;
    }
    return record.substr(at, record.find('\t', at) - at);
}

std::string Describe(PafLibWrapper& lib, int code) {
    char text[512] = "";
    lib.pafGetErrorDescription(text, code, sizeof(text));
    return std::to_string(code) + " " + text;
}

// The lines indented under the first.
void Show(const char* label, const std::string& text) {
    std::printf("  %-10s", label);
    for (char c : text) {
        if (c == '\r')
            continue;
        std::putchar(c);
        if (c == '\n')
            std::printf("  %-10s", "");
    }
    std::putchar('\n');
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: anzformat <AU|NZ>.<reference folder> <dpid>...\n";
    AnswerStandardOptions(argc, argv, usage);
    if (argc < 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    // Every DPID is a whole number: a word is refused before the set is opened.
    for (int i = 2; i < argc; ++i) WholeNumberArgument(argv[0], "a DPID", argv[i], 1, 99999999);
    PafLibWrapper lib;
    char error[256] = "";
    if (lib.Load(error) != 0) {
        std::fprintf(stderr, "anzformat: libwendle: %s\n", error);
        return 1;
    }
    int id = 0;
    if (const int rc = lib.pafOpenArfId(&id, 1, argv[1]); rc != 0) {
        std::fprintf(stderr, "anzformat: %s: %s\n", argv[1], Describe(lib, rc).c_str());
        return 1;
    }
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        char record[4096] = "";
        const long dpid = std::strtol(argv[i], nullptr, 10);  // checked above
        int rc = lib.pafDpidToAddressId(id, dpid, record, sizeof(record));
        std::printf("DPID %ld\n", dpid);
        if (rc != 0) {
            Show("error", Describe(lib, rc));
            ++failures;
            continue;
        }
        // A DPID that the set does not hold answers an empty record.
        if (Field(record, 7).empty()) {
            Show("error", "no address of this DPID in the set");
            ++failures;
            continue;
        }
        const struct {
            const char* label;
            long flags;
        } forms[] = {{"built-in", 0}, {"2048", 2048}, {"32768", 32768}};
        std::string typed;
        for (const auto& form : forms) {
            char text[1024] = "";
            rc = lib.pafFormatAddressId(id, record, text, form.flags, sizeof(text));
            Show(form.label, rc == 0 ? std::string(text) : "error " + Describe(lib, rc));
            failures += rc != 0;
            if (rc == 0 && form.flags == 0)
                for (const char* c = text; *c; ++c)
                    if (*c != '\r')
                        typed += *c == '\n' ? ' ' : *c;
        }
        char found[4096] = "";
        rc = lib.pafValidateFullAddressId(id, typed.c_str(), found, sizeof(found), 2 | 4, error);
        Show("validated", rc == 0 ? "\"" + typed + "\": DPID " + Field(found, 7) + ", ErrorFlag " + Field(found, 33)
                                  : "error " + Describe(lib, rc));
        failures += rc != 0;
    }
    lib.pafClosePafId(id);
    return failures ? 1 : 0;
}
