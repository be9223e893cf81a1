// pennick: writes the mail-lodgement reports that a report specification file
// asks for, or (-i) builds such a file by questions. Prompts and messages go
// to standard error, answers come from standard input; the list of ignored
// specification entries goes to standard output.

#include <fstream>
#include <iostream>
#include <string>

#include "common/HelpOption.h"
#include "reports/run/ReportRun.h"
#include "reports/spec/RaziVarozuSpec.h"

namespace {

constexpr const char* kUsage =
    "Usage: pennick SPECFILE\n or:   pennick -i [SPECFILE]\n\nCreates reports for Australia Post Mail Lodgement\n"
    "-i  interactively creates the needed spec file\n";

// One answer line, at most 255 characters; false at the end of the input.
bool ReadLine(std::string& line) {
    line.clear();
    std::streambuf* buf = std::cin.rdbuf();
    bool any = false;
    int c;
    while ((c = buf->sbumpc()) != std::char_traits<char>::eof()) {
        any = true;
        if (c == '\n') break;
        if (line.size() < 255) line += (char)c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// The status of a run whose answers ended before its questions did.
constexpr int kInputEnded = 1;

int InputEnded() {
    std::cerr << "\nThe input ended before the questions did: nothing saved\n";
    return kInputEnded;
}

// Asks whether to save and where; saves. 0, or the failure code of the save
// (kInputEnded when the answers ran out first).
int OfferToSave(const RaziVarozuSpec& spec, std::string fileName) {
    std::string answer;
    for (;;) {
        std::cerr << "Save spec file (Y/N)?" << std::flush;
        if (!ReadLine(answer)) return InputEnded();
        if (!answer.empty() && (answer[0] == 'N' || answer[0] == 'n')) return 0;
        if (!answer.empty() && (answer[0] == 'Y' || answer[0] == 'y')) break;
    }
    while (fileName.empty()) {
        std::cerr << "Enter name of spec file:" << std::flush;
        if (!ReadLine(fileName)) return InputEnded();
    }
    int rc = spec.Write(fileName.c_str());
    if (rc) std::cerr << "Error #" << rc << " in saving spec file '" << fileName << "'\n";
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) {
        std::cout << kUsage;
        return 0;
    }
    if (AsksForVersion(argc, argv)) return PrintVersion();
    // The interactive switch is the only option.
    for (int i = 1; i < argc; ++i)
        if (LooksLikeOption(argv[i]) && !(i == 1 && std::string(argv[i]).rfind("-i", 0) == 0)) {
            ReportUnknownOption(argv[0], argv[i]);
            std::cerr << kUsage;
            return -1;
        }
    RaziVarozuSpec spec;
    int next = 1;
    bool interactive = argc > 1 && std::string(argv[1]).rfind("-i", 0) == 0;
    if (interactive) next = 2;
    std::string fileName;
    if (argc > next && argv[next][0] && argv[next][0] != '-') fileName = argv[next];
    if (!interactive && fileName.empty()) {
        std::cerr << kUsage;
        return -1;
    }

    char errorText[256] = "";
    if (!fileName.empty()) {
        std::ifstream in(fileName, std::ios::binary);
        if (!in) {
            std::cerr << "Error in opening file: '" << fileName << "'\n";
            if (!interactive) return -2;
        } else {
            int rc = spec.Read(in, errorText, &std::cout);
            std::cout.flush();
            if (rc) {
                std::cerr << "Error #" << rc << " in Spec:\n" << errorText << "\n";
                if (!interactive) return rc;
            }
        }
    }

    if (interactive) {
        std::cerr << "Pennick interactive version.\n";
        int rc = spec.PromptUserSpec();
        if (rc) std::cerr << "Error #" << rc << " in interactively creating spec\n";
        int saved = OfferToSave(spec, fileName);
        return rc ? rc : saved;
    }

    int rc = CreateReports(spec, nullptr, errorText, nullptr);
    if (rc) {
        std::cerr << "Error #" << rc << " in reporting:\n" << errorText << "\n";
        return rc;
    }
    return 0;
}
