// The "Export ARF menu": an interactive export that edits a spec, the
// creation of a spec file by questions, an export by a spec file, and the
// listing of street intersections.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "builder/arfexport/ExportArf.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/frame/VersionFile.h"
#include "common/Portability.h"
#include "datafiles/Db3File.h"

namespace {

// Builds or changes an ExportArfSpec from typed answers and hands it to ExportArf or
// WriteExportSpec. ExportArfMenu is the outer loop; its first choice edits one spec, kept for the
// life of the menu, in ExportArfInteractive, while its second fills a fresh one in
// CreateExportSpec. Prompts go to standard error, which leaves standard output to the rows of
// ExportStreetIntersections. When ReadAnswer returns false there is no answer, and the functions
// give up what they were doing. The field tables only feed the list that ChooseExportFields
// displays.
const std::vector<int> kLocalityOffer = {EF_LocalityId, EF_State,     EF_Postcode,     EF_LocalityName,
                                         EF_LobbyName,  EF_LocalityRecno, EF_LocalityType};
const std::vector<int> kGroupOffer = {EF_LocalityId, EF_State,      EF_Postcode,   EF_LocalityName,
                                      EF_GroupId,    EF_StreetName, EF_StreetType, EF_StreetSuffix,
                                      EF_PostalType, EF_LobbyName,  EF_GroupRecno, EF_LocalityRecno};
// Built by a lambda that is called at once: fields 1 to 25, LocalityId to PrimaryPoint, then four
// more. It rests on the order of the enum, so a field inserted before PrimaryPoint is offered here
// without further change.
const std::vector<int> kPointOffer = [] {
    std::vector<int> offer;
    for (int f = 1; f <= EF_PrimaryPoint; ++f) offer.push_back(f);
    for (int f : {EF_LobbyName, EF_PointRecno, EF_GroupRecno, EF_LocalityRecno}) offer.push_back(f);
    return offer;
}();
const std::vector<int> kSynonymOffer = {EF_LocalityId,      EF_LocalityName,  EF_Postcode,      EF_State,
                                        EF_SynonymName,     EF_SynonymPostcode, EF_SynonymValid, EF_LocalityRecno,
                                        EF_SynonymRecno};
const std::vector<int> kBorderOffer = {EF_LocalityId,  EF_State,          EF_Postcode,     EF_LocalityName,
                                       EF_BorderState, EF_BorderPostcode, EF_BorderLocality, EF_LocalityRecno,
                                       EF_BorderRecno};
const std::vector<int> kAlternOffer = {EF_LocalityId,        EF_State,           EF_Postcode,  EF_LocalityName,
                                       EF_GroupId,           EF_StreetName,      EF_StreetType, EF_StreetSuffix,
                                       EF_AlternStreetName,  EF_AlternStreetType, EF_AlternStreetSuffix,
                                       EF_GroupRecno,        EF_LocalityRecno,   EF_AlternRecno};

// An empty answer leads to this name when creating a spec file and when exporting by one, and it
// is the first default of the interactive read and save.
const char* const kDefaultSpecFile = "ExtractArf.ini";

// A delimiter is neither a letter nor a digit; a quote character also not the delimiter.
bool ValidDelimiter(char c) { return c && !isalnum(static_cast<unsigned char>(c)); }
// 0 fails here too, so an empty answer, which means no quotes, has to be handled before the call.
bool ValidQuote(char c, char delimiter) { return ValidDelimiter(c) && c != delimiter; }

// Returns false, with value untouched, when no answer can be read. An empty answer is a success
// that empties value, which is how file names and filters are switched off. Longer answers are cut
// to size bytes.
bool Ask(const char* prompt, std::string& value, size_t size = 255) {
    fprintf(stderr, "%s", prompt);
    char answer[PATH_MAX];
    if (!ReadAnswer(answer)) return false;
    value = std::string(answer).substr(0, size);
    return true;
}

// The GIF names of an answer; with strip, each loses a final ".qzg", "_G" and "_L".
std::vector<std::string> GifNames(const std::string& answer, bool strip) {
    std::vector<std::string> names = SplitNameList(answer);
    if (strip)
        for (std::string& name : names)
            for (const char* ending : {".qzg", "_G", "_L"}) {
                size_t n = std::char_traits<char>::length(ending);
                // Each ending is tried once, in the order listed, so "Roads_G.qzg" becomes
                // "Roads_G" and then "Roads". A name that is nothing but an ending, such as "_G",
                // stays whole because its length must exceed n.
                if (name.size() > n && name.compare(name.size() - n, n, ending) == 0) name.resize(name.size() - n);
            }
    return names;
}

char Mark(bool set) { return set ? '*' : ' '; }

}  // namespace

// Shows the current and the offered fields, then lets ParseExportFieldList write the answer over
// list, which must have room for capacity entries including the ending 0.
void ChooseExportFields(const std::string& fileName, int* list, int capacity, const std::vector<int>& offered) {
    if (fileName.empty()) return;
    fprintf(stderr, "\nThese fields will be exported to '%s':\n", fileName.c_str());
    // The first name follows a tab and later ones a comma; the ending 0 stops the loop.
    for (int i = 0; i < kExportFieldCapacity && list[i]; ++i) fprintf(stderr, "%c%s", i ? ',' : '\t', ExportFieldName(list[i]));
    fprintf(stderr, "\nThis is the list of available fields:\n");
    for (size_t i = 0; i < offered.size(); ++i) fprintf(stderr, "%c%d.%s", i ? ',' : '\t', offered[i], ExportFieldName(offered[i]));
    fprintf(stderr,
            "\nEnter a comma-delimited list of field names or numbers, in the order they are to be exported, or "
            "nothing to keep as is:");
    char answer[PATH_MAX];
    // An empty answer must return before the parser is reached, as that refuses an empty text as a
    // missing field.
    if (!ReadAnswer(answer) || !answer[0]) return;
    ParseExportFieldList(list, capacity, answer);
}

// The file names must be set before this call: a file whose name is empty is passed over without a
// question.
void ExportArfSpec::ChooseAllFields() {
    ChooseExportFields(LocalityFile, LocalityFields, kExportFieldCapacity, kLocalityOffer);
    ChooseExportFields(GroupFile, GroupFields, kExportFieldCapacity, kGroupOffer);
    ChooseExportFields(PointFile, PointFields, kExportFieldCapacity, kPointOffer);
    ChooseExportFields(SynonymFile, SynonymFields, kExportFieldCapacity, kSynonymOffer);
    ChooseExportFields(BorderFile, BorderFields, kExportFieldCapacity, kBorderOffer);
    ChooseExportFields(AlternFile, AlternFields, kExportFieldCapacity, kAlternOffer);
}

// Works directly on the caller's spec, so changes stay even after Z or when input ends. Returns
// true only when Y was chosen and ExportArf gave 0. Locality, Postcode, Reverse and the
// translations have no letter here; they come with the spec passed in or from a file read with W,
// and Y passes them on although the menu does not show them.
bool ExportArfInteractive(ExportArfSpec& spec) {
    // Kept from round to round, so the name of a file read with W becomes the default when saving
    // with X.
    std::string specFile = kDefaultSpecFile;
    for (;;) {
        std::string gifs;
        for (const std::string& g : spec.GIFs) gifs += (gifs.empty() ? "" : ",") + g;
        fprintf(stderr, "\nExport ARF to text file(s).\n");
        const std::pair<char, const std::string*> files[] = {
            {'A', &spec.LocalityFile}, {'B', &spec.GroupFile}, {'C', &spec.PointFile},
            {'D', &spec.SynonymFile},  {'E', &spec.BorderFile}, {'F', &spec.AlternFile}};
        // what[i] describes files[i], so both tables must keep the same order and length.
        const char* const what[] = {"localities", "streets", "full address", "synonym localities", "border localities",
                                    "alternate streets"};
        for (size_t i = 0; i < std::size(files); ++i)
            fprintf(stderr, "\t%c. [%c] Export %s to file: '%s'\n", files[i].first, Mark(!files[i].second->empty()),
                    what[i], files[i].second->c_str());
        // The cast shows a character code of 128 or more as such and not as a negative number.
        fprintf(stderr, "\tG. [+] Delimit exported file by %c (ascii: %d)\n", spec.Delimiter,
                static_cast<unsigned char>(spec.Delimiter));
        if (spec.QuoteChar)
            fprintf(stderr, "\tH. [*] Quote character for exported file: %c (ascii: %d)\n", spec.QuoteChar,
                    static_cast<unsigned char>(spec.QuoteChar));
        else
            fprintf(stderr, "\tH. [ ] Quote character for exported file:\n");
        fprintf(stderr, "\tI. [%c] Field names on first line\n", Mark(spec.FieldNamesOnFirstLine));
        fprintf(stderr, "\tJ. [%c] Insert date in output file name: %s\n", Mark(spec.DateInFileName != 0),
                DateFormatName(spec.DateInFileName));
        fprintf(stderr, "\tK. [%c] Only export first %d localities\n", Mark(spec.NumberOfLocalities != 0),
                spec.NumberOfLocalities);
        fprintf(stderr, "\tL. [%c] Only export addresses in this state: %s\n", Mark(!spec.State.empty()),
                spec.State.c_str());
        fprintf(stderr, "\tM. [+] ARF to export: '%s'\n", spec.ARF.c_str());
        fprintf(stderr, "\tN. [%c] Get Postcodes from ARF: '%s'\n", Mark(!spec.PostcodeARF.empty()),
                spec.PostcodeARF.c_str());
        fprintf(stderr, "\tP. [.] Choose which fields to export\n");
        fprintf(stderr, "\tQ. [%c] GIF fields to export: %s\n", Mark(!spec.GIFs.empty()), gifs.c_str());
        fprintf(stderr, "\tR. [%c] Export synonym cities to file: '%s'\n", Mark(!spec.SynCityFile.empty()),
                spec.SynCityFile.c_str());
        fprintf(stderr,
                "\tW. Read export specifications from a file.\n\tX. Save export specifications file.\n\tY. Export "
                "now.\n\tZ. Cancel.\nEnter letter to change above item:");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer)) return false;
        std::string value;
        // An empty answer yields 0, which matches no item and no case, so the menu is shown again.
        // The cast is needed because toupper is undefined for negative values other than EOF.
        const char letter = static_cast<char>(toupper(static_cast<unsigned char>(answer[0])));
        // Letters whose answer goes unchecked into a text member. A new one of this kind needs
        // only a row here and its menu line; the other letters are handled in the switch.
        struct FileItem {
            char letter;
            const char* prompt;
            std::string* member;
        } items[] = {{'A', "Enter name of file to export localities to:", &spec.LocalityFile},
                     {'B', "Enter name of file to export streets to:", &spec.GroupFile},
                     {'C', "Enter name of file to export full addresses to:", &spec.PointFile},
                     {'D', "Enter name of file to export synonym localities to:", &spec.SynonymFile},
                     {'E', "Enter name of file to export border localities to:", &spec.BorderFile},
                     {'F', "Enter name of file to export alternative streets to:", &spec.AlternFile},
                     {'M', "Enter name or path of the ARF to export:", &spec.ARF},
                     {'N', "Enter the name or path of the ARF with postcodes:", &spec.PostcodeARF},
                     {'R', "Enter name of file to export synonym cities to:", &spec.SynCityFile}};
        bool handled = false;
        for (const FileItem& item : items)
            if (item.letter == letter) {
                if (!Ask(item.prompt, *item.member)) return false;
                handled = true;
            }
        if (handled) continue;
        switch (letter) {
            case 'G':
                if (!Ask("Enter character to delimit fields:", value)) return false;
                // Only the first character counts, so ";x" sets ';'. A refused answer keeps the
                // old delimiter.
                if (ValidDelimiter(value.empty() ? 0 : value[0]))
                    spec.Delimiter = value[0];
                else
                    fprintf(stderr, "Invalid delimiter\n");
                break;
            case 'H':
                if (!Ask("Enter quote character (nothing for no quotes):", value)) return false;
                if (value.empty())
                    spec.QuoteChar = 0;
                else if (ValidQuote(value[0], spec.Delimiter))
                    spec.QuoteChar = value[0];
                else
                    fprintf(stderr, "Invalid quote character\n");
                break;
            case 'I': spec.FieldNamesOnFirstLine = !spec.FieldNamesOnFirstLine; break;
            case 'J': spec.DateInFileName = PromptDateFormat("Enter the format of the date to insert:"); break;
            case 'K':
                if (!Ask("Enter the number of localities to export (nothing for all):", value)) return false;
                // atoi gives 0 for an empty answer, and 0 stands for all localities.
                spec.NumberOfLocalities = atoi(value.c_str());
                break;
            case 'L':
                // 40 is the length limit of State; an empty answer removes the filter.
                if (!Ask("Enter the state to filter by (nothing for all):", spec.State, 40)) return false;
                break;
            case 'P': spec.ChooseAllFields(); break;
            case 'Q':
                if (!Ask("Enter names of GIF files to export (comma separated):", value)) return false;
                // Endings are stripped here, so a full geocode file name may be typed;
                // CreateExportSpec stores the names as typed.
                spec.GIFs = GifNames(value, true);
                break;
            case 'W':
                fprintf(stderr, "Enter name of spec file to read [default:%s]: ", specFile.c_str());
                if (!ReadAnswer(answer)) return false;
                if (answer[0]) specFile = answer;
                ReadExportSpec(specFile.c_str(), spec);
                break;
            case 'X':
                fprintf(stderr, "Enter name file to save spec to [default:%s]: ", specFile.c_str());
                if (!ReadAnswer(answer)) return false;
                if (answer[0]) specFile = answer;
                if (FileExists_(specFile.c_str())) {
                    fprintf(stderr, "Overwrite spec file '%s'?", specFile.c_str());
                    // This break leaves the switch, not the function: after a no, nothing is
                    // written and the menu returns, though a newly typed name stays the default.
                    if (!GetYesNo(false)) break;
                }
                WriteExportSpec(specFile.c_str(), spec);
                break;
            // Ends the menu whatever the outcome; a failed export returns false just as Z does.
            case 'Y': return ExportArf(spec) == 0;
            case 'Z': return false;
            default: break;
        }
    }
}

// Asks everything first and writes once at the end, so input that stops halfway leaves an existing
// file as it was. A refused overwrite also returns false. Values without a question, such as the
// translations, keep what SetDefaults gave them.
bool CreateExportSpec() {
    ExportArfSpec spec;
    spec.SetDefaults();
    fprintf(stderr, "Name of spec file to create [default:%s]:", kDefaultSpecFile);
    char answer[PATH_MAX];
    if (!ReadAnswer(answer)) return false;
    std::string name = answer[0] ? answer : kDefaultSpecFile;
    if (FileExists_(name.c_str())) {
        fprintf(stderr, "Overwrite '%s' ?", name.c_str());
        if (!GetYesNo(false)) return false;
    }
    if (!Ask("Name or path of the ARF to export:", spec.ARF)) return false;
    spec.DateInFileName = PromptDateFormat("Format (if any) of date to insert into file name:");
    const std::pair<const char*, std::string*> files[] = {
        {"Name of file (if any) to export full addresses to:", &spec.PointFile},
        {"Name of file (if any) to export streets to:", &spec.GroupFile},
        {"Name of file (if any) to export localities to:", &spec.LocalityFile},
        {"Name of file (if any) to export synonym localities to:", &spec.SynonymFile},
        {"Name of file (if any) to export border localities to:", &spec.BorderFile},
        {"Name of file (if any) to export alternate streets to:", &spec.AlternFile},
        {"Name of file (if any) to export synonym cities to:", &spec.SynCityFile}};
    // An empty answer replaces the default name, which leaves that file out of the export and, for
    // the six files with field lists, out of the questions of ChooseAllFields below.
    for (const auto& [prompt, member] : files)
        if (!Ask(prompt, *member)) return false;
    std::string value;
    // Repeats until the delimiter is valid. It has to be settled before the quote character, which
    // is checked against it.
    for (;;) {
        if (!Ask("Character to delimit fields:", value)) return false;
        if (ValidDelimiter(value.empty() ? 0 : value[0])) {
            spec.Delimiter = value[0];
            break;
        }
        fprintf(stderr, "Invalid delimiter\n");
    }
    for (;;) {
        if (!Ask("Quote character (nothing for no quotes):", value)) return false;
        // With ',' as the delimiter, ',' is refused here while '"' is accepted; an empty answer
        // ends the loop and stores 0.
        if (value.empty() || ValidQuote(value[0], spec.Delimiter)) {
            spec.QuoteChar = value.empty() ? 0 : value[0];
            break;
        }
        fprintf(stderr, "Invalid quote character\n");
    }
    fprintf(stderr, "Field names on first line (y/n) [y]?");
    spec.FieldNamesOnFirstLine = GetYesNo(true);
    spec.ChooseAllFields();
    if (!Ask("Number of localities to export (nothing for all):", value)) return false;
    spec.NumberOfLocalities = atoi(value.c_str());
    if (!Ask("State to filter by (nothing for no filter):", spec.State, 40)) return false;
    if (!Ask("Locality to filter by (nothing for no filter):", spec.Locality, 46)) return false;
    if (!Ask("Postcode to filter by (nothing for no filter):", value)) return false;
    // An empty answer gives 0, no filter. atoi reads decimal whatever the leading zeros, so "0800"
    // gives 800.
    spec.Postcode = static_cast<uint16_t>(atoi(value.c_str()));
    // No question covers Reverse, so a spec made here has it off whatever the defaults say.
    spec.Reverse = false;
    if (!Ask("Enter name or the ARF (if any) with postcodes:", spec.PostcodeARF)) return false;
    if (!Ask("GIF files (if any) to append their fields to output:", value)) return false;
    spec.GIFs = GifNames(value, false);
    if (WriteExportSpec(name.c_str(), spec) != 0) return false;
    fprintf(stderr, "Extract Arf Spec saved: %s\n", name.c_str());
    return true;
}

// Prints one row for each record of the StreetIntersections file. A failure returns its code at
// once and rows already printed stay, so a caller must go by the result and not by the presence of
// output.
int ExportStreetIntersections() {
    Db3File db;
    char error[256] = "";
    if (int rc = db.Open("StreetIntersections", OpenPafType_Disk, error, sizeof error)) {
        // This code gets a message of its own, the others the text that Open put into error;
        // either way the caller receives rc.
        if (rc == 4025)
            fprintf(stderr, "No Street Intersection file (%s)\n", "StreetIntersections");
        else
            fprintf(stderr, "Error %d: %s\n", rc, error);
        return rc;
    }
    VersionFileInfo version;
    // Done before the set is opened, so a problem with the version file is told in words and ends
    // with -91.
    std::string problem = ReadArfVersionFile(version, "");
    if (!problem.empty()) {
        fprintf(stderr, "\n%s\n", problem.c_str());
        return -91;
    }
    ArfSet arf;
    if (int rc = arf.Open("")) return rc;
    const unsigned count = db.RecordCount();
    ProgressDisplay progress(StringPrintf("\nExporting record (out of %u):", count).c_str(), ProgressDisplay::Count, 100);
    Db3RecordHolder holder;
    // Records are numbered from 1, so the last one is count itself.
    for (unsigned i = 1; i <= count; ++i) {
        if (int rc = db.ReadRecord(static_cast<int>(i), holder)) return rc;
        GroupRec first, second;
        LocalityRec locality;
        // Fields 1 and 2 hold the group numbers of the two streets as text. Fields 3 and 4, the
        // coordinates, are printed below as stored, with no conversion that could change their
        // digits.
        const long a = atol(holder[1]), b = atol(holder[2]);
        int l = 0;
        if (int rc = arf.ReadGroupRec(a, first)) return rc;
        if (int rc = arf.ReadGroupRec(b, second)) return rc;
        // The locality is looked up through the first street alone; its name, state and postcode
        // stand for the whole intersection.
        if (int rc = arf.LocalityFromGroup(a, l)) return rc;
        if (int rc = arf.ReadLocalityRec(l, locality)) return rc;
        // Values are joined by bare commas without quoting, and an empty type or suffix keeps its
        // place, as in "LYGON,ST,,HIGH,ST,,CARLTON".
        printf("%s,%s,%s,%s,%s,%s,%s,%s,%d,%s,%s\n", first.StreetName, first.StreetType, first.StreetSuffix,
               second.StreetName, second.StreetType, second.StreetSuffix, locality.LocalityName, locality.State,
               locality.Postcode, holder[3], holder[4]);
        progress.Show(static_cast<long>(i));
    }
    progress.Final(static_cast<long>(count));
    return 0;
}

// Returns 0 both on choice 0 and when input ends. The results of the choices are dropped, so the
// menu comes back after a failed export as after a good one. The argument is ignored.
int ExportArfMenu(const char*) {
    // Declared outside the loop, so changes made under choice 1 are still there when it is chosen
    // again; choices 2 and 3 do not touch it.
    ExportArfSpec spec;
    spec.SetDefaults();
    for (;;) {
        fprintf(stderr,
                "\nExport ARF menu:\n\t 1-Export ARF - interactive\n\t 2-Create a spec file for ARF exportation\n"
                "\t 3-Export ARF according to a spec file\n\t 4-Export Street Intersections\n"
                "\t 0-Return to Previous Menu\nChoice: ");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer)) return 0;
        switch (atoi(answer)) {
            case 0:
                // atoi also gives 0 for an empty answer or a text such as "x", so the first
                // character decides: '0' leaves, anything else shows the menu again.
                if (answer[0] == '0') return 0;
                break;
            case 1: ExportArfInteractive(spec); break;
            case 2: CreateExportSpec(); break;
            case 3: {
                fprintf(stderr, "Enter name of spec file [default:%s]: ", kDefaultSpecFile);
                // Leaves only the switch; the read at the top of the next round then decides
                // whether the menu ends.
                if (!ReadAnswer(answer)) break;
                ExportArfFromSpec(answer[0] ? answer : kDefaultSpecFile);
                break;
            }
            case 4: ExportStreetIntersections(); break;
            default: break;
        }
    }
}
