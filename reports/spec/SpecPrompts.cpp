// Filling a report specification by questions: each prompt shows the current
// value as its default, an empty answer keeps it, and a parsed answer is
// stored at once and asked again while it is not acceptable.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <string>

#include "reports/spec/RaziVarozuSpec.h"
#include "reports/spec/ReportStates.h"

namespace {

// Enough for a whole path.
constexpr size_t kMaxAnswer = kReportPathMax;
// Ends the line, because the loops that use it print their whole question again.
constexpr const char* kInvalid = "Invalid reponse. Re-enter:\n";

// The next answer line, without its line end, kept up to one character past
// kMaxAnswer (enough to tell that it is too long; the rest of a longer line is
// dropped). False at the end of the input.
bool ReadAnswer(std::istream& in, std::string& answer) {
    answer.clear();
    // Reads the buffer directly, so reaching the end sets no flag on the stream and a later call
    // simply asks the buffer again.
    std::streambuf* buf = in.rdbuf();
    bool any = false;
    // An int, so that the byte 0xFF stays distinct from the end of the input.
    int c;
    while ((c = buf->sbumpc()) != std::char_traits<char>::eof()) {
        any = true;
        if (c == '\n') break;
        if (answer.size() <= kMaxAnswer) answer += (char)c;
    }
    // Drops the carriage return left by input with CR LF line ends.
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return any;
}

// Removes spaces at both ends only; tabs stay. For "  ab " the first kept position is 2 and the
// last 3, so 3 - 2 + 1 = 2 characters remain.
void Trim(std::string& text) {
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) {
        text.clear();
        return;
    }
    text = text.substr(b, text.find_last_not_of(' ') - b + 1);
}

// The prompt functions: an answer that is empty, or the end of the input,
// leaves the member as it was.
struct Prompter {
    std::istream& in;
    std::ostream& out;

    // Flushes first so that the question is visible before the read waits. An answer of nothing
    // but spaces counts as empty, and so does the end of the input, which is what lets the asking
    // loops below finish when the input runs out.
    bool Answer(std::string& answer) {
        out.flush();
        ReadAnswer(in, answer);
        Trim(answer);
        return !answer.empty();
    }

    // Unlike the numeric prompts, this stores nothing until the answer fits, so a refused text
    // leaves the old default in place.
    void Text(const char* prompt, char* member, size_t most) {
        std::string answer;
        for (;;) {
            out << prompt;
            if (member[0]) out << " [" << member << ']';
            out << " :";
            if (!Answer(answer)) return;
            if (answer.size() <= most) break;
            out << "String entered is too long. Maximum length is " << most << "\nRe-enter: ";
        }
        SetText(member, most, answer.c_str());
    }

    // The limits apply to what is typed; an empty answer returns before they are checked and keeps
    // the current value.
    void Number(const char* prompt, int& member, long least, long most) {
        std::string answer;
        for (;;) {
            out << prompt << " [" << member << "]:";
            if (!Answer(answer)) return;
            char* end = nullptr;
            long n = std::strtol(answer.c_str(), &end, 10);
            // The range is tested on the long, before the cast to int could change the value.
            bool parsed = end != answer.c_str() && n >= least && n <= most;
            // With "12x" the 12 is stored, then the leftover x causes another question, which now
            // offers 12 as its default. An empty answer there accepts it.
            if (parsed) member = (int)n;
            if (parsed && *end == 0) return;
            out << kInvalid;
        }
    }

    // Works like Number but without a range.
    void Real(const char* prompt, double& member) {
        std::string answer;
        for (;;) {
            out << prompt << " [" << member << "]:";
            if (!Answer(answer)) return;
            char* end = nullptr;
            double d = std::strtod(answer.c_str(), &end);
            if (end != answer.c_str()) member = d;
            if (end != answer.c_str() && *end == 0) return;
            out << kInvalid;
        }
    }

    void Bool(const char* prompt, bool& member) {
        std::string answer;
        for (;;) {
            out << prompt << "(Y/N)? [" << (member ? 'Y' : 'N') << "]:";
            if (!Answer(answer)) return;
            // Only the first letter decides, so "yes" and "Y" are the same answer.
            if (answer[0] == 'Y' || answer[0] == 'y') {
                member = true;
                return;
            }
            if (answer[0] == 'N' || answer[0] == 'n') {
                member = false;
                return;
            }
            out << kInvalid;
        }
    }

    void State(const char* prompt, int& member) {
        std::string answer;
        for (;;) {
            out << prompt;
            if (NumberToState(member)[0]) out << " [" << NumberToState(member) << ']';
            out << ':';
            if (!Answer(answer)) return;
            // An unknown state stores -1 over the old one. If VIC was offered and "XX" is typed,
            // the next question shows no default, and an empty answer then leaves no state chosen.
            member = StateToNumber(answer.c_str());
            if (member >= 0) return;
            out << kInvalid;
        }
    }
};

}  // namespace

// The questions go to standard error, so they do not mix with what the program writes to standard
// output.
int RaziVarozuSpec::PromptUserSpec() { return PromptUserSpec(std::cin, std::cerr); }

void RaziVarozuSpec::PromptUserFieldName(const char* role, int& index) {
    PromptUserFieldName(role, index, std::cin, std::cerr);
}

// Chooses one of the fields in FieldList by name, so the list must be filled before this is
// called. The answer is not trimmed here, unlike those read through Prompter.
void RaziVarozuSpec::PromptUserFieldName(const char* role, int& index, std::istream& in, std::ostream& out) {
    std::string answer;
    for (;;) {
        out << "Name of " << role << " field";
        if (FieldOrNone(index) >= 0) out << " [" << FieldList[index].Name << ']';
        out << ':';
        out.flush();
        ReadAnswer(in, answer);
        if (answer.empty()) break;
        // Stored even when the lookup fails, so an empty answer after an unknown name ends with no
        // field and not with the earlier one.
        index = LookupField(answer.c_str());
        if (index >= 0) break;
        out << "No field of name '" << answer << "'.\n Re-enter: ";
    }
    if (FieldOrNone(index) < 0) out << "No field chosen.\n";
}

// Asks in an order that later questions depend on: path and delimiter first, then the fields, then
// the roles that refer to fields by name, then the reports. Answers go straight into the members,
// so an early return keeps those already given.
int RaziVarozuSpec::PromptUserSpec(std::istream& in, std::ostream& out) {
    Prompter ask{in, out};
    char prompt[128];

    ask.Text("File containing data on which to report", Path, kReportPathMax);
    // The prompt changed Path in place, so this has to run before ExpandedPath is tested below.
    SetPath(nullptr);
    out << "File Format:\n";
    // Goes through unsigned char so that a delimiter such as 0xA6 is offered as 166 and not as a
    // negative number outside 0 to 255.
    int code = (unsigned char)Delimiter;
    ask.Number("\tDelimiter (9=tab, 44=comma, 59=semi-colon, 0=fixed-width)", code, 0, 255);
    Delimiter = (char)(unsigned char)code;
    if (Delimiter) {
        code = (unsigned char)Qualifier;
        ask.Number("\tText qualifier (34=double-quotes, 39=single-quotes, 0=none)", code, 0, 255);
        Qualifier = (char)(unsigned char)code;
    }
    ask.Bool("\tAre the field names on the first line", FieldNamesOnFirstLine);

    bool namesFromFile = false;
    // Names can be taken from the data file only if it is delimited, has them on its first line
    // and is named.
    if (FieldNamesOnFirstLine && Delimiter && ExpandedPath[0]) {
        bool readNow = false;
        ask.Bool("\tRead field names NOW from file", readNow);
        if (readNow) {
            // The old fields are dropped before the attempt, so after a failure they are no longer
            // there as defaults.
            FieldList.clear();
            char detail[256] = "";
            int rc = GetAndCheckFieldNames(detail);
            if (rc) {
                // A failed detection does not end the session: namesFromFile stays false and the
                // fields are asked for by hand.
                out << "Error# " << rc << " in auto-detect:" << detail << '\n';
            } else {
                out << "\tField names detected:\n\t";
                for (int i = 0; i < FieldCount(); ++i) out << (i ? ", " : "") << FieldList[i].Name;
                out << '\n';
                namesFromFile = true;
            }
        }
    }
    if (!namesFromFile) {
        int count = FieldCount();
        ask.Number("\tNumber of fields per record/line", count, 1, INT_MAX);
        // Keeping the count keeps the names and sizes as defaults. Changing it, say from 3 to 4,
        // replaces the whole list with four new fields.
        if (count != FieldCount()) {
            try {
                FieldList.assign((size_t)count, FieldSpec());
            } catch (const std::bad_alloc&) {
                return ERR_RAZIVAROZUSPEC_OUTOFMEMORY;
            }
        }
        for (int n = 1; n <= FieldCount(); ++n) {
            std::snprintf(prompt, sizeof prompt, "\tField %d name", n);
            ask.Text(prompt, FieldList[n - 1].Name, 50);
        }
    }
    // Sizes are asked for detected names too, since this loop lies outside the branch for names
    // entered by hand.
    for (FieldSpec& field : FieldList) {
        std::string text = std::string("\tField '") + field.Name + "' " + (Delimiter ? "max" : "") + "size";
        ask.Number(text.c_str(), field.Size, 0, INT_MAX);
    }
    // These look names up in FieldList, so they must follow the questions that fill it.
    PromptUserFieldName("BSP", BspField, in, out);
    PromptUserFieldName("DPID", DpidField, in, out);
    PromptUserFieldName("State", StateField, in, out);
    PromptUserFieldName("Amended", AmendedField, in, out);
    ask.Text("Directory in which to place report files", OutputDirectory, kReportPathMax);

    ask.Bool("Create Manifest Report", Manifest.ManifestReport);
    if (Manifest.ManifestReport) {
        // A tray holds at least one letter.
        int letters = Manifest.LettersPerTray > (unsigned)INT_MAX ? INT_MAX : (int)Manifest.LettersPerTray;
        ask.Number("Letters per tray", letters, 1, INT_MAX);
        Manifest.LettersPerTray = (unsigned)letters;
        // The weight is held as a thousandth of the figure shown: 0.02 is offered as 20, and an
        // answer of 37.5 is stored as 0.0375.
        double grams = Manifest.WeightOfLetter * 1000;
        ask.Real("Weight per letter (in grams)", grams);
        Manifest.WeightOfLetter = grams / 1000;
        ask.State("State of lodgement", Manifest.State);
        ask.Text("Customer Name", Manifest.CustomerName, 50);
        ask.Text("Job Number", Manifest.JobNumber, 30);
    }

    ask.Bool("Create Address Matching Summary Report", Matching.MatchingReport);
    if (Matching.MatchingReport) {
        ask.Text("Date address list processed", Matching.ProcessDate, 30);
        ask.Text("Person or company who processed the address list", Matching.ListProcessor, 50);
        ask.Text("Name of the addres list", Matching.ListName, 50);
        ask.Text("Owner of address list", Matching.ListOwner, 50);
        out << "Now for some information about the softare used to generate the barcodes:\n";
        ask.Text("Software name", Matching.SoftwareName, 50);
        ask.Text("Software version", Matching.SoftwareVersion, 10);
        ask.Text("Date Software certified", Matching.CertifiedDate, 30);
        ask.Text("Version of PAF used", Matching.PafVersion, 40);
    }

    ask.Bool("Resort the data file by Sort-Level and BSP", FileProcessing.SortByBsp);
    ask.Bool("Create separate files, one per Sort-Level", FileProcessing.SortIntoBdt);
    ask.Bool("Create separate files, one per State", FileProcessing.SortIntoStates);
    ask.Bool("Create Label Plan File (.lpf)", LabelPlan.LabelPlanFile);
    if (LabelPlan.LabelPlanFile) {
        ask.Text("Label Plan Name", LabelPlan.LabelPlanName, 50);
        ask.Text("Customer Name", LabelPlan.CustomerName, 50);
        ask.Text("Customer Phone", LabelPlan.CustomerPhone, 50);
        ask.Text("Job Number", LabelPlan.JobNumber, 50);
        ask.Text("Service (eg. R)", LabelPlan.Service, 50);
        ask.Text("Mail Size (S or L)", LabelPlan.MailSize, 50);
        // Text works on a terminated string, so the single character is lent a buffer of two bytes
        // with a limit of 1. An empty answer leaves the buffer, and so the prefix, unchanged.
        char prefix[2] = {LabelPlan.Prefix, 0};
        ask.Text("BSP prefix", prefix, 1);
        LabelPlan.Prefix = prefix[0];
        ask.State("State of lodgement", LabelPlan.State);
    }
    return 0;
}
