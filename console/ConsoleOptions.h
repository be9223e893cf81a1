#pragma once
// Settings of one tormic run as read from its command line.

#include <string>

// Encoding of the text that the single-thread mode reads and writes.
enum ConsoleEncoding : int {
    ConsoleEncoding_Ansi = 0,  // Windows-1252
    ConsoleEncoding_Utf8 = 1,
    ConsoleEncoding_Utf8Bom = 2,  // UTF-8 with a byte-order mark
    ConsoleEncoding_Ucs2Le = 3,
    ConsoleEncoding_Ucs2Be = 4,
    ConsoleEncoding_Auto = 5,  // detected from the first bytes
};

struct ConsoleOptions {
    int debugFlags = 0;             // flags for stanDebugOpen
    bool descriptionOnly = false;   // -d
    bool closeAfterOpen = false;    // -d, -u, -w, --property
    bool batchMode = false;         // no prompts, progress on standard error
    bool showFieldList = false;     // -n
    bool noOutputString = false;    // -o
    bool blankLineRecords = false;  // -k
    bool threadsGiven = false;      // -m
    int threads = 0;                // workers of the simple pipeline
    bool logTimes = false;          // -q
    bool skipEmptyLines = false;    // -p
    bool distributed = false;
    bool ignoreCertificateErrors = false;
    bool noBuffering = false;
    int linesPerRecord = 1;             // -l
    int startColumn = 0;                // -f
    int columnCount = 0;                // -e
    unsigned char delimiter = 0;        // -a (0 = fixed width)
    int progressCount = 0;              // -c
    int mervishFlags = 0;               // 1 --mervish, 2 --mervish-prompt, 4 --mervish-output
    int skipLines = 0;                  // -j
    unsigned char nullReplacement = 0;  // -r (0 = not raw)
    ConsoleEncoding encoding = ConsoleEncoding_Auto;
    std::string projectFile, parameters, property;
    std::string grammar, input, output;
    std::string soapUrl, soapUser, soapPassword;
};
