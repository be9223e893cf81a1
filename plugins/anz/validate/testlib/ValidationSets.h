#pragma once

// Reference sets and helpers shared by the validator's tests: an Australian
// set built by ambrec from a generated release with a few named places
// added as raw lines, small written sets (Australian and New Zealand, with
// their name indexes), a database opened over a folder, and libwendle loaded
// by name with a configuration of the test's own.

#include "plugins/anz/plugin/PafDb.h"
#include "plugins/anz/testlib/AnzTestSets.h"
#include "plugins/anz/testlib/SampleSets.h"

#include "bindings/paflib/PafLibWrapper.h"
#include "common/TestScratch.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace validatetest {

// A field of a raw PAF line: the text cut or padded with blanks to width.
inline std::string Raw(const std::string& text, size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}
inline std::string RawId(long id) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08ld", id);
    return text;
}
inline std::string RawNumber(long n, size_t width) {
    return Raw(n ? std::to_string(n) : "", width);
}
inline std::string RawPostcode(int postcode) {
    char text[16];
    std::snprintf(text, sizeof(text), "%04d", postcode);
    return Raw(text, 12);
}
inline std::string RawLocality(long id, const std::string& name, int postcode, const std::string& state, long did) {
    return "L" + RawId(id) + Raw(name, 46) + RawPostcode(postcode) + Raw(state, 3) + RawId(did);
}
inline std::string RawGroup(long id, long locality, const std::string& street, const std::string& type,
                            const std::string& suffix = "", const std::string& postal = "", long did = 0) {
    return "G" + RawId(id) + RawId(locality) + Raw(street, 30) + Raw(type, 4) + Raw(suffix, 2) + Raw(postal, 11) +
           Raw(did ? std::to_string(did) : "", 8);
}
struct RawPoint {
    long dpid = 0, group = 0, number1 = 0, number2 = 0, postal = 0;
    char suffix1 = ' ', suffix2 = ' ', primary = ' ';
    std::string flatType, flatNumber, level, levelNumber, lot, prefix, suffix;
    std::string Line() const {
        return "P" + RawId(dpid) + RawId(group) + RawNumber(number1, 5) + std::string(1, suffix1) +
               RawNumber(number2, 5) + std::string(1, suffix2) + Raw(flatType, 7) + Raw(flatNumber, 7) + Raw(level, 2) +
               Raw(levelNumber, 5) + Raw(lot, 6) + RawNumber(postal, 5) + Raw(prefix, 3) + Raw(suffix, 3) +
               std::string(1, primary);
    }
};
inline std::string RawHouse(long dpid, long group, long number) {
    RawPoint p;
    p.dpid = dpid;
    p.group = group;
    p.number1 = number;
    return p.Line();
}
// A point of a range of house numbers (from-to).
inline std::string RawRange(long dpid, long group, long from, long to) {
    RawPoint p;
    p.dpid = dpid;
    p.group = group;
    p.number1 = from;
    p.number2 = to;
    return p.Line();
}
inline std::string RawBorder(long locality, long neighbour, const std::string& name, int postcode) {
    return "B" + RawId(locality) + RawId(neighbour) + Raw(name, 46) + RawPostcode(postcode);
}

// A generated release of 10,000 points (seed 3) with these places added:
//   NORTH SYDNEY NSW 2060: BERRY ST 1, 3
//   SPRINGVALE VIC 3171: MAIN ST 1, 3, 5; WATTLEBIRD CRES 2
//   SPRINGVALE SOUTH VIC 3172, a border neighbour of SPRINGVALE: BORDERLINE RD 7
//   RYDE NSW 2112: BLAXLAND RD 10
// Their DPIDs are 80000001, 80000002 (BERRY ST), 80000010 to 80000013,
// 80000020, 80000030.
inline const anztest::BuiltSet& NamedPlacesSet() {
    anztest::RawLines extra;
    extra["LOCALITY.DAT"] = {RawLocality(90001, "NORTH SYDNEY", 2060, "NSW", 28990001),
                             RawLocality(90002, "SPRINGVALE", 3171, "VIC", 28990002),
                             RawLocality(90003, "SPRINGVALE SOUTH", 3172, "VIC", 28990003),
                             RawLocality(90004, "RYDE", 2112, "NSW", 28990004)};
    extra["GROUP.DAT"] = {RawGroup(9000001, 90001, "BERRY", "ST", "", "", 26990001),
                          RawGroup(9000002, 90002, "MAIN", "ST", "", "", 26990002),
                          RawGroup(9000003, 90002, "WATTLEBIRD", "CRES", "", "", 26990003),
                          RawGroup(9000004, 90003, "BORDERLINE", "RD", "", "", 26990004),
                          RawGroup(9000005, 90004, "BLAXLAND", "RD", "", "", 26990005)};
    extra["POINT.DAT"] = {RawHouse(80000001, 9000001, 1),  RawHouse(80000002, 9000001, 3),
                          RawHouse(80000010, 9000002, 1),  RawHouse(80000011, 9000002, 3),
                          RawHouse(80000012, 9000002, 5),  RawHouse(80000013, 9000003, 2),
                          RawHouse(80000020, 9000004, 7),  RawHouse(80000030, 9000005, 10)};
    extra["BORDERING_LOCALITY.DAT"] = {RawBorder(90002, 90003, "SPRINGVALE SOUTH", 3172)};
    return anztest::AmbrecAustralianSet(10000, 3, "validate_named", extra);
}

// An empty New Zealand set ("NZ PAF", its locality layout) with the
// postcode index and the cities AUCKLAND and WELLINGTON.
inline arfset::Set NewZealandSet() {
    arfset::Set set;
    set.databaseName = "NZ PAF";
    set.arfFormat = ArfFormatNzLayout;
    set.postcodeHin = true;
    set.states = {{"AUCKLAND", "AUCKLAND"}, {"WELLINGTON", "WELLINGTON"}};
    return set;
}

// A database opened over a folder (disk mode).
inline std::unique_ptr<PafDb> OpenDb(const std::string& dir) {
    auto db = std::make_unique<PafDb>();
    char error[256] = "";
    const int rc = db->Open(dir.c_str(), 1, error, sizeof(error));
    EXPECT_EQ(0, rc) << error << " " << dir;
    return db;
}

// libwendle loaded by name once per process, with the grammars of the
// project and a log of the test's own.
inline PafLibWrapper& Lib() {
    static PafLibWrapper lib;
    return lib;
}

// An export of the loaded libwendle that the binding does not hold.
template <typename Function>
Function* WendleExport(const char* name) {
    void* handle = dlopen("libwendle.so", RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    auto* function = reinterpret_cast<Function*>(dlsym(handle, name));
    dlclose(handle);
    return function;
}

struct Wendle {
    TestScratch scratch;
    Wendle() {
        setenv("CORVANE_CONFIG_FILE",
               scratch.Write("corvane.cfg", "StanRt/GrammarPath=" + std::string(CORVANE_SOURCE_DIR) +
                                                "/grammars/anz\nStanRt/LogFile=" + scratch.Path("marrel.log") + "\n")
                   .c_str(),
               1);
        char error[256] = "";
        EXPECT_EQ(0, Lib().Load(error)) << error;
    }
    // "AU." or "NZ." before the folder picks the plug-in.
    int Open(const std::string& name) {
        int id = 0;
        EXPECT_EQ(0, Lib().pafOpenArfId(&id, 1, name.c_str())) << name;
        return id;
    }
};

// Runs work(id, thread) on 8 threads at once, each on an id of its own over
// the reference file name, closed afterwards; the number of ids that could
// not be opened.
inline int OnEightIds(const std::string& name, const std::function<void(int id, int thread)>& work) {
    std::atomic<int> unopened{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            int id = 0;
            if (Lib().pafOpenArfId(&id, 1, name.c_str()) != 0) {
                ++unopened;
                return;
            }
            work(id, t);
            Lib().pafClosePafId(id);
        });
    }
    for (std::thread& t : threads)
        t.join();
    return unopened.load();
}

}  // namespace validatetest
