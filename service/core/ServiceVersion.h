#pragma once

// The product version of the service: 5.10.89.4. Its third number is the
// version of the authentication tokens the service writes.

#include <string>

inline constexpr int kServiceVersionMajor = 5;
inline constexpr int kServiceVersionMinor = 10;
inline constexpr int kServiceVersionRelease = 89;
inline constexpr int kServiceVersionBuild = 4;

inline void GetProductVersion(int& major, int& minor, int& release, int& build) {
    major = kServiceVersionMajor;
    minor = kServiceVersionMinor;
    release = kServiceVersionRelease;
    build = kServiceVersionBuild;
}

// "5.10.89.4"
inline std::string GetVersionText() {
    return std::to_string(kServiceVersionMajor) + "." + std::to_string(kServiceVersionMinor) + "." +
           std::to_string(kServiceVersionRelease) + "." + std::to_string(kServiceVersionBuild);
}
