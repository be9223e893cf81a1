/*
 * Turns the command line into a ConsoleOptions and prints the help screens. ParseCommandLine
 * resets the settings and picks one of two syntaxes by the first argument: with a leading dash the
 * option form runs, otherwise the older-style positional form, where the number of arguments gives
 * them their meaning. Both fill the same settings object, and both end the run early by setting
 * `finished` and returning the exit code. A few long options carry out their whole task during
 * parsing, so they see only the settings that stand to their left.
 */
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/HelpOption.h"
#include "console/ReportRuns.h"
#include "console/SoaIssuer.h"
#include "console/Tormic.h"

namespace {

// The array must end in nullptr, since that is the only stop of the loop. Lines are passed as
// arguments of "%s", so a percent sign in a help text would print as it is.
void Lines(FILE* out, const char* const* lines) {
    for (; *lines; ++lines) fprintf(out, "%s\n", *lines);
}

// The debug and batch texts are kept in pieces at file level because the Combined screen prints
// them again between other lines.
const char* const kDebugHead[] = {"TO RUN IN INTERACTVE/DEBUG MODE:", "  tormic [Options] GrammarFile",
                                  "  Options:", nullptr};
const char* const kDebugLetters[] = {"   -d   Show description of grammar file only",
                                     "   -n   Show a list of output fields with their names",
                                     "   -s   Show output fields delimited by |",
                                     "   -i   Show the modified input string",
                                     "   -t   Show all tokens found",
                                     "   -u   Show files used by this grammar",
                                     "   -o   Don't show output string",
                                     nullptr};
// Kept out of kDebugLetters because the Debug screen prints it and the Combined screen does not.
const char* const kQLine = "   -q   Log time of each record";
const char* const kKLine = "   -k   Each record spans multiple lines, divided by blank line";
const char* const kHLine = "   -h   Show combined help only   -H Show alternate syntax help";
const char* const kVLine = "   -v   Show header only";

const char* const kBatchHead[] = {
    "TO RUN IN BATCH MODE:", "  tormic [Options] GrammarFile InputFile OutputFile", "  Options:", nullptr};
const char* const kBatchOptions[] = {"   -cCOUNT   Show record count to stderr every COUNT records",
                                     "   -lLINES   Each record spans LINES number of lines",
                                     "   -k        Each record spans multiple lines, divided by blank line",
                                     "   -fSTART   Start data column (must also use -e)",
                                     "   -eLEN     Number of data columns (only with -f)",
                                     "   -aDELIM   ASCII value of char that delimits fields (only with -f)",
                                     "             0 for fixed-width",
                                     "   -j[LINES] Skips the first line (or LINES) of the input file",
                                     "   -p        Skips empty lines of the input file",
                                     "   -r[CHAR]  Replace null in input with space or CHAR (ascii value)",
                                     "   -mTHREADS Creates THREADS extra threads to standardise data",
                                     "             Incompatible with other above options, except -cCOUNT.",
                                     nullptr};
const char* const kBatchEncodings[] = {
    "   --utf8    Input file is in UTF-8 encoding. Also write output in UTF-8",
    "   --ucs2    Input file is in UCS2 encoding. Also write output in UCS2",
    "             Without either: UTF-8 or UCS2 when the input begins with a byte-order",
    "             mark, else Windows-1252 (UTF-8 input without the mark needs --utf8)", nullptr};
const char* const kBatchTail = "  If InputFile and/or OutputFile are missing, stdin and/or stdout are used";

}  // namespace

// Only writes text. Ending the run and choosing the exit code are left to the caller, which is why
// the same screen can serve both a request for help and a syntax error.
void PrintHelp(HelpScreen screen, FILE* out) {
    switch (screen) {
        case HelpScreen::Syntax: {
            static const char* const lines[] = {"Syntax:",
                                                "   tormic [options] GrammarFile InputFile OutputFile",
                                                "   tormic [-diknostuv] GrammarFile",
                                                "   tormic -b ProjectFile [options]",
                                                "For more help:",
                                                "   tormic -? batch",
                                                "   tormic -? debug",
                                                "   tormic -? project",
                                                "   tormic -? report",
                                                "   tormic -? soap",
                                                "   tormic -? version",
                                                nullptr};
            Lines(out, lines);
            break;
        }
        case HelpScreen::Debug: {
            static const char* const tail[] = {"--parameters Parameters  Set parameters",
                                               "--property PROPERTY      Show property only",
                                               "--debug-commands         Show all commands executed",
                                               "  If no options are specified, -n is assumed", nullptr};
            Lines(out, kDebugHead);
            Lines(out, kDebugLetters);
            // These are single strings and not nullptr-ended arrays, so they cannot go through
            // Lines.
            fprintf(out, "%s\n%s\n%s\n%s\n", kQLine, kKLine, kHLine, kVLine);
            Lines(out, tail);
            break;
        }
        case HelpScreen::Batch:
            Lines(out, kBatchHead);
            Lines(out, kBatchOptions);
            Lines(out, kBatchEncodings);
            fprintf(out, "%s\n", kBatchTail);
            break;
        case HelpScreen::Project: {
            static const char* const lines[] = {
                "",
                "To run an Qz Standardiser Project:",
                "  tormic -b ProjectFile [Options]",
                "",
                "  Where Options are any of:",
                "   -mTHREADS Creates THREADS extra threads to standardise data",
                "   -cCOUNT   Show record count to stderr every COUNT records",
                "   --distributed  Use distributed SOAP Servers",
                "   --ignore-certificate-errors  Ignore server SSL certificate errors",
                nullptr};
            Lines(out, lines);
            break;
        }
        case HelpScreen::Report: {
            static const char* const lines[] = {
                "",
                "To create Australian Post reports:",
                "  tormic --auspost-report ReportSpecFile",
                "",
                "To create a statement of accuracy (SOA) for NZ Post:",
                "  tormic -b ProjectFile --mervish",
                "",
                "To prompt before issuing the SOA:",
                "  tormic -b ProjectFile --mervish-prompt",
                "",
                "To base the SOA on corrected addresses instead of input addresses:",
                "  tormic -b ProjectFile --mervish-output [--mervish-prompt]",
                "",
                "To configure the SOA options:",
                "  tormic --mervish-config",
                "",
                "To sort the output text-file:",
                "  tormic --sort-output ProjectFile",
                nullptr};
            Lines(out, lines);
            break;
        }
        case HelpScreen::Soap: {
            static const char* const lines[] = {
                "TO RUN IN BATCH MODE VIA A SOAP SERVER:",
                "  tormic --soap URL [--pass User Password] [Options] Grammar Input Output",
                "",
                " Explanations:",
                "   URL       URL of the SOAP Server",
                "   Input     Name of the local input file",
                "   Output    Name of the local file in which to write the results",
                "   Options (optional):",
                "     --ignore-certificate-errors  Ignore server SSL certificate errors",
                "",
                "  If Input and/or Output are missing, stdin and/or stdout are used",
                nullptr};
            Lines(out, lines);
            break;
        }
        case HelpScreen::Version: {
            static const char* const lines[] = {
                "TO DISPLAY VERSION INFO:",
                "  tormic Option",
                "  Option:",
                "   --version         Output version only",
                "   --version-stan    Output Stan Library version only",
                "   --version-paf     Output Paf  Library version only",
                "   --version-varley    Output Varley Library version only",
                "   --version-arf-au  Output Australian ARF Library version only",
                "   --version-arf-nz  Output New Zealand ARF Library version only",
                "   --version-arf-us  Output USA ARF Library version only",
                "   --version-arf-uk  Output UK ARF Library version only",
                "   --version-bits    Output whether 32 or 64 bit compilation",
                nullptr};
            Lines(out, lines);
            break;
        }
        // Reuses the debug and batch pieces, so a change to those arrays shows on both screens.
        // The property line and the project section are texts of their own here and must be kept
        // in step with the Debug and Project screens by hand.
        case HelpScreen::Combined:
            Lines(out, kDebugHead);
            Lines(out, kDebugLetters);
            fprintf(out, "%s\n%s\n%s\n", kKLine, kHLine, kVLine);
            fprintf(out, "   --property PROPERTY  Show property only\n");
            Lines(out, kBatchHead);
            Lines(out, kBatchOptions);
            Lines(out, kBatchEncodings);
            fprintf(out, "%s\n", kBatchTail);
            fprintf(
                out,
                "TO RUN AN QZ STANDARDISER PROJECT FILE:\n  tormic -b ProjectFile [-mTHREADS] [-cCOUNT]\n");
            break;
        // Describes the syntax that ParsePositionalForm reads. The default level 2 agrees with it:
        // a grammar alone turns on the field list, just as level 2 does.
        case HelpScreen::Alternate: {
            static const char* const lines[] = {
                "Standardises data accoring to a set of rules (a grammar)",
                "",
                "tormic  -b projectfile",
                "tormic  grammarFile  [debugLevel | \"D\"]",
                "tormic  grammarFile  inputFile  outputFile [\"N\" | lines | delim start len]",
                "",
                "The first one reads and runs a .ist project file.",
                "The second one is interactive mode, the third batch mode.",
                " debugLevel (bits may be added; default 2):",
                "   1      Output fields broken up by a separator",
                "   2      List of output fields with their names",
                "   4      No output string",
                "   8      Records are divided by blank lines",
                "   D      Description only",
                "",
                " lines  The number of lines that each record spans (default 1)",
                " N      Records are divided by blank lines",
                " delim  ASCII value of character that delimits fields",
                " start  First column number of data to process",
                " len    Number of columns containing data to process",
                nullptr};
            Lines(out, lines);
            break;
        }
    }
}

namespace {

// Hands the result back after printing, so that a caller can print a screen and return its exit
// code in one expression.
int Screen(HelpScreen screen, int result) {
    PrintHelp(screen);
    return result;
}

// Help topics of "-? topic".
void PrintTopic(const char* topic) {
    static const struct {
        const char* name;
        HelpScreen screen;
    } topics[] = {{"batch", HelpScreen::Batch},     {"debug", HelpScreen::Debug},
                  {"version", HelpScreen::Version}, {"project", HelpScreen::Project},
                  {"report", HelpScreen::Report},   {"soap", HelpScreen::Soap}};
    for (const auto& t : topics) {
        // The name is compared without regard to case. A null topic matches nothing and so ends at
        // the Syntax screen, as an unknown topic does.
        if (topic && strcasecmp(topic, t.name) == 0) {
            PrintHelp(t.screen);
            return;
        }
    }
    PrintHelp(HelpScreen::Syntax);
}

// False for null, for an empty text and for a leading sign, so a number that passes cannot be
// negative. The cast is needed because isdigit is undefined for negative char values.
bool StartsWithDigit(const char* text) {
    return text && isdigit(static_cast<unsigned char>(text[0]));
}

// Reads the arguments from left to right in three kinds: words after two dashes, groups of letters
// after one dash, and positional names. The kinds may be mixed in any order, and where two options
// set the same field the later one wins.
int ParseOptionForm(int argc, char** argv, ConsoleOptions& o, bool& finished) {
    // Batch mode is the starting assumption. Letters that ask for interactive output clear it and
    // nothing further down sets it again, so one such letter decides whatever its place.
    o.batchMode = true;
    int positional = 0;
    // Each early return goes through this. A plain return would leave `finished` false and the
    // caller would take the settings as ready to run.
    auto done = [&](int result) {
        finished = true;
        return result;
    };
    for (int a = 1; a < argc; ++a) {
        const char* arg = argv[a];
        // Must come before the single-dash test, which would also match and would read the second
        // dash as an unknown letter.
        if (arg[0] == '-' && arg[1] == '-') {
            const char* name = arg + 2;
            auto is = [name](const char* n) { return strcasecmp(name, n) == 0; };
            // Says only that another argument exists. Its content is not looked at, so a value
            // that itself starts with a dash is accepted.
            bool hasNext = a + 1 < argc;
            if (is("help")) {
                // Asked for: the usage goes to standard output.
                PrintHelp(HelpScreen::Combined, stdout);
                return done(0);
            } else if (is("parameters")) {
                if (!hasNext) return done(Screen(HelpScreen::Debug, TORMIC_SYNTAX_ERROR));
                // Advancing `a` uses up the value; otherwise the next round would read it as an
                // option or as the grammar file.
                o.parameters = argv[++a];
            } else if (is("property")) {
                if (!hasNext) return done(Screen(HelpScreen::Debug, TORMIC_SYNTAX_ERROR));
                o.property = argv[++a];
                o.closeAfterOpen = true;
            } else if (is("debug-commands")) {
                // 0x208 is 0x200 plus 8, and 8 is the bit that -t sets as well.
                o.debugFlags |= 0x208;
                o.batchMode = false;
            } else if (is("utf8")) {
                // Shares one field with --ucs2, so the later of the two counts.
                o.encoding = ConsoleEncoding_Utf8;
            } else if (is("ucs2")) {
                o.encoding = ConsoleEncoding_Ucs2Le;
            } else if (is("nobuf")) {
                o.noBuffering = true;
            } else if (is("soap")) {
                if (!hasNext) return done(Screen(HelpScreen::Soap, TORMIC_SYNTAX_ERROR));
                o.soapUrl = argv[++a];
            } else if (is("pass")) {
                // Two values must follow. With argc 5 and --pass at index 3 only argv[4] is left,
                // 3 + 2 >= 5 holds and the Soap screen is shown.
                if (a + 2 >= argc) return done(Screen(HelpScreen::Soap, TORMIC_SYNTAX_ERROR));
                o.soapUser = argv[++a];
                o.soapPassword = argv[++a];
            } else if (is("ignore-certificate-errors")) {
                o.ignoreCertificateErrors = true;
            } else if (is("distributed")) {
                o.distributed = true;
            } else if (is("mervish")) {
                // Each of the three options adds its own bit, so they combine in any order:
                // --mervish-output with --mervish-prompt gives 4 | 2 = 6.
                o.mervishFlags |= 1;
            } else if (is("mervish-prompt")) {
                o.mervishFlags |= 2;
            } else if (is("mervish-output")) {
                o.mervishFlags |= 4;
            } else if (is("mervish-config")) {
                // Runs at once with the connection settings read so far, so --soap, --pass and
                // --ignore-certificate-errors take effect only when they stand before it.
                SoapServerSettings soap(o.soapUrl.c_str(), o.soapUser.c_str(), o.soapPassword.c_str(),
                                        o.ignoreCertificateErrors);
                ShowSoaOptions(&soap);
                return done(0);
            } else if (is("auspost-report")) {
                if (!hasNext) return done(Screen(HelpScreen::Report, TORMIC_SYNTAX_ERROR));
                // The report's result becomes the exit code, and arguments after the file name are
                // not read. --sort-output works in the same way.
                return done(CreateAusPostReports(argv[++a]));
            } else if (is("sort-output")) {
                if (!hasNext) return done(Screen(HelpScreen::Report, TORMIC_SYNTAX_ERROR));
                return done(SortProjectOutput(argv[++a]));
            } else {
                // Here --version has come together with other arguments or through this parser, so
                // it gets a message of its own instead of being called unknown. Both cases end
                // with the syntax error code.
                if (is("version"))
                    fputs("tormic: --version stands alone on the command line\n", stderr);
                else
                    ReportUnknownOption(argv[0], arg);
                return done(Screen(HelpScreen::Syntax, TORMIC_SYNTAX_ERROR));
            }
            continue;
        }
        if (arg[0] == '-') {
            // One argument may hold several letters: -sit sets the bits 1, 4 and 8, which makes
            // debugFlags 13.
            for (int i = 1; arg[i] != '\0'; ++i) {
                char letter = arg[i];
                // H and N keep their case because they mean something other than h and n. Other
                // letters are folded, so -D equals -d.
                if (letter != 'H' && letter != 'N')
                    letter = static_cast<char>(tolower(static_cast<unsigned char>(letter)));
                // At the end of the argument this points to the terminating zero, so it can be
                // read safely by atoi, which then gives 0.
                const char* rest = arg + i + 1;  // text glued after the letter
                // Set by a letter that used the rest of the argument as its value. Without it the
                // digits of -c100 would be read as further option letters.
                bool endGroup = false;
                switch (letter) {
                    case 'd':
                        o.descriptionOnly = true;
                        o.closeAfterOpen = true;
                        // The bits are OR-ed in, so flags from other letters survive. Unlike -n or
                        // -s, this letter leaves batchMode alone.
                        o.debugFlags |= 0x10;
                        break;
                    case 'n':
                        // Sets a field of its own, whereas -N sets bit 2 of debugFlags; the two
                        // letters are separate settings.
                        o.showFieldList = true;
                        o.batchMode = false;
                        break;
                    case 'N':
                        o.debugFlags |= 2;
                        o.batchMode = false;
                        break;
                    case 's':
                        o.debugFlags |= 1;
                        o.batchMode = false;
                        break;
                    case 'i':
                        o.debugFlags |= 4;
                        o.batchMode = false;
                        break;
                    case 't':
                        o.debugFlags |= 8;
                        o.batchMode = false;
                        break;
                    case 'u':
                        o.debugFlags |= 0x20;
                        o.closeAfterOpen = true;
                        break;
                    case 'w':
                        o.debugFlags |= 0x100;
                        o.closeAfterOpen = true;
                        break;
                    case 'o':
                        o.noOutputString = true;
                        o.batchMode = false;
                        break;
                    case 'q':
                        o.logTimes = true;
                        break;
                    case 'k':
                        o.blankLineRecords = true;
                        break;
                    case 'p':
                        o.skipEmptyLines = true;
                        break;
                    case 'h':
                        return done(Screen(HelpScreen::Combined, 0));
                    case 'H':
                        return done(Screen(HelpScreen::Alternate, 0));
                    case 'v':
                        return done(0);
                    case '?':
                        // The topic is the next argument, if there is one. The run ends here with
                        // 0 even when the topic is unknown.
                        PrintTopic(a + 1 < argc ? argv[a + 1] : nullptr);
                        return done(0);
                    case 'c': {
                        // atoi gives 0 for a missing or non-numeric count, so a bare -c is
                        // accepted and sets 0.
                        int value = atoi(rest);
                        if (value < 0) return done(Screen(HelpScreen::Syntax, TORMIC_SYNTAX_ERROR));
                        o.progressCount = value;
                        endGroup = true;
                        break;
                    }
                    case 'l': {
                        int value = atoi(rest);
                        // Zero is refused too, which also catches a bare -l: a record must span at
                        // least one line.
                        if (value <= 0) return done(Screen(HelpScreen::Syntax, TORMIC_SYNTAX_ERROR));
                        o.linesPerRecord = value;
                        endGroup = true;
                        break;
                    }
                    case 'f':
                    case 'e': {
                        // Columns are counted from 1; a negative count has no meaning.
                        int value = atoi(rest);
                        // A missing number reads as 0 and passes. With -f5 -e20 the start column
                        // is 5 and the column count 20.
                        if (value < 0) return done(Screen(HelpScreen::Syntax, TORMIC_SYNTAX_ERROR));
                        (letter == 'f' ? o.startColumn : o.columnCount) = value;
                        endGroup = true;
                        break;
                    }
                    case 'a': {
                        // A byte value: a negative one would wrap round to another delimiter.
                        int value = atoi(rest);
                        // The upper limit guards the cast below in the same way: 256 would become
                        // 0, which the help text gives as fixed-width.
                        if (value < 0 || value > 255)
                            return done(Screen(HelpScreen::Syntax, TORMIC_SYNTAX_ERROR));
                        o.delimiter = static_cast<unsigned char>(value);
                        endGroup = true;
                        break;
                    }
                    case 'j':
                        // The count is optional. Without a digit the group goes on, so -jp skips
                        // one line and also turns on skipEmptyLines, while -j3 skips three and
                        // ends the group.
                        o.skipLines = 1;
                        if (isdigit(static_cast<unsigned char>(*rest))) {
                            o.skipLines = atoi(rest);
                            endGroup = true;
                        }
                        break;
                    case 'r': {
                        // 32 is the space, used when no digit follows the letter; in that case the
                        // rest of the group is still read as letters.
                        int value = 32;
                        if (isdigit(static_cast<unsigned char>(*rest))) {
                            value = atoi(rest);
                            endGroup = true;
                        }
                        // A null replaced by a null would change nothing. The test looks at the
                        // byte that will be stored, so 256 is refused as well as 0.
                        if (static_cast<unsigned char>(value) == 0)
                            return done(Screen(HelpScreen::Batch, TORMIC_SYNTAX_ERROR));
                        o.nullReplacement = static_cast<unsigned char>(value);
                        break;
                    }
                    case 'm':
                    case 'b': {
                        // The value may be glued on or be the next argument: -m4 and -m 4 are the
                        // same. Whatever follows the letter is taken as the value, so either
                        // letter must come last in its group.
                        const char* value = rest;
                        if (*value == '\0') {
                            if (a + 1 >= argc) return done(Screen(HelpScreen::Syntax, TORMIC_SYNTAX_ERROR));
                            // Moves the outer index only; `arg` and `i` still point into the old
                            // argument, and endGroup then leaves it.
                            value = argv[++a];
                        }
                        if (letter == 'm') {
                            // The count must be a number: "-m g in out" would otherwise
                            // shift the grammar and the files by one place.
                            if (!StartsWithDigit(value))
                                return done(Screen(HelpScreen::Syntax, TORMIC_SYNTAX_ERROR));
                            // Records that a count was given at all, so that an explicit -m0 can
                            // be told from a missing -m.
                            o.threadsGiven = true;
                            o.threads = atoi(value);
                        } else {
                            o.projectFile = value;
                        }
                        endGroup = true;
                        break;
                    }
                    default: {
                        // Names just the offending letter, in the case the user typed, and not the
                        // whole group.
                        const char option[] = {'-', arg[i], '\0'};
                        ReportUnknownOption(argv[0], option);
                        return done(Screen(HelpScreen::Syntax, TORMIC_SYNTAX_ERROR));
                    }
                }
                if (endGroup) break;
            }
            continue;
        }
        // Counts only arguments without a dash, so options between the names do not shift them. A
        // fourth name is a syntax error, and names left out keep the defaults of ConsoleOptions.
        switch (positional++) {
            case 0:
                o.grammar = arg;
                break;
            case 1:
                o.input = arg;
                break;
            case 2:
                o.output = arg;
                break;
            default:
                return done(Screen(HelpScreen::Syntax, TORMIC_SYNTAX_ERROR));
        }
    }
    // `finished` is still false here, so the caller goes on with the collected settings.
    return 0;
}

// The number of arguments alone selects the meaning: one or two run interactively, three, four or
// six run a batch. A dash has no special role in later places, so a name such as -x in second
// place of three is taken as the input file. Needs argc of at least 2, which ParseCommandLine
// checks.
int ParsePositionalForm(int argc, char** argv, ConsoleOptions& o, bool& finished) {
    auto syntax = [&]() {
        finished = true;
        return Screen(HelpScreen::Syntax, TORMIC_SYNTAX_ERROR);
    };
    int count = argc - 1;
    o.grammar = argv[1];
    switch (count) {
        case 1:
            o.showFieldList = true;
            o.batchMode = false;
            return 0;
        case 2: {
            const char* level = argv[2];
            o.batchMode = false;
            // Only the first character is looked at. This must precede the digit test, which would
            // refuse the letter.
            if (level[0] == 'D' || level[0] == 'd') {
                o.descriptionOnly = true;
                o.closeAfterOpen = true;
                // A plain assignment is enough, as the settings were reset just before. The value
                // is the same bit that -d sets.
                o.debugFlags = 0x10;
                return 0;
            }
            if (!StartsWithDigit(level)) return syntax();
            int flags = atoi(level);
            // Bits 2, 4 and 8 of the level go to fields of their own. Level 11 is 1 + 2 + 8: it
            // turns on the field list and blank-line records and leaves 1 for debugFlags.
            o.showFieldList = (flags & 2) != 0;
            o.noOutputString = (flags & 4) != 0;
            o.blankLineRecords = (flags & 8) != 0;
            // The three bits must be removed, because in debugFlags they mean something else: the
            // option form sets 2, 4 and 8 there for -N, -i and -t.
            o.debugFlags = flags & ~(2 | 4 | 8);
            return 0;
        }
        case 3:
        case 4:
        case 6:
            o.input = argv[2];
            o.output = argv[3];
            o.batchMode = true;
            if (count == 4) {
                const char* x = argv[4];
                // Only the capital letter counts. A small n goes to atoi below, gives 0 and ends
                // as a syntax error.
                if (x[0] == 'N') {
                    o.blankLineRecords = true;
                } else {
                    o.linesPerRecord = atoi(x);
                    // Also catches text that is not a number, since atoi returns 0 for it.
                    if (o.linesPerRecord < 1) return syntax();
                }
            } else if (count == 6) {
                // Refuses signs as well as words, so the delimiter below needs only an upper
                // limit.
                if (!StartsWithDigit(argv[4]) || !StartsWithDigit(argv[5]) || !StartsWithDigit(argv[6]))
                    return syntax();
                int delimiter = atoi(argv[4]);
                if (delimiter > 255) return syntax();
                // Example: "g in out 44 5 20" stores 44, the comma, as delimiter, 5 as start
                // column and 20 as column count.
                o.delimiter = static_cast<unsigned char>(delimiter);
                o.startColumn = atoi(argv[5]);
                o.columnCount = atoi(argv[6]);
            }
            return 0;
        // Five arguments end here, since delimiter, start and length are accepted only together,
        // and so do seven or more.
        default:
            return syntax();
    }
}

}  // namespace

// Both outputs are reset first, so a settings object used before carries nothing over into this
// run.
int ParseCommandLine(int argc, char** argv, ConsoleOptions& options, bool& finished) {
    finished = false;
    options = ConsoleOptions();
    // Only the first argument decides the form. In "tormic g -n" the -n is therefore read as a
    // debug level, fails the digit test and gives the Syntax screen. The argc test must come
    // first, as argv[1] may be null without arguments.
    if (argc >= 2 && argv[1][0] == '-') return ParseOptionForm(argc, argv, options, finished);
    if (argc < 2) {
        finished = true;
        return Screen(HelpScreen::Syntax, TORMIC_SYNTAX_ERROR);
    }
    return ParsePositionalForm(argc, argv, options, finished);
}
