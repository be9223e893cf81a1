// An Australian reference set with files replaced by arbitrary bytes. The
// first byte picks the open type (bits 4-5) and, unless its top bit is set,
// the one file (bits 0-3) that the rest of the input replaces. With the top
// bit set the rest is a list of damages, each a selector byte and a 2-byte
// big-endian length before its bytes (the last takes what is left): the
// selector's bits 0-3 pick the file, and its top bit removes the file
// instead. The set is opened and, when it opens, every record is read.

#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/testlib/SampleSets.h"

#include "common/testlib/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Weak: the fuzz targets of a folder may be linked into one seed runner.
extern "C" __attribute__((weak)) const unsigned char gbNz = 0;

namespace {

const char* const kFiles[] = {"PAF.ver",      "Locality.db",  "Locality.p", "Group.db", "Group.p",  "Point.cdb",
                              "Border.cdb",   "Postcode.idx", "Synonym.db", "Altern.db", "Dpid.in1", "AddrId.hin",
                              "Code.cpr",     "Bsp.db",       "Group.in2",  "Street.in1"};

// The set, written once per process and removed when the process ends.
struct BaseSetDir {
    std::string dir;
    BaseSetDir() : dir(FuzzScratchPath("referenceset_fuzz")) {
        std::filesystem::remove_all(dir);
        arfset::Set set = samplesets::Australian();
        set.codeFile = true;
        arfset::Write(set, dir);
    }
    ~BaseSetDir() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

const std::string& BaseSet() {
    static const BaseSetDir base;
    return base.dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const std::string& dir = BaseSet();
    FuzzInput input{data, size};
    const uint8_t first = input.Byte();
    const int type = (first >> 4) % 4 + 1;
    // Every file touched, with its bytes before: each is put back at the end.
    std::vector<std::pair<std::string, std::string>> originals;
    auto damage = [&](uint8_t selector, const std::string& bytes) {
        const std::string path = arfset::Path(dir, kFiles[selector % std::size(kFiles)]);
        bool seen = false;
        for (const auto& o : originals)
            seen = seen || o.first == path;
        if (!seen)
            originals.emplace_back(path, arfset::ReadFile(path));
        if (selector & 0x80)
            std::filesystem::remove(path);
        else
            arfset::WriteFile(path, bytes);
    };
    if (!(first & 0x80)) {
        damage(first & 0x0f, input.Rest());
    } else {
        while (input.n > 0) {
            const uint8_t selector = input.Byte();
            const size_t length = static_cast<size_t>(input.Byte()) << 8 | input.Byte();
            damage(selector, input.Take(length));
        }
    }
    {
        PafDb db;
        char error[256];
        if (db.Open(dir.c_str(), type, error, sizeof(error) - 1) == 0) {
            PafRec rec;
            for (long n = 1; n <= db.LocalityRecCount(); ++n)
                db.ReadLocalityRec(n, rec);
            for (long n = 1; n <= db.GroupRecCount(); ++n)
                db.ReadLocalityAndGroupRec(n, rec);
            for (long n = 1; n <= db.PointRecCount(); ++n)
                db.ReadFullRec(n, rec);
            for (long n = 1; n <= db.SynonymRecCount(); ++n)
                db.ReadSynonymRec(n, rec, true);
            for (long n = 1; n <= db.AlternRecCount(); ++n)
                db.ReadAlternRec(n, rec, true);
            for (long n = 1; n <= db.LocalityRecCount(); ++n) {
                long first = 0, end = 0, neighbour = 0;
                if (db.GetBorderLocalityRange(n, first, end) == 0)
                    for (long i = first; i < end && i < first + 10; ++i)
                        db.GetBorderLocality(i, neighbour);
            }
            for (int postcode : {800, 2000, 2617, 9999}) {
                PafDbPostcodeSearcher searcher;
                int record = 0;
                if (searcher.BeginLookup(db, postcode) == 0)
                    for (int i = 0; i < 20 && searcher.GetNext(record) == 0 && record; ++i) {
                    }
            }
            db.FindByAddressId("30000012", rec);
            db.SearchDpidIndex(26000100, rec);
            int position = 0;
            db.FindByStreet("SMITH", false, position, rec);
            char street[40];
            position = 0;
            db.FindStreetNames("S", street, position);
            db.PostcodeToSortPlan(2000, true);
        }
    }
    for (const auto& [path, bytes] : originals)
        arfset::WriteFile(path, bytes);
    return 0;
}
