/*
 * Turns the process arguments into one run and its exit code. TormicMain first answers commands
 * that stand alone, then loads the library, reads the configured thread default and passes the
 * rest through the parser to DispatchOptions, which picks SOAP, project file, pipeline or
 * single-thread mode. A failed load does not stop the program at once: its code and text stay in
 * globals that dispatching and the exception wrapper read later. That is why loading and
 * configuration have to come before the dispatch.
 */
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <new>

#include "common/PasswordPrompt.h"
#include "common/config/CorvaneConfig.h"
#include "common/threads/QZThreadException.h"
#include "console/SimplePipeline.h"
#include "console/SoapClient.h"
#include "console/RunStart.h"
#include "console/SingleThreadStan.h"
#include "console/Tormic.h"

StanLibWrapper gTormi_StanLib;
// Stays 0, meaning no worker threads, unless the configuration supplies a value.
int gTormicDefaultThreads = 0;
int gTormicLoadErrorCode = 0;
// DispatchOptions goes by this text, not by the code, to decide that the library is unusable;
// empty means no error so far.
std::string gTormicLoadErrorText;

namespace {

// Opens each library with every symbol resolved at once; the result is the
// number of libraries that failed.
int TestLoadLibraries(bool jni) {
    static const char* const normal[] = {"libmarrel.so", "libwendle.so", "libnorrow.so",
                                         "libfenwa.so",  "libdovick.so", "libhestrel.so",
                                         "libsarvo.so",  "libvarley.so", nullptr};
    static const char* const jniLibs[] = {"libwendlejni.so", "libmarreljni.so", nullptr};
    int failures = 0;
    for (const char* const* name = jni ? jniLibs : normal; *name; ++name) {
        void* handle = dlopen(*name, RTLD_NOW);
        if (!handle) {
            // dlerror clears its message when read and may return null, so it is fetched once,
            // right after the failure, and tested before printing.
            const char* error = dlerror();
            printf("Library '%s' load failed: %s\n", *name, error ? error : "");
            ++failures;
            continue;
        }
        printf("Library '%s' loaded ok.\n", *name);
        if (dlclose(handle) != 0) {
            const char* error = dlerror();
            printf("Library unload failed: %s\n", error ? error : "");
            // A library that loads but does not unload counts as a failure too, although its
            // "loaded ok" line is already out.
            ++failures;
        }
    }
    return failures;
}

// The one-argument version commands that read a library property.
const char* VersionProperty(const char* arg) {
    static const struct {
        const char* option;
        const char* property;
    } table[] = {{"--version-stan", "StanVersion"},
                 {"--version-paf", "PAF:ArfLibVersion"},
                 {"--version-varley", "PAF:GifProperty::VarleyVersion"},
                 {"--version-arf-au", "PAF:ArfLibVersionAu"},
                 {"--version-arf-nz", "PAF:ArfLibVersionNz"},
                 {"--version-arf-us", "PAF:ArfLibVersionUs"},
                 {"--version-arf-uk", "PAF:ArfLibVersionUk"}};
    // The match is exact and case-sensitive; null tells the caller that the argument is not a
    // version command.
    for (const auto& row : table)
        if (strcmp(arg, row.option) == 0) return row.property;
    return nullptr;
}

// Handles a command line of exactly one argument that is a process-level
// command; false when the argument is something else.
bool OneArgumentCommand(const char* arg, int& result) {
    if (strcmp(arg, "--version") == 0) {
        printf("%d.%d.%d.%d\n", kTormicVersion[0], kTormicVersion[1], kTormicVersion[2], kTormicVersion[3]);
        result = 0;
        return true;
    }
    if (strcmp(arg, "--version-bits") == 0) {
        printf("64");
        result = 0;
        return true;
    }
    if (strcmp(arg, "--version-freetds") == 0) {
        printf("supported");
        result = 0;
        return true;
    }
    if (const char* property = VersionProperty(arg)) {
        char error[256] = "";
        int code = gTormi_StanLib.Load(error);
        if (code != 0) {
            fprintf(stderr, "Error %d: %s\n", code, error);
            result = code;
            return true;
        }
        char value[256] = "";
        // The length passed is one less than the zero-filled buffer, which keeps room for the
        // terminator.
        code = gTormi_StanLib.stanGet_Properties(property, value, 255);
        if (code != 0) {
            fprintf(stderr, "Error %d in obtaining Version\n", code);
            result = code;
            return true;
        }
        printf("%s", value);
        result = 0;
        return true;
    }
    if (strcmp(arg, "--test-load-libraries") == 0 || strcmp(arg, "--test-load-libraries-jni") == 0) {
        // The number of failures becomes the exit code, so 0 means that each library passed.
        result = TestLoadLibraries(strcmp(arg, "--test-load-libraries-jni") == 0);
        return true;
    }
    return false;
}

// Writes its banner to stderr, which leaves stdout to the output. A failure is only recorded here,
// because SOAP runs do not need the library and project runs receive the error text.
void LoadStandardiser() {
    fprintf(stderr, "Version %d.%d.%d.%d ", kTormicVersion[0], kTormicVersion[1], kTormicVersion[2],
            kTormicVersion[3]);
    char error[256] = "";
    int code = gTormi_StanLib.Load(error);
    if (code != 0) {
        gTormicLoadErrorCode = code;
        char text[300];
        // At most 255 characters of the message are taken, so prefix, code and message fit into
        // the 300 bytes.
        snprintf(text, sizeof text, "Error %d: %.255s", code, error);
        gTormicLoadErrorText = text;
        fprintf(stderr, "\n");
        return;
    }
    char version[256] = "";
    // A version that cannot be read is merely left out of the banner; the library still counts as
    // loaded.
    if (gTormi_StanLib.stanGet_Properties("StanVersion", version, 255) == 0)
        fprintf(stderr, "(Library %s)", version);
    fprintf(stderr, "\n");
}

// Reads the command line and runs the chosen mode.
int ParseAndDispatch(int argc, char** argv) {
    ConsoleOptions options;
    bool finished = false;
    int result = ParseCommandLine(argc, argv, options, finished);
    // The result alone cannot decide this: help returns 0 just as a successful parse does.
    return finished ? result : DispatchOptions(options);
}

}  // namespace

int RunCatchingExceptions(const std::function<int()>& run) {
    // A run that stops on an exception has not done its work: its result is never 0.
    int failed = gTormicLoadErrorCode != 0 ? gTormicLoadErrorCode : TORMIC_FAILED;
    // The handlers go from special to general: std::bad_alloc is a std::exception, so the last
    // handler would take it if it came first.
    try {
        return run();
    } catch (const QZ_Thread_exception& e) {
        fprintf(stderr, "\n%s: %d\n", e.what(), e.Error());
    } catch (const std::bad_alloc& e) {
        fprintf(stderr, "\nOut of memory: %s\n", e.what());
    } catch (const std::exception& e) {
        fprintf(stderr, "\n%s\n", e.what());
    }
    return failed;
}

int WorkerThreadsDefault(const std::string& value, long processors) {
    // Text without a leading number reads as 0, which means no worker threads.
    int threads = atoi(value.c_str());
    if (threads >= 0) return threads;
    // The processor count may be unknown (sysconf gives -1), and then a relative setting has
    // nothing to count from.
    if (processors <= 0) return 0;
    long sum = processors + threads;
    return sum < 1 ? 0 : static_cast<int>(sum);
}

namespace {

// Options that only the single-thread mode carries out: the simple pipeline
// reads one line a record, writes the output string only and has no debug output.
bool PipelineWouldIgnore(const ConsoleOptions& o) {
    // Used twice in DispatchOptions: such options quietly keep the configured default away, but
    // are an error together with an explicit -m.
    return o.linesPerRecord > 1 || o.blankLineRecords || o.startColumn != 0 || o.columnCount != 0 ||
           o.showFieldList || o.noOutputString || o.debugFlags != 0 || o.logTimes || o.closeAfterOpen ||
           !o.parameters.empty() || !o.property.empty();
}

}  // namespace

// Changes the caller's options: threads may receive the default and encoding may be set. The order
// of the branches matters, as each one relies on the earlier ones having returned.
int DispatchOptions(ConsoleOptions& o) {
    // The configured worker-thread default applies only to runs that the pipeline
    // can carry out as asked; the others stay single-threaded.
    if (!o.threadsGiven && o.mervishFlags == 0 && !o.skipEmptyLines && !PipelineWouldIgnore(o) &&
        o.nullReplacement == 0)
        o.threads = gTormicDefaultThreads;

    // Comes before the library checks, so a SOAP run works with no local library loaded.
    if (!o.soapUrl.empty()) {
        // Looks at threadsGiven and not at threads, since the configured default may have set
        // threads just above and must not count as a conflict.
        if (!o.projectFile.empty() || o.linesPerRecord > 1 || o.blankLineRecords || o.startColumn ||
            o.columnCount || o.descriptionOnly || o.showFieldList || o.debugFlags || o.noOutputString ||
            o.threadsGiven || o.logTimes || o.skipLines || o.mervishFlags || o.skipEmptyLines ||
            o.nullReplacement || o.grammar.empty()) {
            PrintHelp(HelpScreen::Soap);
            return TORMIC_SYNTAX_ERROR;
        }
        if (o.encoding != ConsoleEncoding_Auto) {
            fprintf(stderr, "\nEncoding not yet implemented via SOAP\n");
            return TORMIC_FAILED;
        }
        std::string password = o.soapPassword;
        // "-" asks for the password, but only if a user was given; otherwise it is passed on as it
        // stands.
        if (!o.soapUser.empty() && password == "-") password = ReadPasswordLine("Password: ");
        SoapServerSettings settings(o.soapUrl.c_str(), o.soapUser.c_str(), password.c_str(),
                                    o.ignoreCertificateErrors);
        return RunSoapFile(settings, o.grammar, o.input, o.output, o.progressCount);
    }

    // The default was withheld from runs with a null replacement, so a thread count above 0 here
    // comes from -m.
    if (o.nullReplacement) {
        if (!o.projectFile.empty() || o.threads > 0 || o.linesPerRecord > 1 || o.blankLineRecords ||
            o.encoding == ConsoleEncoding_Utf8 || o.encoding == ConsoleEncoding_Ucs2Le) {
            fprintf(stderr, "\n-r not compabtible with -b, -m, -l, -k, --utf8 and --ucs2\n");
            return TORMIC_FAILED;
        }
        o.encoding = ConsoleEncoding_Ansi;
    }
    if (o.distributed && o.projectFile.empty()) {
        fprintf(stderr, "\n--distributed only applicable with -b\n");
        return TORMIC_FAILED;
    }
    // Supplies a text when none was stored, as happens if LoadStandardiser was not called, so that
    // the test further down still stops the run.
    if (!gTormi_StanLib.IsLoaded() && gTormicLoadErrorText.empty()) {
        if (gTormicLoadErrorCode == 0) {
            gTormicLoadErrorText = "Stan Library not Loaded";
        } else {
            char text[64];
            snprintf(text, sizeof text, "Stan Library error %d", gTormicLoadErrorCode);
            gTormicLoadErrorText = text;
        }
    }
    if (!o.projectFile.empty()) {
        ProjectRunOptions run;
        run.threads = o.threads;
        run.mervishFlags = o.mervishFlags;
        run.progressCount = o.progressCount;
        // The load error travels with the run instead of ending it here, which is why this branch
        // precedes the check of the error text.
        run.libraryError = gTormicLoadErrorText;
        run.distributed = o.distributed;
        run.noBuffering = o.noBuffering;
        run.ignoreCertificateErrors = o.ignoreCertificateErrors;
        return RunProjectFile(o.projectFile, run);
    }
    if (o.mervishFlags) {
        fprintf(stderr, "\nmervish only supported with project files\n");
        return TORMIC_FAILED;
    }
    if (!gTormicLoadErrorText.empty()) {
        fprintf(stderr, "%s\n", gTormicLoadErrorText.c_str());
        return gTormicLoadErrorCode != 0 ? gTormicLoadErrorCode : TORMIC_FAILED;
    }
    // The count may come from -m or from the configuration. If a file name is missing, -m is a
    // syntax error, while a configured default falls through: "tormic g" with 4 configured threads
    // still runs single-threaded.
    if (o.threads > 0) {
        if (!o.grammar.empty() && !o.input.empty() && !o.output.empty()) {
            // The default is given only where this is false, so the refusal concerns an explicit
            // -m.
            if (PipelineWouldIgnore(o)) {
                fprintf(stderr, "\n-m only combines with -cCOUNT, -j[LINES] and -p\n");
                return TORMIC_FAILED;
            }
            SimplePipelineOptions pipeline;
            pipeline.skipLines = o.skipLines;
            pipeline.skipEmptyLines = o.skipEmptyLines;
            pipeline.encoding = o.encoding;
            return RunSimplePipeline(o.grammar, o.input, o.output, o.threads, o.progressCount, pipeline);
        }
        if (o.threadsGiven) {
            PrintHelp(HelpScreen::Syntax);
            return TORMIC_SYNTAX_ERROR;
        }
    }
    if (o.grammar.empty()) {
        PrintHelp(HelpScreen::Syntax);
        return TORMIC_SYNTAX_ERROR;
    }
    return RunSingleThread(o);
}

int TormicMain(int argc, char** argv) {
    bool noBuffering = false;
    // Searched for ahead of the real parsing, because setvbuf has to be called before anything is
    // written to the stream.
    for (int i = 1; i < argc; ++i) {
        if (strcasecmp(argv[i], "--nobuf") == 0) noBuffering = true;
    }
    if (noBuffering) {
        setvbuf(stdout, nullptr, _IONBF, 0);
        setvbuf(stderr, nullptr, _IONBF, 0);
    }
    // Each return below goes through this, so unbuffered runs wait 300 ms before the result is
    // handed back, whatever the outcome.
    auto finish = [noBuffering](int result) {
        if (noBuffering) usleep(300 * 1000);
        return result;
    };

    int result = 0;
    // Only a sole argument counts: "--version --nobuf" goes on to the parser, which rejects it.
    if (argc == 2 && OneArgumentCommand(argv[1], result)) return finish(result);
    // Receives the whole argv and leaves before the library and the configuration are touched.
    if (argc >= 2 && strcmp(argv[1], "--freetds") == 0) return finish(RunFreeTdsTool(argc, argv));

    LoadStandardiser();

    CorvaneConfig config;
    std::string workerThreads;
    // If the key or the value cannot be read, the default stays 0.
    if (config.OpenKey("", 0) && config.ReadValue("WorkerThreads", workerThreads))
        gTormicDefaultThreads = WorkerThreadsDefault(workerThreads, sysconf(_SC_NPROCESSORS_ONLN));

    if (gTormi_StanLib.IsLoaded()) gTormi_StanLib.stanPut_Properties("AutoLoad", "False");

    // Should the run throw, a load error code stored earlier becomes the exit code.
    return finish(RunCatchingExceptions([argc, argv] { return ParseAndDispatch(argc, argv); }));
}
