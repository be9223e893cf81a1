#pragma once

// What the tests of the ArcGIS faces share: the running selvane over a
// scripted stand-in of the address library that offers a small NZ and AU set,
// and the geocoded records of its scripts.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestScratch.h"
#include "service/arcgis/ArcGisCandidates.h"
#include "service/json/JsonValue.h"
#include "service/testlib/SelvaneTestSupport.h"

namespace arcgistest {

using selvanetest::HttpClient;
using selvanetest::HttpReply;
using selvanetest::Selvane;

// A geocoded record for a script ("\t" for TAB), fields by number (from 0).
inline std::string ScriptRecord(const std::vector<std::pair<int, std::string>>& fields) {
    std::vector<std::string> all(45);
    for (const auto& [n, value] : fields) all[static_cast<size_t>(n)] = value;
    std::string record;
    for (size_t i = 0; i < all.size(); ++i) record += (i ? "\\t" : "") + all[i];
    return record;
}

inline std::string NzHouse(int number, const std::string& distance = "95%") {
    return ScriptRecord({{0, "WELLINGTON"}, {1, "6011"}, {2, "THORNDON"}, {3, "MOLESWORTH"}, {4, "ST"},
                         {8, std::to_string(number)}, {33, distance},
                         {39, std::to_string(number) + " MOLESWORTH ST"}, {42, "-41.2784"}, {43, "174.7767"}, {44, "2"}});
}

inline std::string NzFlat(const std::string& distance) {
    return ScriptRecord({{0, "WELLINGTON"}, {2, "THORNDON"}, {3, "TINAKORI"}, {4, "RD"}, {7, "555"}, {8, "9"},
                         {12, "FLAT"}, {13, "2"}, {16, "TOWERS"}, {33, distance}, {39, "FLAT 2, 9 TINAKORI RD"},
                         {40, "TOWERS"}, {42, "-41.2790"}, {43, "174.7750"}, {44, "2"}});
}

// The library's reference files: NZ and AU carry latitude, longitude and
// reliability (in any case), Plain carries other geocodes.
const char kLibrary[] =
    "Property.ARFs=NZ; AU ;;Plain\n"
    "Property.NZ.GifFields=Latitude+Longitude+Reliability\n"
    "Property.AU.GifFields=SA1+latitude+LONGITUDE+reliability\n"
    "Property.Plain.GifFields=Mesh\n"
    "Property.NZ.CountryCode=NZ\n"
    "Property.AU.CountryCode=AU\n";

class ArcGisServerTest : public testing::Test {
  protected:
    void Start(const std::string& extra = "", const std::string& script = "") {
        std::string testlib = std::string(CORVANE_BINARY_DIR) + "/testlib";
        std::string program = selvanetest::PortableSelvane(
            scratch.Path("bin"), {{"libwendle.so", testlib + "/scriptedpaf/libwendle.so"},
                                  {"libmarrel.so", std::string(CORVANE_LIB_DIR) + "/libmarrel.so"}});
        Script(script);
        server.Config("Selvane/LogFile=" + scratch.Path("requests.log") + "\nSelvane/LogItems=8191\n" + extra);
        ASSERT_TRUE(server.Start({}, false, program)) << server.Err();
        client.Connect(server.port);
    }
    void Script(const std::string& script) {
        scratch.Write("scripted_paf.txt", kLibrary + script);
        scratch.Write("scripted_calls.txt", "");
    }
    // A reply of the face: always 200 and text/plain; JSON replies are kept for python3.
    HttpReply Get(const std::string& path, bool json = true) {
        HttpReply r = client.Get("/arcgis/rest" + path);
        if (r.closed) client.Connect(server.port);
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_EQ(r.Header("content-type"), "text/plain;charset=utf-8") << path;
        if (json) jsonBodies.push_back(r.body);
        return r;
    }
    std::string Body(const std::string& path) { return Get(path).body; }
    static JsonValue Json(const std::string& body) {
        JsonDocument doc;
        EXPECT_TRUE(doc.Parse(body)) << body;
        return doc.value;
    }
    static std::string Error(int code, const std::string& message) {
        return "{\"error\":{\"code\":" + std::to_string(code) + ",\"message\":\"" + message + "\"}}";
    }
    std::string Calls() { return server.File("scripted_calls.txt"); }
    std::string Log() { return server.File("requests.log"); }
    void TearDown() override {
        // Every JSON reply of the test is read by python3's json module.
        if (jsonBodies.empty()) return;
        std::string file = scratch.Path("bodies.txt");
        {
            std::ofstream out(file);
            for (const std::string& b : jsonBodies) out << b << "\n";
        }
        std::string command = "python3 -c 'import json,sys\nfor n,l in enumerate(open(sys.argv[1])): json.loads(l)' " + file;
        EXPECT_EQ(system(command.c_str()), 0) << "a reply is not JSON";
    }
    TestScratch scratch;
    Selvane server{scratch.Dir()};
    HttpClient client;
    std::vector<std::string> jsonBodies;
};

}  // namespace arcgistest
