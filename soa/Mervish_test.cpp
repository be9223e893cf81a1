// mervish: splitting, options, the scan of flags, and the program with its
// settings, dialogue and certificate.

#include "soa/Mervish.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/TestScratch.h"

namespace {

using Fields = std::vector<std::string>;

// The cases share ',' as the delimiter and vary only the quote, so a quote of 0 shows the split
// with quoting switched off. The results compare whole vectors: a field too many fails just as a
// wrong one does.
TEST(SplitScanLine, QuotesDelimitersAndOpenFields) {
    const struct {
        // A std::string rather than a C string, because the last case holds a zero byte and needs
        // its explicit length of 5.
        std::string line;
        char quote;
        Fields fields;
    } cases[] = {
        {"a,b,c", '"', {"a", "b", "c"}},
        {"a,b,", 0, {"a", "b", ""}},
        {"", '"', {""}},
        {"\"x,y\",VALID_U", '"', {"x,y", "VALID_U"}},
        {"  \"say \"\"hi\"\"\" , b", '"', {"say \"hi\"", "b"}},
        {"\"a\" x,b", '"', {"a"}},            // text after the closing quote ends the split
        {"a,\"open,b", '"', {"a"}},            // a quote left open is not a field
        {"\"a\",", '"', {"a", ""}},
        {"a\"b,c", '"', {"a\"b", "c"}},        // a quote inside a field is text
        {" a, \"b\"", 0, {" a", " \"b\""}},    // without a quote blanks stay
        {std::string("a\0b,c", 5), '"', {std::string("a\0b", 3), "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitScanLine(c.line, ',', c.quote), c.fields) << c.line;
    // Delimiter 0 gives no fields at all, whereas an empty line with a real delimiter gives one
    // empty field.
    EXPECT_TRUE(SplitScanLine("a,b", 0, '"').empty());
}

TEST(ParseScanOptions, OptionsAndErrors) {
    // The list is taken by value so that the program's name can go in front as argv[0]. Parsing
    // writes into the options passed in, hence a fresh ScanOptions for nearly every call.
    auto parse = [](std::vector<const char*> args, ScanOptions& o) {
        args.insert(args.begin(), "mervish");
        return ParseScanOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), o);
    };
    ScanOptions o;
    // Delimiter and quote are given as decimal character codes: 44 is ',' and 34 is '"'. The text
    // after -f is not a number, so it becomes the field name and the index stays 0.
    ASSERT_TRUE(parse({"-d44", "-q34", "-n", "-p", "-fValidFlag", "f.csv"}, o));
    EXPECT_EQ(o.delimiter, ',');
    EXPECT_EQ(o.quote, '"');
    EXPECT_TRUE(o.namesFirst && o.prompt);
    EXPECT_EQ(o.fieldIndex, 0);
    EXPECT_EQ(o.fieldName, "ValidFlag");
    EXPECT_EQ(o.file, "f.csv");
    ScanOptions d;
    // A repeated option replaces the earlier one: -dx sets 0, then 300 - 256 = 44 makes it ','.
    ASSERT_TRUE(parse({"-dx", "-f120", "-d300"}, d));  // low 8 bits of 300
    EXPECT_EQ(d.delimiter, ',');
    EXPECT_EQ(d.fieldIndex, 120);
    ScanOptions f;
    // The later -dtab must undo the 9 set just before it, not merely leave a default in place.
    ASSERT_TRUE(parse({"-d9", "-dtab"}, f));
    EXPECT_EQ(f.delimiter, 0);  // a letter: fixed-width
    // A second file name, a lone dash, an unknown letter and a capital D are all refused. The
    // first list spells out its type because the element type of the range is deduced from it;
    // bare braces give nothing to deduce from.
    for (std::vector<const char*> bad : {std::vector<const char*>{"a", "b"}, {"-"}, {"-x"}, {"-D44"}}) {
        ScanOptions b;
        EXPECT_FALSE(parse(bad, b)) << bad[0];
    }
    ScanOptions h, c;
    ASSERT_TRUE(parse({"-h"}, h));
    ASSERT_TRUE(parse({"-c"}, c));
    EXPECT_TRUE(h.help && c.showOptions);
}

class ScanTest : public testing::Test {
  protected:
    // Every call rewrites the same v.txt and replaces err, so messages must be checked before the
    // next Scan.
    ScanCounts Scan(const std::string& text, ScanOptions o, int expected = 0) {
        o.file = scratch.Write("v.txt", text);
        ScanCounts counts;
        testing::internal::CaptureStderr();
        EXPECT_EQ(ScanValidFlags(o, counts), expected);
        err = testing::internal::GetCapturedStderr();
        return counts;
    }
    // To look a field up by name, pass index 0, the name and names = true; a positive index needs
    // no name.
    static ScanOptions Delimited(int index, const char* name = "", bool names = false, char quote = 0) {
        ScanOptions o;
        o.delimiter = ',';
        o.quote = quote;
        o.fieldIndex = index;
        o.fieldName = name;
        o.namesFirst = names;
        return o;
    }
    TestScratch scratch;
    std::string err;
};

TEST_F(ScanTest, CountsFlagsByNameIndexAndOffset) {
    // Six records follow the names. A, B and C carry the three flags; D is in lower case, E has a
    // blank after the flag and F has no third field, so those three count as processed only. The
    // CR after B's flag must be dropped for it to match.
    const std::string file = "Name,Street,ValidFlag\nA,1 Main St,VALID_U\nB,\"2, High St\",VALID_B\r\nC,x,INVALID\n"
                             "D,y,valid_u\nE,z,VALID_U \nF\n";
    // The name differs in case from the file's and is still found, unlike the flag values, where
    // valid_u does not count.
    ScanCounts byName = Scan(file, Delimited(0, "VALIDFLAG", true));
    EXPECT_EQ(byName.processed, 6);
    EXPECT_EQ(byName.validUnique, 1);
    EXPECT_EQ(byName.validBase, 0);  // the quoted comma shifts the flag without a quote character
    EXPECT_EQ(byName.invalid, 1);
    ScanCounts quoted = Scan(file, Delimited(0, "ValidFlag", true, '"'));
    EXPECT_EQ(quoted.validBase, 1);
    // Other is what remains of the processed records: 6 - 1 - 1 - 1 = 3.
    EXPECT_NE(err.find("Valid Unique: 1\nValid Base  : 1\nInvalid     : 1\nProcessed   : 6\n(Other      : 3)\n"),
              std::string::npos)
        << err;
    // By index without names: the first line is a record too.
    ScanCounts byIndex = Scan("x,y,VALID_U\n" + file, Delimited(3, "", false, '"'));
    // The added line, the line of names and the six records make 8; the names line holds ValidFlag
    // in field 3, which is no flag value.
    EXPECT_EQ(byIndex.processed, 8);
    EXPECT_EQ(byIndex.validUnique, 2);

    ScanOptions fixed;
    // Offsets count from 1, so 5 skips four characters. The flag is matched where it starts,
    // whatever follows: VALID_Bxyz counts as VALID_B. The cut-off VALID and the empty line are
    // processed without being counted as a flag.
    fixed.fieldIndex = 5;
    ScanCounts f = Scan("1234VALID_Bxyz\nabcdVALID_U\nabcdVALID\n\nabcdINVALID\n", fixed);
    EXPECT_EQ(f.processed, 5);
    EXPECT_EQ(f.validBase, 1);
    EXPECT_EQ(f.validUnique, 1);
    EXPECT_EQ(f.invalid, 1);
}

TEST_F(ScanTest, LongLinesAndOddBytesAreOneRecordEach) {
    std::string longLine = std::string(5000, 'a') + ",VALID_U," + std::string(3000, 'b');
    // The length 12 keeps the text beyond the zero byte; without it the string would end after the
    // x.
    std::string nul = std::string("x\0y,VALID_B,", 12);
    // The open quote leaves the third line without a field 2, and the last line has just one
    // field, so neither VALID_U there is counted.
    ScanCounts c = Scan(longLine + "\n" + nul + "\n\"open,VALID_U\nVALID_U", Delimited(2, "", false, '"'));
    EXPECT_EQ(c.processed, 4);
    EXPECT_EQ(c.validUnique, 1);
    EXPECT_EQ(c.validBase, 1);
    // A line longer than the reader's buffer is still one record.
    std::string huge = std::string(3 << 20, 'x') + ",VALID_B\r\n";
    ScanCounts h = Scan("a,VALID_U\n" + huge + huge + "b,VALID_U", Delimited(2));
    EXPECT_EQ(h.processed, 4);
    EXPECT_EQ(h.validBase, 2);
    EXPECT_EQ(h.validUnique, 2);
    // Large files are read across many blocks.
    std::string many;
    // Odd numbers give VALID_U and even ones VALID_B, 100000 of each; the two kinds of line differ
    // in length.
    for (int i = 0; i < 200000; ++i) many += i % 2 ? "a,VALID_U\n" : "bb,VALID_B,\n";
    ScanCounts m = Scan(many, Delimited(2));
    EXPECT_EQ(m.processed, 200000);
    EXPECT_EQ(m.validUnique, 100000);
    EXPECT_EQ(m.validBase, 100000);
    // The total is shown with a blank between the thousands.
    EXPECT_NE(err.find("   200 000\n"), std::string::npos);
}

TEST_F(ScanTest, ErrorsOfTheScan) {
    // The four failures are, in turn, a name absent from the first line, no first line to read, a
    // name without a line of names to find it in, and a negative index.
    Scan("a,b\n", Delimited(0, "Flag", true), -1);
    EXPECT_NE(err.find("Field 'Flag' not found on first line of file\n"), std::string::npos);
    Scan("", Delimited(0, "Flag", true), -1);
    EXPECT_NE(err.find("Error in reading line in file: "), std::string::npos);
    Scan("a,b\n", Delimited(0, "Flag", false), -1);
    EXPECT_NE(err.find("'Valid Flag' field not specified\n"), std::string::npos);
    Scan("a,b\n", Delimited(-2), -1);
    EXPECT_NE(err.find("'Valid Flag' field not specified\n"), std::string::npos);
    // Scan would create the file, so this case calls the scan directly with a path that was never
    // written.
    ScanOptions missing = Delimited(1);
    missing.file = scratch.Path("none.csv");
    ScanCounts counts;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ScanValidFlags(missing, counts), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("none.csv: No such file"), std::string::npos);
}

// The program, with the test double of the standardiser library.
class MervishProgramTest : public testing::Test {
  protected:
    // The extra settings go before the standard ones, and the tests rely on the earlier of two
    // equal names winning: an empty CompanyName in front hides the one below. Call this before
    // Run, which passes config on to the program.
    void Config(const std::string& extra) {
        scratch.Write("soa/.keep", "");
        config = scratch.Write("corvane.cfg", extra + "MervishDir=" + scratch.Path("soa") +
                                                  "\nMervish/CustomerName=Kiwi Mail\nMervish/CustomerNZP=NZP1\n"
                                                  "Mervish/CustomerAddress1=1 Queen St\n"
                                                  "Mervish/CompanyName=Test Installation\n");
    }
    // Runs the program in a folder of its own, so that a ./.corvane where the tests were started
    // is not picked up. Input comes from a file, so a dialogue that asks for more than was given
    // meets the end of input instead of waiting.
    int Run(const std::string& args, const std::string& input = "") {
        scratch.Write("in.txt", input);
        scratch.Write("cwd/.keep", "");
        // The arguments go in unquoted for the shell to split, so callers quote paths themselves.
        // An argument such as -? is also a shell pattern; it reaches the program unchanged as long
        // as no file in cwd matches it.
        std::string command = "cd '" + scratch.Path("cwd") + "' && CORVANE_CONFIG_FILE='" + config + "' '" +
                              CORVANE_MERVISH_PATH + "' " + args + " < '" + scratch.Path("in.txt") + "' > '" +
                              scratch.Path("out.txt") + "' 2> '" + scratch.Path("err.txt") + "'";
        int status = system(command.c_str());
        out = TestScratch::ReadAll(scratch.Path("out.txt"));
        err = TestScratch::ReadAll(scratch.Path("err.txt"));
        // An exit status keeps only the low 8 bits: -1 arrives as 255, -2 as 254, -3 as 253 and -4
        // as 252. A plain -1 here means the program did not exit normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    TestScratch scratch;
    std::string config, out, err;
};

TEST_F(MervishProgramTest, IncompleteSettingsStopEveryRun) {
    Config("Mervish/CompanyName=\n");
    // Even the requests for help and for the settings end in 252 here: the settings are checked
    // first.
    for (const char* args : {"-?", "-c", "-d44 -f3 x.csv", ""}) {
        EXPECT_EQ(Run(args), 252) << args;
        EXPECT_NE(out.find("NZ SOA directory  : "), std::string::npos) << args;
        EXPECT_NE(out.find("WARNING. Cannot issue certificates.\nCompany name missing"), std::string::npos) << out;
        // The settings to add name the one missing, and the files are named in the order they are looked for.
        EXPECT_NE(out.find("\tMervish/CompanyName=\n"), std::string::npos) << out;
        EXPECT_NE(out.find("the first of ./.corvane, $CORVANE_CONFIG_FILE, ~/.corvane and /usr/etc/.corvane"),
                  std::string::npos)
            << out;
    }
    // --help, --version and an unknown option need no settings.
    EXPECT_EQ(Run("--help"), 0);
    // Searching backwards from position 0 can match only at the very start, so this asks that
    // nothing is printed before the usage.
    EXPECT_EQ(out.rfind("Usage:  mervish ", 0), 0u) << out;
    EXPECT_EQ(Run("--version"), 0);
    EXPECT_EQ(out, "5.10.74.7\n");
    EXPECT_EQ(Run("--no-such-option x.csv"), 255);
    EXPECT_NE(err.find("mervish: unknown option '--no-such-option'"), std::string::npos) << err;
    // The unknown long option is refused before the settings are reported.
    EXPECT_EQ(out.find("NZ SOA directory"), std::string::npos) << out;
}

TEST_F(MervishProgramTest, IssuesForAFileAndAnswersHelp) {
    Config("");
    EXPECT_EQ(Run("-?"), 0);
    EXPECT_EQ(out.rfind("Usage:  mervish [-dDELIM [-qQUOTE] [-n]] [-p] -fFIELD FILE\n", 0), 0u) << out;
    EXPECT_EQ(Run("-x"), 255);
    EXPECT_NE(out.find("Usage:"), std::string::npos);
    EXPECT_NE(err.find("mervish: unknown option '-x'"), std::string::npos) << err;

    std::string file = scratch.Write("validated.csv", "Id,Flag\n1,VALID_U\n2,VALID_U\n3,INVALID\n");
    EXPECT_EQ(Run("-d44 -n -fFlag '" + file + "'"), 0) << err;
    EXPECT_NE(err.find("NZ SOA issued: " + scratch.Path("soa/0667_")), std::string::npos) << err;
    std::vector<std::string> names = FolderNames(scratch.Path("soa"));
    ASSERT_EQ(names.size(), 5u);
    // The position depends on the order in which FolderNames lists the folder; another file there
    // could shift it.
    std::string certificate = TestScratch::ReadAll(scratch.Path("soa/" + names[2]));
    EXPECT_NE(certificate.find("PAF Version Used: 2023.03\n"), std::string::npos) << certificate;
    EXPECT_NE(certificate.find("SOA Unique Reference: FAKE01"), std::string::npos);
    EXPECT_NE(certificate.find("Customer Database: " + file.substr(0, 60) + "\n"), std::string::npos);  // cut to 60

    // Prompted: a no leaves nothing new.
    EXPECT_EQ(Run("-p -d44 -n -fFlag '" + file + "'", "n\n"), 255);
    EXPECT_NE(err.find("CANCELLED AT USER'S REQUEST"), std::string::npos);
    // The same five names as after the first run show that refusing wrote no certificate.
    EXPECT_EQ(FolderNames(scratch.Path("soa")).size(), 5u);
}

TEST_F(MervishProgramTest, Dialogue) {
    Config("");
    std::string file = scratch.Write("fixed.txt", "0001VALID_U\n0002VALID_B\n");
    // Offset 0 passes the dialogue and fails the scan.
    EXPECT_EQ(Run("", file + "\ny\n0\ny\n"), 255);
    EXPECT_NE(err.find("'Valid Flag' field not specified\n"), std::string::npos) << err;
    EXPECT_EQ(Run("", file + "\nmaybe\n"), 253);
    EXPECT_NE(err.find("Invalid response.\n"), std::string::npos);
    // The delimiter is answered as code 44 and the quote as the character itself; both mean a
    // comma, so the pair is refused.
    EXPECT_EQ(Run("", file + "\nn\n44\n,\n"), 254);
    EXPECT_NE(err.find("Quote character cannot be same as delimiter.\n"), std::string::npos);
    // The input ends where the delimiter is asked for, which counts as cancelling.
    EXPECT_EQ(Run("", file + "\nn\n"), 254);
    EXPECT_NE(err.find("Cancelled at user's request.\n"), std::string::npos);
    EXPECT_EQ(Run("", file + "\ny\nx\n"), 253);
    // Tab, double quote, no line of names and field 2, then a refusal. The equivalent command line
    // is shown before the confirmation, without -n since the names were declined.
    EXPECT_EQ(Run("", file + "\nn\n9\n34\nn\n2\nn\n"), 254);
    EXPECT_NE(err.find("mervish -d9 -q34 -f2 " + file + "\n"), std::string::npos) << err;
    // Fixed width at offset 5, then the certificate is shown and confirmed.
    EXPECT_EQ(Run("", file + "\ny\n5\ny\ny\n"), 0) << err;
    EXPECT_NE(err.find("Valid Unique: 1\nValid Base  : 1\n"), std::string::npos);
    // One VALID_U and one VALID_B out of two records make 100 %, so base matches count as accurate
    // too.
    EXPECT_NE(err.find("= Address Accuracy 100.0 %"), std::string::npos);
}

}  // namespace
