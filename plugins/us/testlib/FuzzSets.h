#pragma once

// The fuzz targets' sets: one small generated set a process, opened in
// memory at the first call and removed at exit.

#include "common/testlib/FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// Db: UsArfDb or UkArfDb; generate (directory, error) makes the set.
template <class Db>
Db& FuzzSet(const char* name, int (*generate)(const std::string& dir, std::string& error)) {
    static const std::string dir = FuzzScratchPath(name);
    static Db* db = [generate] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        std::string error;
        auto* opened = new Db;
        if (generate(dir, error) != 0 || opened->Open(dir.c_str(), 2, nullptr, 0) != 0) __builtin_trap();
        return opened;
    }();
    return *db;
}
