// Fuzz target of the first three passes of a geocode-file build (codes,
// sizes, sorting and checking the input): the input is a whole raw file of a
// fixed spec with a field of every kind, read without a reference file.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "builder/gif/GifBuilder.h"
#include "common/testlib/FuzzSupport.h"
#include "datafiles/Huffman.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = FuzzScratchPath("GifRawInput_fuzz");
    static const bool ready = [] {
        mkdir(dir.c_str(), 0777);
        mkdir((dir + "/tmp").c_str(), 0777);
        HuffmanInitialiseCompress();
        // The build's messages go nowhere; the fuzzer's and the sanitizers'
        // reports still reach file descriptor 2.
        FILE* quiet = fopen("/dev/null", "w");
        if (quiet) stderr = quiet;
        return quiet != nullptr;
    }();
    if (!ready || !FuzzWriteFile(dir + "/raw.txt", data, size)) return 0;
    // The passes work in the folder (their work files go to its "tmp").
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(dir.c_str()) != 0) return 0;
    FILE* spec = fopen("spec.ini", "w");
    if (!spec) return chdir(here);
    fputs("[GeographicalCodeFile]\nPath=raw.txt\nDelimiter=,\nQuoteChar=34\n"
          "FieldNames=Id,Lat,Code,Name,Text,Phones,Note\nPrimaryKeyField=Id\nOutputFile=Fuzz\n"
          "FieldTypes=Int,SignedFixedFloat,NumAlpha,Char,AlphaNum,PhoneNumList,VarChar\n"
          "FieldPrecisions=,6,,,,,\nFieldWidthParams=9,9,,,,,\nFieldGroupings=0,1,2,3,4,5,6\n"
          "ListDelimiter=124\nAllowDuplicates=True\nKeepInputOrder=True\nPutCrcInMetaData=False\n",
          spec);
    fclose(spec);
    GifSpec s;
    if (s.Read("spec.ini") == 0 && GifBuilder::ScanHuffmanFrequencies(s) == 0 && GifBuilder::ComputeFieldSizes(s) == 0)
        GifBuilder::IndexRawInput(s);
    remove(kGifSortIndexPath);
    for (int k = 0; k <= 7; ++k) remove(("tmp/TempGifs.in" + std::to_string(k)).c_str());
    return chdir(here);
}
