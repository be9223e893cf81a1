#pragma once

// A test CA and a server certificate for a host name, made by the openssl
// program at test time. Header-only; used by test programs only.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace selvanetest {

// In folder: cacerts.pem (the CA), server.pem (the server's key and its
// certificate for host, signed by the CA, as selvane's key file). False when
// openssl failed.
inline bool MakeTestCertificates(const std::string& folder, const std::string& host) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/ext.cnf") << "subjectAltName=DNS:" << host << "\n";
    std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes ";
    std::string commands =
        "cd '" + folder + "' && openssl req -x509" + ec +
        "-keyout ca.key -out cacerts.pem -days 2 -subj /CN=TestCA >/dev/null 2>&1 && openssl req" + ec +
        "-keyout server.key -out server.csr -subj /CN=" + host +
        " >/dev/null 2>&1 && openssl x509 -req -in server.csr -CA cacerts.pem -CAkey ca.key -CAcreateserial "
        "-out server.crt -days 2 -extfile ext.cnf >/dev/null 2>&1 && cat server.key server.crt > server.pem";
    return std::system(commands.c_str()) == 0;
}

}  // namespace selvanetest
