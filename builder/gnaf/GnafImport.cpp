// The G-NAF import's driver: reads the specification, checks the state
// directories, joins each state's tables into the all-in-one files, writes
// the code file and "GnafAllInOne.ini", and runs the generic build on them.

#include "builder/gnaf/GnafImport.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/generic/GenericSteps.h"
#include "builder/gnaf/PidTable.h"
#include "common/Portability.h"

// Joins the G-NAF tables of several state directories into one set of files and starts the generic
// build on them. FormatGnaf leads the steps; ImportGnafState indexes one state's tables and runs
// its joins, and ImportGnafStates does this for the states in turn or in several threads. In
// threads, each state writes to part files and stores its messages in its own GnafStateOutput. The
// calling thread appends and replays them in the order of the specification, so the result does
// not depend on which state is done first.
void AddTrailingSlash(std::string& path) {
    // An empty path stays empty and so means the current directory; a slash added to it would make
    // it the root.
    if (!path.empty() && path.back() != '/') path += '/';
}

// Gives 0 when there is nothing to delete, ERR_GNAF_CANCELLED when the operator says no, and
// otherwise the result of the deletion.
int DeletePreviousFile(const char* path, bool askFirst) {
    if (!FileExists_(path)) return 0;
    if (askFirst) {
        fprintf(stderr, "Delete previous %s file?", path);
        if (!GetYesNo(false)) {
            fprintf(stderr, "Operation cancelled.\n");
            return ERR_GNAF_CANCELLED;
        }
    }
    return DeleteTempFile(path, false);
}

// On success parent is empty or ends with "/", which the later steps need because they put the
// state's name straight after it. It may differ from the value passed in, since the operator can
// type another directory.
int LoadGnafSpec(GnafSpec& spec, const char* specPath, bool interactive, std::string& parent) {
    std::string path = specPath ? specPath : "";
    if (path.empty()) {
        if (!interactive) {
            fprintf(stderr, "\nNo spec file provided\n");
            return ERR_GNAF_NO_SPEC_PATH;
        }
        fprintf(stderr, "Enter the name of the Spec File (default: Gnaf.ini):");
        char answer[PATH_MAX];
        // Input that has ended cancels, while an empty line takes the default name.
        if (!ReadAnswer(answer)) {
            fprintf(stderr, "\nCancelled\n");
            return ERR_GNAF_NO_SPEC_PATH;
        }
        path = answer[0] ? answer : "Gnaf.ini";
    }
    if (!FileExists_(path.c_str())) {
        fprintf(stderr, "File doesn't exist: %s\n", path.c_str());
        return ERR_GNAF_NO_SPEC;
    }
    if (int rc = spec.Read(path.c_str())) {
        fprintf(stderr, "Error %d in reading spec file\n", rc);
        return rc;
    }
    if (!spec.HasSubDirectories) {
        fprintf(stderr,
                "This function is expecting to extract the GNAF from text-files in sub directories, however, no sub "
                "directories have been defined in the spec.\n");
        return ERR_GNAF_NO_SUBDIRECTORIES;
    }
    // Each pass checks all states again under the current parent. The loop ends when none is
    // missing, when the operator accepts the gap or gives up, or at once in a batch run.
    for (;;) {
        AddTrailingSlash(parent);
        std::string missing;
        bool someExist = false;
        for (const std::string& name : spec.SubDirectories) {
            if (!name.empty() && DirectoryExists_((parent + name).c_str()))
                someExist = true;
            else
                missing += (missing.empty() ? "" : ", ") + name;
        }
        if (missing.empty()) return 0;
        fprintf(stderr, "The following sub-directories don't exist in\n\tparent directory %s:\n\t%s\n", parent.c_str(),
                missing.c_str());
        // A batch run never builds a set that lacks a state it was told to read.
        if (!interactive) return ERR_GNAF_NO_STATE_DIRECTORY;
        // Going on makes sense only with at least one state present; with none, or after a no,
        // another parent is asked for.
        if (someExist) {
            fprintf(stderr, "Continue anyway?");
            if (GetYesNo(false)) return 0;
        }
        fprintf(stderr, "Enter parent directory, * to browse, nothing to quit:");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer) || !answer[0]) return ERR_GNAF_NO_STATE_DIRECTORY;
        if (answer[0] == '*') {
            // No folder browser on this platform: the operator types the directory.
            fprintf(stderr, "No folder browser on this platform\n");
            continue;
        }
        // The slash is added at the top of the next pass.
        parent = answer;
    }
}

namespace {

// The state directories of the spec file that exist, with their trailing "/".
std::vector<std::pair<std::string, std::string>> StateDirectories(const GnafSpec& spec, const std::string& parent) {
    // Keeps the order of the specification, which becomes the order of the states in the combined
    // files.
    std::vector<std::pair<std::string, std::string>> states;
    for (const std::string& name : spec.SubDirectories) {
        std::string directory = parent + name;
        if (!name.empty() && DirectoryExists_(directory.c_str())) states.emplace_back(name, directory + "/");
    }
    return states;
}

// Appends the file at from to the file at to and removes it: true when done.
bool AppendAndRemove(const std::string& from, const std::string& to) {
    // The source is removed only after it was appended in full; after a failure it stays where it
    // is.
    FILE* in = fopen(from.c_str(), "rb");
    if (!in) return false;
    FILE* out = fopen(to.c_str(), "ab");
    bool ok = out != nullptr;
    if (ok) {
        std::vector<char> buffer(1 << 20);
        // fread gives 0 both at the end and on an error, so ferror has to tell them apart after
        // the loop.
        for (size_t got; ok && (got = fread(buffer.data(), 1, buffer.size(), in)) > 0;)
            ok = fwrite(buffer.data(), 1, got, out) == got;
        ok = !ferror(in) && ok;
        // Buffered data may reach the disk only at the close, so a failure there counts as a
        // failed write.
        if (fclose(out) != 0) ok = false;
    }
    fclose(in);
    if (ok) remove(from.c_str());
    return ok;
}

}  // namespace

// The part number keeps the files of states that run side by side apart. The line counter is
// shared by them and may be null.
GnafStateOutput::GnafStateOutput(int part, std::atomic<long long>* lines) : iPart(part), pLines(lines) {}

GnafStateOutput::~GnafStateOutput() {
    // Finish empties the list of names, so this removes only the parts of a state that was never
    // finished, as after a failure in an earlier one.
    for (const std::string& name : vNames) remove((name + ".part" + std::to_string(iPart)).c_str());
}

// A straight run gets the name itself. A staged one gets its own part, for example
// "Errors.txt.part2" for part 2, and the name is noted for Finish.
std::string GnafStateOutput::PathOf(const char* name) {
    if (!Staged()) return name;
    std::string part = std::string(name) + ".part" + std::to_string(iPart);
    // Only the first request clears the part file: a later one for the same name must find what
    // was already written to it.
    if (std::find(vNames.begin(), vNames.end(), name) == vNames.end()) {
        vNames.emplace_back(name);
        remove(part.c_str());  // one a killed run left
    }
    return part;
}

// Text of a staged state is stored, since lines of several states printed at once would be mixed
// up. Log, ErrorLog and Progress do the same, and one list for all four keeps their order.
void GnafStateOutput::Print(const std::string& text) {
    if (Staged())
        vMessages.push_back(Message{kPrint, text, 0});
    else
        fputs(text.c_str(), stderr);
}

void GnafStateOutput::Log(const std::string& message) {
    if (Staged())
        vMessages.push_back(Message{kLog, message, 0});
    else
        WriteLog(message);
}

void GnafStateOutput::ErrorLog(const std::string& message) {
    if (Staged())
        vMessages.push_back(Message{kErrorLog, message, 0});
    else
        WriteErrorLog(message);
}

void GnafStateOutput::Progress(const std::string& heading, long value) {
    if (Staged())
        vMessages.push_back(Message{kProgress, heading, value});
    else
        ProgressDisplay(heading.c_str()).Final(value);
}

// Called from several threads at once in a staged run, which is why the counter is atomic.
void GnafStateOutput::CountLines(long long lines) {
    if (pLines) *pLines += lines;
}

// Appends the parts to the real files, then replays the messages. It belongs on the calling
// thread, after the state's worker is done: two calls at once would mix the states in the output.
int GnafStateOutput::Finish() {
    int rc = 0;
    for (const std::string& name : vNames) {
        // The append stands before the test of rc, so the remaining files are still tried after a
        // failure, but only the first failure is reported.
        if (!AppendAndRemove(name + ".part" + std::to_string(iPart), name) && rc == 0) {
            perror(name.c_str());
            WriteErrorLog("File write failed");
            rc = 517;
        }
    }
    vNames.clear();
    // Replayed even when an append failed, so that the operator sees what the state had to say.
    for (const Message& m : vMessages) {
        switch (m.What) {
            case kPrint: fputs(m.Text.c_str(), stderr); break;
            case kLog: WriteLog(m.Text); break;
            case kErrorLog: WriteErrorLog(m.Text); break;
            case kProgress: ProgressDisplay(m.Text.c_str()).Final(m.Value); break;
        }
    }
    vMessages.clear();
    return rc;
}

// Adds to badLines and never resets it, so that one counter can run over all states. The first
// failing step ends the state with its code.
int ImportGnafState(const GnafSpec& spec, const std::string& directory, GnafStateOutput& output,
                    long long& badLines) {
    FILE* errors = nullptr;
    if (!OpenFile(errors, output.PathOf("Errors.txt").c_str(), "a")) return -1;
    // The joins get pointers to these local indexes through tables, which therefore must not be
    // kept beyond this call.
    PidTable localities, streets, geocodes;
    GnafStateTables tables;
    tables.Directory = directory;
    tables.Output = &output;
    // Ties each index to its table and to the column that holds the Pid.
    struct Index {
        PidTable* table;
        const GnafTableSpec* spec;
        int field;
        bool keepSplit;  // looked up for many addresses
    } indexes[] = {{&localities, &spec.Locality, spec.Locality.LocalityIdField, true},
                   {&streets, &spec.Group, spec.Group.GroupIdField, true},
                   {&geocodes, &spec.Geocode, spec.Geocode.GeocodeIdField, false}};
    for (const Index& i : indexes) {
        output.Print(StringPrintf("Indexing %s%s by Pid\n", directory.c_str(), i.spec->Path));
        if (int rc = i.table->Open(*i.spec, i.field, directory, errors, i.keepSplit)) {
            fclose(errors);
            return rc;
        }
        output.Log(StringPrintf("%s%s indexed by Pid. %lld records", directory.c_str(), i.spec->Path, i.table->Lines()));
        badLines += i.table->BadLines();
    }
    fclose(errors);
    tables.Localities = &localities;
    tables.Streets = &streets;
    tables.Geocodes = &geocodes;
    // The five joins share one signature, so they can run from a list; the first code other than 0
    // leaves out the rest.
    for (auto join : {ExportGnafAddresses, ExportGnafLocalityAliases, ExportGnafLocalityGeocodes,
                      ExportGnafStreetGeocodes, ExportGnafBorders})
        if (int rc = join(spec, tables)) return rc;
    badLines += tables.BadLines;
    return 0;
}

// Prefers the processors this process may run on to those of the whole machine. Of 8 processors 4
// workers result; a single processor, or a failed query, still gives 1.
int GnafImportWorkers() {
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        processors = CPU_COUNT(&allowed);
    // Each state's join reads its table ahead in a second thread.
    return static_cast<int>(std::max(1L, processors / 2));
}

// Gives the first failing code in the order of the states, not in the order of time. badLines
// grows by the counts of the states that were finished here.
int ImportGnafStates(const GnafSpec& spec, const std::vector<std::pair<std::string, std::string>>& states,
                     const std::string& parent, int workers, long long& badLines) {
    const size_t count = states.size();
    // With a single worker or state nothing can get mixed, so the output goes straight to the real
    // files and the console.
    if (workers <= 1 || count <= 1) {
        for (const auto& [name, directory] : states) {
            fprintf(stderr, "\n--- %s ---\n", (parent + name).c_str());
            GnafStateOutput straight;
            if (int rc = ImportGnafState(spec, directory, straight, badLines)) return rc;
        }
        return 0;
    }
    // Each worker takes the next state not yet begun; the states are finished
    // here in their order as they are done.
    struct State {
        std::unique_ptr<GnafStateOutput> Output;
        int Code = 0;
        long long BadLines = 0;
        bool Done = false;
    };
    // Sized once and never grown, because the workers hold on to its elements while they run.
    std::vector<State> done(count);
    std::atomic<long long> lines{0};
    for (size_t i = 0; i < count; ++i) done[i].Output = std::make_unique<GnafStateOutput>(static_cast<int>(i), &lines);
    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0;
    bool stop = false;
    // The lock is held only to take a number and to store a result, not during the import, so the
    // states really run side by side.
    auto work = [&] {
        for (;;) {
            size_t i;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // stop is looked at between states only: a state already begun runs to its end.
                if (stop || next == count) return;
                i = next++;
            }
            long long bad = 0;
            int rc = ImportGnafState(spec, states[i].second, *done[i].Output, bad);
            std::lock_guard<std::mutex> lock(mutex);
            done[i].Code = rc;
            done[i].BadLines = bad;
            done[i].Done = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    // No more threads than states: 9 states with 4 workers make 4 threads, 2 states only 2.
    for (int t = 0; t < workers && static_cast<size_t>(t) < count; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the ones started do the rest
        }
    }
    if (threads.empty()) work();  // no thread could be started: the states one after another, here
    int result = 0;
    // Goes by the order of the states: if the third is done first, its parts and messages wait
    // until the first two are finished.
    for (size_t i = 0; i < count && result == 0; ++i) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (!done[i].Done) {
                ProgressDisplay progress(StringPrintf("Joining %zu states side by side, lines read:", count).c_str());
                // The wait gives up the mutex, so that workers can store their results meanwhile.
                // It wakes at least every 200 ms to show the lines read, which are the sum over
                // all running states.
                while (!changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return done[i].Done; }))
                    progress.Show(static_cast<long>(lines.load()));
                progress.Final(static_cast<long>(lines.load()));
            }
        }
        fprintf(stderr, "\n--- %s ---\n", (parent + states[i].first).c_str());
        // A failed state is finished too, so that its messages and error lines are not lost. A
        // failure to append goes before the state's own code.
        result = done[i].Output->Finish();
        if (result == 0) result = done[i].Code;
        badLines += done[i].BadLines;
        if (result) {
            std::lock_guard<std::mutex> lock(mutex);
            // Keeps the workers from beginning further states, whose output would be thrown away.
            stop = true;
        }
    }
    // The threads use the locals of this function by reference, so they must have ended before it
    // returns. Only then do the entries go, and with them the part files of states that were not
    // finished.
    for (std::thread& t : threads) t.join();
    return result;
}

// The order matters: the checks come before the long joins, and the specification is written only
// after all states were joined without bad lines.
int FormatGnaf(bool interactive, const char* specPath, const char* parentDirectory) {
    // The builder's log is in "tmp": made first, so that the import's lines reach it.
    if (!MakeDirectory("tmp")) return ERR_GENERIC_TMP;
    GnafSpec spec;
    fprintf(stderr, "WARNING. This function has not yet been tested on 64-bit architecture\n");
    if (interactive) {
        fprintf(stderr, "Continue (y/n)?");
        // A no to this first question ends with 0, while a no to the later one gives
        // ERR_GNAF_DECLINED.
        if (!GetYesNo(false)) return 0;
    } else {
        WriteLog("WARNING. This function has not yet been tested on 64-bit architecture");
    }
    std::string parent = parentDirectory ? parentDirectory : "";
    if (int rc = LoadGnafSpec(spec, specPath, interactive, parent)) return rc;
    // The states are appended to the combined files, so old content would stay in front of the
    // new. "CodesInOne.txt" is not in the list because it is opened for overwriting.
    for (const char* name : {"GnafAllInOne.txt", "LocalityAliasInOne.txt", "LocalityGeocodeInOne.txt",
                             "StreetGeocodeInOne.txt", "BordersInOne.txt", "GnafAllInOne.ini"})
        if (int rc = DeletePreviousFile(name, interactive)) return rc;
    const auto states = StateDirectories(spec, parent);
    // All states are checked for their three main tables before any join starts, so that a gap
    // does not come to light hours later. The casts give the list one common pointer type.
    for (const auto& [name, directory] : states)
        for (const GnafTableSpec* table : {static_cast<const GnafTableSpec*>(&spec.Locality),
                                           static_cast<const GnafTableSpec*>(&spec.Group),
                                           static_cast<const GnafTableSpec*>(&spec.Point)}) {
            std::string path = directory + table->Path;
            if (!FileExists_(path.c_str())) {
                fprintf(stderr, "File not found: %s\n", path.c_str());
                return ERR_GNAF_TABLE_MISSING;
            }
        }
    if (interactive) {
        fprintf(stderr,
                "The GNAF files will now be combined into one file\n  then sorted and compressed.\n This process may "
                "take a few hours.\n Continue(y/n)? ");
        if (!GetYesNo(false)) return ERR_GNAF_DECLINED;
    }
    WriteLog("Begin exporting GNAF into a single file");
    if (int rc = CreateGnafCodesFile(spec, parent)) return rc;
    long long badLines = 0;
    if (int rc = ImportGnafStates(spec, states, parent, GnafImportWorkers(), badLines)) return rc;
    // Judged only after all states, so that the operator gets the total at once. The generic build
    // is not started then.
    if (badLines) {
        WriteErrorLog(StringPrintf("%lld badly formatted lines in the G-NAF tables: see Errors.txt", badLines));
        return ERR_GNAF_BAD_LINES;
    }
    WriteLog("End exporting GNAF into a single file");
    // The spec written below always names the alias and locality geocode files:
    // a release without those tables gives them empty.
    for (const char* name : {"LocalityAliasInOne.txt", "LocalityGeocodeInOne.txt"}) {
        FILE* file = nullptr;
        // Append mode creates a file that is absent and leaves the content of an existing one
        // alone.
        if (!OpenFile(file, name, "ab")) return -1;
        fclose(file);
    }
    fprintf(stderr, "\n--- Sort and Compress combined file ---\n");
    if (int rc = WriteGnafAllInOneSpec(spec, true)) return rc;
    // The generic build finds its input through this file; it and the files it names are in the
    // current directory.
    return FormatGenericBatch("GnafAllInOne.ini");
}

// A failing import shows its number and brings the menu back; only a 0 or the end of the input
// leaves it.
int FormatGnafMenu(const char* rawDirectory) {
    for (;;) {
        fprintf(stderr,
                "\nFormat G-NAF menu:\n   1-Format G-NAF from multiple directories of text files\n   0-Return to "
                "Previous Menu\nChoice: ");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer) || answer[0] == '0') return 0;
        // Only the first character counts, so "12" starts the import as well, and an empty line
        // shows the menu again.
        if (answer[0] != '1') continue;
        if (int rc = FormatGnaf(true, nullptr, rawDirectory)) fprintf(stderr, "\n\nError number %d\n", rc);
    }
}
